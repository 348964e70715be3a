#pragma once
// One export into a workbook at a time, across processes: two exports of two stores into
// one file would otherwise both read the old workbook, and the second rename would drop
// the first one's sheet.
//
// The lock is an flock on a file of our own beside the workbook (".<name>.tallomir-lock",
// never the names LibreOffice or Excel keep their locks under, and never the workbook
// itself, whose lock a network share would make a lock against its readers). It is held
// from before the workbook is read until it has been renamed into place, and the file is
// removed when the lock is given up; a killed export leaves at most the empty file, whose
// lock the system has already released.

#include <QString>
#include <chrono>

namespace tallomir {

class WorkbookLock {
public:
    // Waits up to `timeout` for the workbook `workbook`; throws Error naming it when
    // another export keeps it longer, or when the lock file cannot be made for another
    // reason than a folder the user may not write (there the export cannot write the
    // workbook either and says so itself: the lock is then not held).
    static WorkbookLock Acquire(const QString& workbook, std::chrono::milliseconds timeout);

    WorkbookLock() = default;
    WorkbookLock(WorkbookLock&& other) noexcept;
    WorkbookLock& operator=(WorkbookLock&& other) noexcept;
    WorkbookLock(const WorkbookLock&) = delete;
    WorkbookLock& operator=(const WorkbookLock&) = delete;
    ~WorkbookLock();

    void release() noexcept;
    bool held() const { return fd_ >= 0; }

private:
    QByteArray path_;
    int fd_ = -1;
};

// ".<name>.tallomir-lock" beside `workbook`.
QString WorkbookLockFileName(const QString& workbook);

} // namespace tallomir
