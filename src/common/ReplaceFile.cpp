#include "common/ReplaceFile.h"

#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/SystemErrorText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tallomir {

namespace {

// Which step failed, for the cause's wording.
enum Step { NoStep, Create, Write, Read, Sync, Close, Rename, FolderSync };

// A file-size limit (ulimit -f) ends the process with SIGXFSZ by default, without a word;
// ignored, the write that meets the limit fails with EFBIG and is reported as any full
// disk. Every program of ours writes its files through here.
void IgnoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// The umask as the kernel reports it: setting it to read it back would race with files
// other threads create meanwhile.
mode_t CurrentUmask()
{
    mode_t mask = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return mask;
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return mask;
    text[got] = '\0';
    if (const char* line = std::strstr(text, "\nUmask:"))
        mask = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8));
    return mask & 0777;
}

// fsync of a folder: the rename in it reaches the disk. A folder that cannot be opened
// for it (no read permission) or a file system that has no such flush is no failure.
int SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error;
}

} // namespace

std::vector<FileFlush> SyncFilesToDisk(const std::vector<std::filesystem::path>& paths)
{
    std::vector<FileFlush> flushes(paths.size());
    const auto flush = [&](std::size_t i) {
        FileFlush& result = flushes[i];
        int error = 0;
        const int fd = OpenRegularFile(paths[i], &result.status, &error, &result.failure);
        if (fd < 0)
            return;
        result.opened = true;
        if (::fsync(fd) != 0)
            result.failure = SystemErrorText(errno);
        if (::close(fd) != 0 && result.failure.isEmpty())
            result.failure = SystemErrorText(errno);
    };
    std::vector<std::thread> flushers;
    std::size_t started = 0;
    try {
        for (; started + 1 < paths.size(); ++started)
            flushers.emplace_back(flush, started);
    } catch (const std::system_error&) {
        // No more threads: the rest here, one after another.
    }
    for (std::size_t i = started; i < paths.size(); ++i)
        flush(i);
    for (std::thread& flusher : flushers)
        flusher.join();
    return flushes;
}

QByteArray TemporaryNamePattern(const QByteArray& name)
{
    return FittedFileName(".", name, ".XXXXXX");
}

bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason, FileSync sync)
{
    ReplacingFile file(path, sync);
    const bool written = file.open() && file.write(bytes.data(), bytes.size()) && file.commit();
    if (!written) {
        if (reason)
            *reason = file.errorString();
        file.cancel();
    }
    return written;
}

ReplacingFile::ReplacingFile(const QString& path, FileSync sync)
    : target_(ResolvedLinkTarget(NativeFileName(path))), sync_(sync)
{
}

ReplacingFile::~ReplacingFile() { cancel(); }

bool ReplacingFile::fail(int error, int step)
{
    error_ = error != 0 ? error : EIO;
    failedStep_ = step;
    return false;
}

bool ReplacingFile::open()
{
    if (fd_ >= 0 || done_)
        return fail(EINVAL, Create);
    IgnoreFileSizeSignal();
    QByteArray temporary = FolderOf(target_) + '/' + TemporaryNamePattern(LastPartOf(target_));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno, Create);
    fd_ = fd;
    temporary_ = temporary;
    // Held while the file is written, so that a clean-up of leftovers beside the target
    // can tell a live temporary from one a killed run left.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    struct stat old {};
    const mode_t mode = ::stat(target_.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd_, mode) != 0)
        return fail(errno, Create);
    position_ = 0;
    return true;
}

bool ReplacingFile::write(const char* data, qint64 size)
{
    if (fd_ < 0)
        return fail(error_ ? error_ : EBADF, Write);
    for (qint64 done = 0; done < size;) {
        const ssize_t put = ::pwrite(fd_, data + done, static_cast<size_t>(size - done), static_cast<off_t>(position_));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, Write);
        }
        if (put == 0)
            return fail(ENOSPC, Write);   // nothing taken and no reason given: no room
        done += put;
        position_ += put;
    }
    end_ = std::max(end_, position_);
    return true;
}

bool ReplacingFile::seek(qint64 position)
{
    if (fd_ < 0 || position < 0)
        return fail(fd_ < 0 ? EBADF : EINVAL, Write);
    position_ = position;
    return true;
}

bool ReplacingFile::copyFrom(int source, bool* readFailed)
{
    return copy(source, nullptr, -1, readFailed);
}

bool ReplacingFile::copyRangeFrom(int source, qint64 offset, qint64 length, bool* readFailed)
{
    if (offset < 0 || length < 0) {
        if (readFailed)
            *readFailed = false;
        return fail(EINVAL, Read);
    }
    qint64 from = offset;
    return copy(source, &from, length, readFailed);
}

bool ReplacingFile::copy(int source, qint64* from, qint64 length, bool* readFailed)
{
    if (readFailed)
        *readFailed = false;
    if (fd_ < 0)
        return fail(EBADF, Write);
    const auto wanted = [&](std::size_t most) {
        return length < 0 ? most : std::size_t(std::min<qint64>(length, qint64(most)));
    };
    // Where the source ends before the range does, the range was not what the caller took.
    const auto ended = [&] {
        if (length <= 0)
            return true;
        if (readFailed)
            *readFailed = true;
        return fail(EIO, Read);
    };
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (length == 0)
            return true;
        if (kernelCopy) {
            loff_t at = position_;
            loff_t in = from ? *from : 0;
            const ssize_t n = ::copy_file_range(source, from ? &in : nullptr, fd_, &at, wanted(std::size_t(1) << 30), 0);
            if (n > 0) {
                position_ = at;
                end_ = std::max(end_, position_);
                if (from)
                    *from = in;
                if (length > 0)
                    length -= n;
                continue;
            }
            if (n == 0)
                return ended();
            if (errno == EINTR)
                continue;
            if (IsWriteSideError(errno))
                return fail(errno, Write);
            // Whether reading or writing failed (EIO, say), the plain copy of the rest tells.
            kernelCopy = false;
            buffer.resize(std::size_t(1) << 20);
        }
        const std::size_t part = wanted(buffer.size());
        const ssize_t n = from ? ::pread(source, buffer.data(), part, *from) : ::read(source, buffer.data(), part);
        if (n == 0)
            return ended();
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (readFailed)
                *readFailed = true;
            return fail(errno, Read);
        }
        if (!write(buffer.data(), n))
            return false;
        if (from)
            *from += n;
        if (length > 0)
            length -= n;
    }
}

bool ReplacingFile::writeBehind()
{
    if (fd_ < 0)
        return fail(error_ ? error_ : EBADF, Write);
    end_ = std::max(end_, position_);
    if (end_ <= behind_)
        return true;
    if (::sync_file_range(fd_, behind_, end_ - behind_, SYNC_FILE_RANGE_WRITE) != 0
        && errno != EINVAL && errno != ENOSYS && errno != ESPIPE && errno != EOPNOTSUPP)
        return fail(errno, Write);
    behind_ = end_;
    return true;
}

bool ReplacingFile::setMode(mode_t mode)
{
    if (fd_ < 0 || ::fchmod(fd_, mode) != 0)
        return fail(fd_ < 0 ? EBADF : errno, Write);
    return true;
}

bool ReplacingFile::setTimes(const struct timespec times[2])
{
    if (fd_ < 0 || ::futimens(fd_, times) != 0)
        return fail(fd_ < 0 ? EBADF : errno, Write);
    return true;
}

bool ReplacingFile::status(struct stat* info)
{
    if (fd_ < 0 || ::fstat(fd_, info) != 0)
        return fail(fd_ < 0 ? EBADF : errno, Write);
    return true;
}

bool ReplacingFile::commit()
{
    if (done_ || fd_ < 0) {
        if (error_ == 0)
            fail(EBADF, Write);
        cancel();
        return false;
    }
    if (sync_ == FileSync::ToDisk && ::fsync(fd_) != 0) {
        fail(errno, Sync);
        cancel();
        return false;
    }
    // Some file systems report a failed write only here; the descriptor is gone either way.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail(errno, Close);
        cancel();
        return false;
    }
    // rename(2) replaces the old file in one step: a reader sees the old or the new one.
    if (::rename(temporary_.constData(), target_.constData()) != 0) {
        fail(errno, Rename);
        cancel();
        return false;
    }
    temporary_.clear();
    renamed_ = true;
    done_ = true;
    if (sync_ == FileSync::ToDisk) {
        // Without it a crash could bring the old file back under the name.
        if (const int error = SyncFolder(FolderOf(target_)); error != 0)
            return fail(error, FolderSync);
    }
    return true;
}

void ReplacingFile::cancel()
{
    done_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

QString ReplacingFile::errorString() const
{
    if (error_ == 0)
        return {};
    const QString cause = SystemErrorText(error_);
    switch (failedStep_) {
    case Create:
        return cause + QStringLiteral(" (папка «") + FileNameFromNative(FolderOf(target_)) + QStringLiteral("»)");
    case Read: return QStringLiteral("ошибка чтения: ") + cause;
    case FolderSync:
        return QStringLiteral("новый файл записан, но изменение папки «") + FileNameFromNative(FolderOf(target_))
               + QStringLiteral("» не удалось сохранить на диске: ") + cause;
    default: return cause;
    }
}

} // namespace tallomir
