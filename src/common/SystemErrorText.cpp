/*
 * Both functions are plain lookups on the number they are given: one switch turns it into a
 * Russian phrase, one test sorts out the codes that concern the destination of a write. Neither
 * reads errno itself, so a caller has to save it before another library call overwrites it.
 */
#include "common/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace tallomir {

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("нет места на диске");
    case EDQUOT: return QStringLiteral("нет места на диске: исчерпана дисковая квота");
    case EFBIG: return QStringLiteral("нет места на диске: файл превысил допустимый размер");
    case EACCES: case EPERM: return QStringLiteral("нет прав доступа");
    case EROFS: return QStringLiteral("файловая система доступна только для чтения");
    case ENOENT: return QStringLiteral("нет такого файла или каталога");
    case ENOTDIR: return QStringLiteral("часть пути не является каталогом");
    case EISDIR: return QStringLiteral("это каталог, а не файл");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EBUSY: case ETXTBSY: return QStringLiteral("файл занят");
    case EMFILE: case ENFILE: return QStringLiteral("открыто слишком много файлов");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case ELOOP: return QStringLiteral("слишком много символических ссылок");
    case ENOMEM: return QStringLiteral("недостаточно памяти");
    case ESTALE: return QStringLiteral("сетевой файл больше недоступен");
    case EAGAIN: return QStringLiteral("ресурс временно занят");
    case EINTR: return QStringLiteral("операция прервана");
    // Zero gets its own text, since strerror would describe it as success inside a failure
    // message.
    case 0: return QStringLiteral("неизвестная ошибка");
    default:
        // The system's text goes in last, so a percent sign in it is not taken for a placeholder.
        return QStringLiteral("системная ошибка %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

bool IsWriteSideError(int error)
{
    // EIO and ENOENT stay out because reading can raise them just as well.
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS || error == EACCES
           || error == EPERM;
}

} // namespace tallomir
