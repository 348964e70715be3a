#pragma once
// Every file the program writes goes through here, so that nothing is ever lost.
//
// A file is replaced in one way only: the new content goes to a temporary file beside
// the target (".<name>.XXXXXX", locked while it is written), every write is checked for
// errors and short writes, the file is flushed to disk where it is the user's, closed
// (checked: a network file system may report a failed write only there), renamed over
// the target, and the folder is flushed so that the rename itself survives a crash. A
// failure at any step before the rename leaves the old file under its name, whole, and
// removes the temporary; none of the steps is ever reported as done when it was not.

#include <QByteArrayView>
#include <QString>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct timespec;

namespace tallomir {

// Whether a new file is flushed to disk before it is renamed over the old one. Files that
// are rebuilt from their sources on every run (the working tables, the snapshot's copies
// and records) need not wait for the disk: the rename alone keeps a reader from ever
// seeing half a file.
enum class FileSync { ToDisk, None };

// Makes `bytes` the new content of `path`: written under a temporary name in the same
// directory, flushed to disk, then renamed over the old file, so that a failure or a
// crash midway leaves the previous file whole and no half-written one. Returns false
// on failure, with the cause in Russian in *reason when given; never throws. When only
// the folder's flush after the rename failed, `path` already holds the new content: the
// reason says so.
bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason = nullptr,
                 FileSync sync = FileSync::ToDisk);

// The same for a file written piece by piece: open(), write() and seek() as on a file,
// then commit() renames it into place. Destroyed (or cancelled) before commit(), it
// removes the temporary file and leaves the old one as it was. A symbolic link stays a
// link: the file it names is replaced. A new file gets 0666 less the umask, a replaced
// one keeps its mode.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path, FileSync sync = FileSync::ToDisk);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    // Writes at the current position, all of it or nothing reported as written.
    bool write(const char* data, qint64 size);
    bool seek(qint64 position);
    bool commit();
    void cancel();
    // The cause of the failure, in Russian ("нет места на диске").
    QString errorString() const;

    // The errno of the step that failed; 0 while nothing did.
    int error() const { return error_; }
    // True once the new content has the target's name: after commit(), also when the
    // folder's flush that follows the rename failed (commit() is false then, the old
    // content is gone).
    bool replaced() const { return renamed_; }

    // Copies `source` (an open descriptor, from its current offset to its end) into the
    // file at the current position. On failure *readFailed (when given) tells whether it
    // was reading `source` that failed, with its errno in error().
    bool copyFrom(int source, bool* readFailed = nullptr);
    // Copies the `length` bytes of `source` from `offset` on into the file at the current
    // position; `source`'s own offset stays. A source that ends before them is a read
    // failure (EIO).
    bool copyRangeFrom(int source, qint64 offset, qint64 length, bool* readFailed = nullptr);
    // Starts writing what was written so far to disk (the kernel's writeback), without
    // waiting for it: on file systems that allocate blocks late, the rename of commit()
    // would otherwise start it for the whole file, and the flush wait for all of it. A
    // failure is a failed write; a file system without it is none.
    bool writeBehind();
    // The new file's permissions and times, in place of the ones open() gave it.
    bool setMode(mode_t mode);
    bool setTimes(const struct timespec times[2]);
    // The status of the file written so far (its inode is the one the target will have).
    bool status(struct stat* info);

private:
    bool fail(int error, int step);
    // `length` -1: to the end of `source`, from its current offset (`from` null).
    bool copy(int source, qint64* from, qint64 length, bool* readFailed);

    QByteArray target_;      // native path, a link resolved
    QByteArray temporary_;   // native path, set while the file exists
    FileSync sync_;
    int fd_ = -1;
    qint64 position_ = 0;
    qint64 end_ = 0;         // the furthest byte written
    qint64 behind_ = 0;      // where writeBehind() starts next
    int error_ = 0;
    int failedStep_ = 0;
    bool renamed_ = false;
    bool done_ = false;
};

// One file flushed by SyncFilesToDisk: its status as opened for the flush, and "" or why
// it could not be opened or flushed (in Russian).
struct FileFlush {
    bool opened = false;
    struct stat status {};
    QString failure;
};

// Flushes each of the ordinary files `paths` to disk, bytes and identity, all at once
// (each on a thread of its own, so that the file system's waits for the disk overlap, or
// one after another when no thread is to be had); the results in the order of `paths`.
std::vector<FileFlush> SyncFilesToDisk(const std::vector<std::filesystem::path>& paths);

// The name of the temporary a replacement of the file `name` in its folder writes
// (mkstemp's six characters at the end), cut to fit a folder entry.
QByteArray TemporaryNamePattern(const QByteArray& name);

} // namespace tallomir
