/*
 * Guards a snapshot directory with an exclusive flock on a file inside it. Acquire polls until a
 * deadline and TryAcquire tries once; on success the descriptor passes to a SnapshotLock, which
 * holds the lock until it is released, destroyed or moved from. The file itself stays on disk,
 * since the lock lives in the open descriptor and not in the file's existence.
 */
#include "source/SnapshotLock.h"

#include "common/Error.h"
#include "common/SystemErrorText.h"

#include "common/FileName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace tallomir {

namespace {

QString LockPath(const QString& snapshotDir)
{
    QString path = snapshotDir;
    // An empty directory gets no slash, which would otherwise point at the root.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path + QLatin1StringView(SnapshotLock::FileName);
}

int OpenLockFile(const QString& snapshotDir)
{
    const QByteArray path = NativeFileName(LockPath(snapshotDir));
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on. O_NOFOLLOW makes the open fail when the name is a symbolic link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        throw Error(QStringLiteral("ОШИБКА! Не удается создать файл блокировки %1 в каталоге %2: %3!")
                        .arg(LockPath(snapshotDir), snapshotDir, SystemErrorText(error)));
    }
    return fd;
}

// True when locked, false when another process holds it; throws on any other failure.
bool TryLock(int fd, const QString& snapshotDir)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return false;
        // No SnapshotLock owns the descriptor yet, so it is closed here; errno is saved first
        // because close may change it.
        const int error = errno;
        ::close(fd);
        throw Error(QStringLiteral("ОШИБКА! Не удается заблокировать каталог %1: %2!")
                        .arg(snapshotDir, SystemErrorText(error)));
    }
}

} // namespace

SnapshotLock SnapshotLock::Acquire(const QString& snapshotDir, std::chrono::milliseconds timeout)
{
    const int fd = OpenLockFile(snapshotDir);
    // The steady clock keeps the wait right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A short poll rather than a blocking flock: the wait has to end with a message.
    for (auto pause = std::chrono::milliseconds(5);; pause = std::min(pause * 2, std::chrono::milliseconds(100))) {
        // Tried before the deadline is looked at, so even a zero timeout gets one attempt. The
        // pauses run 5, 10, 20, 40, 80 and then 100 ms.
        if (TryLock(fd, snapshotDir))
            return SnapshotLock(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(pause);
    }
    ::close(fd);
    // Rounded up for the message: 1500 ms reads as 2 seconds.
    const auto seconds = (timeout.count() + 999) / 1000;
    throw Error(QStringLiteral("ВНИМАНИЕ! Каталог %1 занят другим обновлением остатков дольше %2 с. "
                               "Повторите обновление позже!")
                    .arg(snapshotDir)
                    .arg(seconds));
}

std::optional<SnapshotLock> SnapshotLock::TryAcquire(const QString& snapshotDir)
{
    const int fd = OpenLockFile(snapshotDir);
    if (TryLock(fd, snapshotDir))
        return SnapshotLock(fd);
    ::close(fd);
    return std::nullopt;
}

// The source is left with -1, so its destructor does not close the descriptor now owned here.
SnapshotLock::SnapshotLock(SnapshotLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SnapshotLock& SnapshotLock::operator=(SnapshotLock&& other) noexcept
{
    // Without this test a self-move would release the lock.
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SnapshotLock::~SnapshotLock() { release(); }

void SnapshotLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);   // closing the only descriptor of the lock releases it
    fd_ = -1;
}

} // namespace tallomir
