#include "common/ReplaceFile.h"

#include <QSaveFile>

namespace tallomir {

bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason)
{
    // QSaveFile writes beside the target, syncs to disk and renames only in commit();
    // any failure before that discards the temporary file.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write(bytes.data(), bytes.size()) == bytes.size()
                         && file.commit();
    if (!written) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
    }
    return written;
}

} // namespace tallomir
