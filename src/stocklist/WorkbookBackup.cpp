/*
 * Keeps the old state of a workbook within reach while an export changes the file. Make() notes
 * the device and inode of the workbook, then gives it a second name or, failing that, a checked
 * copy. After a failed save, restore() compares that identity with what the workbook's name leads
 * to now and either drops the backup or renames it back. A non-empty backup_ means this object
 * owns the backup file, and moves, remove() and the destructor all go by it. The functions at the
 * end clear what interrupted exports left behind.
 */
#include "stocklist/WorkbookBackup.h"

#include "common/Error.h"
#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "common/SystemErrorText.h"
#include "common/TextHelpers.h"
#include "stocklist/WorkbookFileNames.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/file.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallomir {

namespace {

// Closes the file on every way out of Make(), including the throws of refuse(). A negative number
// may be held too: get() then reports the failed open and nothing is closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whole reads of both files, compared piece by piece; false with *error set when either
// cannot be read.
bool SameBytes(int a, int b, int* error)
{
    std::vector<char> left(1 << 20), right(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(a, left.data(), left.size(), at);
        if (got < 0) {
            *error = errno;
            return false;
        }
        // pread may return less than asked, so the second file is read until it has matched the
        // length of the first one's piece: 1048576 bytes may arrive as 600000 and then 448576.
        ssize_t other = 0;
        while (other < got) {
            const ssize_t n = ::pread(b, right.data() + other, std::size_t(got - other), at + other);
            if (n < 0) {
                *error = errno;
                return false;
            }
            if (n == 0)
                break;
            other += n;
        }
        if (other != got || std::memcmp(left.data(), right.data(), std::size_t(got)) != 0)
            return false;
        // The first file has ended, and comparing zero bytes proves nothing about the second: it
        // must have no byte at this offset either.
        if (got == 0) {
            char extra;
            return ::pread(b, &extra, 1, at) == 0;
        }
        at += got;
    }
}

} // namespace

// The source's backup_ is emptied explicitly, otherwise its destructor would delete the file that
// now belongs to this object.
WorkbookBackup::WorkbookBackup(WorkbookBackup&& other) noexcept
    : workbook_(std::move(other.workbook_)), backup_(std::exchange(other.backup_, QString())),
      device_(other.device_), inode_(other.inode_)
{
}

WorkbookBackup& WorkbookBackup::operator=(WorkbookBackup&& other) noexcept
{
    // A self-assignment must not reach remove(), which would delete the very backup being kept.
    // Otherwise the backup held so far goes first, while its name is still known.
    if (this != &other) {
        remove();
        workbook_ = std::move(other.workbook_);
        backup_ = std::exchange(other.backup_, QString());
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

WorkbookBackup::~WorkbookBackup() { remove(); }

WorkbookBackup WorkbookBackup::Make(const QString& workbook, const QString& shownName)
{
    const QString backupName = BackupFileName(workbook);
    const QByteArray original = NativeFileName(workbook);
    const QByteArray backup = NativeFileName(backupName);
    // Always throws, so the code after a call to it runs only when the step before succeeded.
    const auto refuse = [&](const QString& reason) {
        throw Error(QStringLiteral("ОШИБКА! Не удалось сделать резервную копию книги %1 в %2: %3! "
                                   "Выгрузка не произведена, книга не изменена.")
                        .arg(InQuotes(shownName), InQuotes(backupName), reason));
    };
    // A backup left by an export that was cut off is older than the file it backs up.
    if (::unlink(backup.constData()) != 0 && errno != ENOENT) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        throw Error(QStringLiteral("ОШИБКА! Не удалось удалить старую резервную копию %1: %2! Выгрузка не произведена.")
                        .arg(InQuotes(backupName), SystemErrorText(error)));
    }

    struct stat source {};
    int openError = 0;
    QString why;
    // Stays open to the end of Make(): the copying and the comparison read this same file,
    // whatever happens to its name meanwhile.
    const Descriptor from(OpenRegularFile(original.toStdString(), &source, &openError, &why));
    if (from.get() < 0)
        refuse(why.isEmpty() ? SystemErrorText(openError) : why);

    // backup_ stays empty until the backup has been verified, so the destructor of an unfinished
    // object deletes nothing and each failing path below has to unlink the file itself.
    WorkbookBackup made;
    made.workbook_ = workbook;
    made.device_ = std::uint64_t(source.st_dev);
    made.inode_ = std::uint64_t(source.st_ino);

    // A second name for the same file costs nothing and leaves the original where it is.
    if (::link(original.constData(), backup.constData()) == 0) {
        // The link was made by name, after the file was opened. Had the name passed to another
        // file in between, the inode would differ, and the link is dropped in favour of a copy.
        struct stat linked {};
        if (::stat(backup.constData(), &linked) == 0 && linked.st_dev == source.st_dev
            && linked.st_ino == source.st_ino) {
            made.backup_ = backupName;
            return made;
        }
        ::unlink(backup.constData());
    }
    // Where the file system has no such names: a copy, written as every file is, then read
    // back and compared with the workbook before the export may rely on it.
    ReplacingFile copy(backupName, FileSync::ToDisk);
    bool readFailed = false;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    // The workbook's own mode: the copy may have to take its place.
    if (!copy.open() || !copy.copyFrom(from.get(), &readFailed) || !copy.setMode(source.st_mode & 07777)
        || !copy.setTimes(times) || !copy.commit()) {
        const QString reason = readFailed ? QStringLiteral("книга не читается: ") + SystemErrorText(copy.error())
                                          : copy.errorString();
        // A step can fail when the copy already stands under the backup's name; it is removed so
        // that a refusal leaves no backup.
        if (copy.replaced())
            ::unlink(backup.constData());
        refuse(reason);
    }
    const Descriptor written(::open(backup.constData(), O_RDONLY | O_CLOEXEC));
    struct stat copied {};
    // Still 0 when the files were read but differ, which selects the message below.
    int readError = 0;
    bool same = false;
    if (written.get() >= 0 && ::fstat(written.get(), &copied) == 0)
        same = copied.st_size == source.st_size && SameBytes(from.get(), written.get(), &readError);
    else
        readError = errno;
    if (!same) {
        ::unlink(backup.constData());
        refuse(readError != 0 ? QStringLiteral("копия не читается: ") + SystemErrorText(readError)
                              : QStringLiteral("копия не совпадает с книгой"));
    }
    made.backup_ = backupName;
    return made;
}

QString WorkbookBackup::restore() noexcept
{
    if (backup_.isEmpty())
        return {};
    const QByteArray original = NativeFileName(workbook_);
    struct stat now {};
    // A save that failed before its rename leaves the same inode under the name. A missing
    // workbook fails the stat and counts as touched, so the backup is put back.
    const bool untouched = ::stat(original.constData(), &now) == 0 && std::uint64_t(now.st_dev) == device_
                           && std::uint64_t(now.st_ino) == inode_;
    if (untouched) {
        remove();
        return {};
    }
    // Given up before the rename: if that fails, the backup is the only old workbook left, and the
    // destructor must not delete it.
    const QString backup = std::exchange(backup_, QString());
    if (::rename(NativeFileName(backup).constData(), original.constData()) == 0) {
        // The way back must reach the disk as the way there did.
        const int folder = ::open(FolderOf(original).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return QStringLiteral("Прежняя книга восстановлена.");
    }
    return QStringLiteral("Прежняя книга сохранена под именем %1.").arg(InQuotes(backup));
}

void WorkbookBackup::remove() noexcept
{
    if (!backup_.isEmpty())
        ::unlink(NativeFileName(backup_).constData());
    // Cleared even when the unlink failed, so a repeated call does nothing.
    backup_.clear();
}

void RemoveLeftoverBackup(const QString& workbook) noexcept
{
    ::unlink(NativeFileName(BackupFileName(workbook)).constData());
}

namespace {

// mkstemp's six letters and digits after the pattern's fixed part.
bool IsTemporaryOf(const QByteArray& name, const QByteArray& pattern)
{
    // For the pattern ".a.xlsx.XXXXXX" the fixed part is 8 of 14 bytes: ".a.xlsx.k3Zq9B" matches,
    // ".a.xlsx.lock-1" does not because of its dash.
    const qsizetype fixed = pattern.size() - 6;
    if (name.size() != pattern.size() || !name.startsWith(pattern.left(fixed)))
        return false;
    for (qsizetype i = fixed; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

int RemoveStaleTemporaries(const QString& workbook, std::chrono::seconds age) noexcept
{
    // Both patterns are built from the link's target, since the temporaries lie beside the real
    // file and not beside the link.
    const QByteArray path = ResolvedLinkTarget(NativeFileName(workbook));
    const QByteArray folder = FolderOf(path);
    const QByteArray patterns[] = {TemporaryNamePattern(LastPartOf(path)),
                                   TemporaryNamePattern(LastPartOf(NativeFileName(BackupFileName(FileNameFromNative(path)))))};
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!IsTemporaryOf(name, patterns[0]) && !IsTemporaryOf(name, patterns[1]))
            continue;
        const QByteArray file = folder + '/' + name;
        // O_NOFOLLOW refuses a link under such a name, and O_NONBLOCK keeps a FIFO from stalling
        // the open. The checks below then concern the file opened here.
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // A live export holds its temporary locked; an old program's is at least young.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtime > age.count() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink(file.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

} // namespace tallomir
