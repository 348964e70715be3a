#include "stocklist/WorkbookLock.h"

#include "common/Error.h"
#include "common/FileName.h"
#include "common/SystemErrorText.h"
#include "common/TextHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tallomir {

namespace {

QByteArray LockPath(const QByteArray& workbook)
{
    return FolderOf(workbook) + '/' + FittedFileName(".", LastPartOf(workbook), ".tallomir-lock");
}

} // namespace

QString WorkbookLockFileName(const QString& workbook)
{
    return FileNameFromNative(LockPath(NativeFileName(workbook)));
}

WorkbookLock WorkbookLock::Acquire(const QString& workbook, std::chrono::milliseconds timeout)
{
    const QByteArray path = LockPath(ResolvedLinkTarget(NativeFileName(workbook)));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        // Read and write: NFS makes an flock a lock on the file's bytes, which needs both.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS)
                return {};
            throw Error(QStringLiteral("ОШИБКА! Не удается создать файл блокировки %1 рядом с книгой %2: %3! "
                                       "Выгрузка не произведена.")
                            .arg(InQuotes(FileNameFromNative(path)), InQuotes(workbook), SystemErrorText(error)));
        }
        // A short poll rather than a blocking flock: the wait has to end with a message.
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                // A file system without locks: nothing to serialise with here.
                ::close(fd);
                return {};
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(100));
        }
        if (!locked) {
            ::close(fd);
            const auto seconds = (timeout.count() + 999) / 1000;
            throw Error(QStringLiteral("ВНИМАНИЕ! Книгу Excel %1 дольше %2 с дополняет другая выгрузка. "
                                       "Выгрузка не произведена, повторите ее позже!")
                            .arg(InQuotes(workbook))
                            .arg(seconds));
        }
        // The one who held it before may have removed the file it locked: then the lock
        // is on a name no one else sees, and a new file is to be locked.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            WorkbookLock lock;
            lock.path_ = path;
            lock.fd_ = fd;
            return lock;
        }
        ::close(fd);
    }
}

WorkbookLock::WorkbookLock(WorkbookLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1))
{
}

WorkbookLock& WorkbookLock::operator=(WorkbookLock&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

WorkbookLock::~WorkbookLock() { release(); }

void WorkbookLock::release() noexcept
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that no one waits on a file that is gone.
    ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
}

} // namespace tallomir
