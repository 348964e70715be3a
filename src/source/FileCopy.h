#pragma once
// Copying a file over another without ever leaving a half-written file under the
// target's name, and without ever taking a mixture of two versions of a file that
// another program is writing while we copy it.

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

struct stat;

namespace tallomir {

// What tells one version of a file from another: its place (device and inode), size and
// last-write time to the nanosecond.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;         // -1: no such file
    std::int64_t modifiedNs = 0;    // since the epoch
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const struct stat& status);
// The identity of the file `path` names now; size -1 when there is none.
FileIdentity IdentityOfFile(const std::filesystem::path& path);

enum class CopyFailure {
    None,
    Source,     // the source could not be read (missing, not a file, no permission...)
    Target,     // the copy could not be written (no room, no permission, read-only...)
    Changing,   // the source changed during every attempt
};

struct CopyReport {
    CopyFailure failure = CopyFailure::None;
    QString why;              // the cause in Russian, for a failure
    FileIdentity source;      // the version copied
    FileIdentity copy;        // the copy under the target's name
    bool ok() const { return failure == CopyFailure::None; }
};

// A file last written less than this long ago is not copied yet: the kernel stamps writes
// with a clock that advances a few milliseconds at a time, so a write within that tick
// may leave the time as it was. (A file that stands still longer than this halfway
// through another program's rewrite looks like a finished version: no look at the file
// tells the two apart.)
inline constexpr std::chrono::milliseconds YoungFileWindow{25};

struct CopyAttempts {
    int attempts = 4;
    std::chrono::milliseconds pause{150};
    // Runs in each attempt after the source has been read and before its second look
    // (a test changes the source there, as another program would).
    std::function<void()> afterReading;
};

// Copies `source` to a temporary name in the target's directory and renames it over
// `target`; the copy keeps the source's last-write time (the balance date is read from
// it) and gets ordinary read-write permissions whatever the source had. The source is
// only read, and only when it is an ordinary file (a FIFO or device is refused without
// blocking). Its identity before and after the copy must agree, otherwise it is copied
// again after a pause, up to `attempts` times: a copy always holds one version of the
// file. On failure the temporary file is removed and any old target stays as it was.
CopyReport CopyFileConsistently(const std::filesystem::path& source, const std::filesystem::path& target,
                                CopyAttempts attempts = {});

// The same, with the cause of a failure in `why` when given.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       QString* why = nullptr);

// Removes the temporary files a copy into `directory` left when it was killed midway
// (hidden ".<name>.dbf.XXXXXX" files); nothing else. Only safe while no other copy into
// the directory can run: the caller holds the directory's SnapshotLock. Returns how
// many were removed.
int RemoveStaleCopies(const std::filesystem::path& directory);

// Replacing a big file by a rename frees its blocks there and then (tens of milliseconds
// for a balance table). RetireForLater gives `target` a second name of the stale pattern
// above, so that the rename only drops a name; the blocks go when RemoveRetired removes
// that name, once nothing waits for it, or when a later copy finds it stale after a crash.
// Nothing for a file under `threshold` bytes, a missing one, or where links cannot be made.
std::optional<std::filesystem::path> RetireForLater(const std::filesystem::path& target,
                                                    std::int64_t threshold = 1 << 20);
void RemoveRetired(const std::vector<std::filesystem::path>& retired);

} // namespace tallomir
