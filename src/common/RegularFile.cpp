/*
 * Opens and reads ordinary files only, turning each failure into an errno and a Russian cause.
 * ReadRegularFile gets its descriptor from OpenRegularFile, drains it with ReadToEnd and closes
 * it. A caller that opens directly owns the descriptor and must close it.
 */
#include "common/RegularFile.h"

#include "common/SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tallomir {

QString FileKindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("канал (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("символьное устройство");
    if (S_ISBLK(mode))
        return QStringLiteral("блочное устройство");
    if (S_ISDIR(mode))
        return QStringLiteral("каталог");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    return QStringLiteral("не обычный файл");
}

int OpenRegularFile(const std::filesystem::path& path, struct stat* info, int* error, QString* why)
{
    const auto refuse = [&](int code, const QString& text) {
        *error = code;
        if (why)
            *why = text;
        return -1;
    };
    // stat follows symbolic links, so a link to an ordinary file is accepted.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return refuse(errno, SystemErrorText(errno));
    if (!S_ISREG(named.st_mode))
        return refuse(EINVAL, QStringLiteral("не является файлом, это %1").arg(FileKindText(named.st_mode)));
    // Non-blocking, should a FIFO have taken the name since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(errno, SystemErrorText(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // Saved first, since close may change errno.
        const int code = errno;
        ::close(fd);
        // The status starts zeroed, so a mode of 0 means fstat itself failed and its errno is the
        // cause. Any other mode is a wrong kind of file, for which errno says nothing.
        return S_ISREG(opened.st_mode) || opened.st_mode == 0
                   ? refuse(code, SystemErrorText(code))
                   : refuse(EINVAL, QStringLiteral("не является файлом, это %1").arg(FileKindText(opened.st_mode)));
    }
    // Non-blocking mode was needed only for the open; the caller gets a descriptor with ordinary
    // blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        return refuse(code, SystemErrorText(code));
    }
    if (info)
        *info = opened;
    *error = 0;
    return fd;
}

bool ReadRegularFile(const std::filesystem::path& path, QByteArray* bytes, QString* why)
{
    int error = 0;
    QString kind;
    const int fd = OpenRegularFile(path, nullptr, &error, &kind);
    if (fd < 0) {
        if (why)
            *why = kind;
        return false;
    }
    const int code = ReadToEnd(fd, bytes);
    ::close(fd);
    if (code != 0 && why)
        *why = SystemErrorText(code);
    return code == 0;
}

int ReadToEnd(int fd, QByteArray* bytes)
{
    bytes->resize(0);   // keeps what the caller reserved
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Only a read of 0 bytes is the end; a short read just goes round again.
        if (got == 0)
            return 0;
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is repeated.
            if (errno == EINTR)
                continue;
            bytes->clear();
            return errno;
        }
        bytes->append(buffer, got);
    }
}

} // namespace tallomir
