#pragma once
// One refresh of a snapshot directory at a time, across processes: the window's timer
// and a command-line run on the same program directory would otherwise copy a template
// between the other's conversion and its write-back.

#include <QString>
#include <chrono>
#include <optional>

namespace tallomir {

// An exclusive flock on the lock file "tallomir.lock" inside the snapshot directory, held
// from the copy to the end of the pass. The system releases it when the process ends in
// any way, so a killed run never leaves the directory locked.
class SnapshotLock {
public:
    static constexpr const char* FileName = "tallomir.lock";

    // Waits for the directory up to `timeout`; throws Error with a message naming the
    // directory when it stays taken, or when the lock file cannot be made (and why).
    static SnapshotLock Acquire(const QString& snapshotDir, std::chrono::milliseconds timeout);
    // The lock when the directory is free now, nothing when another refresh holds it;
    // throws Error when the lock file cannot be made.
    static std::optional<SnapshotLock> TryAcquire(const QString& snapshotDir);

    SnapshotLock(SnapshotLock&& other) noexcept;
    SnapshotLock& operator=(SnapshotLock&& other) noexcept;
    SnapshotLock(const SnapshotLock&) = delete;
    SnapshotLock& operator=(const SnapshotLock&) = delete;
    ~SnapshotLock();

    void release();
    bool held() const { return fd_ >= 0; }

private:
    explicit SnapshotLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tallomir
