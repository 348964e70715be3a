#pragma once
// The backup of a workbook an export is about to extend, beside it as "<name>-old.xlsx":
// a second name of the same file where the file system has them, a copy where it has not.
// Either is verified before anything relies on it (the same file; or the same size and
// bytes), and only a verified backup is ever put back over the workbook.

#include <QString>
#include <chrono>
#include <cstdint>
#include <sys/types.h>

namespace tallomir {

class WorkbookBackup {
public:
    // Makes the backup of `workbook` (a regular file, not a link); throws Error naming
    // both files and the cause when it cannot be made or verified, leaving no backup.
    // `shownName` is the workbook as the user named it, for messages.
    static WorkbookBackup Make(const QString& workbook, const QString& shownName);

    WorkbookBackup() = default;
    WorkbookBackup(WorkbookBackup&& other) noexcept;
    WorkbookBackup& operator=(WorkbookBackup&& other) noexcept;
    WorkbookBackup(const WorkbookBackup&) = delete;
    WorkbookBackup& operator=(const WorkbookBackup&) = delete;
    ~WorkbookBackup();   // removes the backup, as remove() does

    bool exists() const { return !backup_.isEmpty(); }
    const QString& fileName() const { return backup_; }

    // After a failed save: when the workbook's name no longer names the file the backup
    // was made of (a new file was renamed over it), the backup goes back under that name.
    // Returns "" when the workbook is its old self again, otherwise the sentence saying
    // where the old workbook is. No backup remains beside it either way, except one that
    // could not be put back.
    QString restore() noexcept;
    // Removes the backup: the workbook is whole, old or new.
    void remove() noexcept;

private:
    QString workbook_;
    QString backup_;
    std::uint64_t device_ = 0;   // of the workbook the backup was made of
    std::uint64_t inode_ = 0;
};

// Removes a backup of `workbook` left by an export that was cut off, when there is one.
void RemoveLeftoverBackup(const QString& workbook) noexcept;

// Removes the temporaries a killed export of `workbook` left beside it (".<name>.XXXXXX"
// of the workbook and of its backup): ordinary files of this user, last written more
// than `age` ago, that no one holds locked. Nothing else is touched. A workbook's only
// while its lock is held; a CSV or PDF file's (written in one piece, without such a lock)
// just before it is written. Returns how many went.
int RemoveStaleTemporaries(const QString& workbook, std::chrono::seconds age = std::chrono::seconds(60)) noexcept;

} // namespace tallomir
