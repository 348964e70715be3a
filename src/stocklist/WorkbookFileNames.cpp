#include "stocklist/WorkbookFileNames.h"

#include "common/FileName.h"

#include <QDir>
#include <QFileInfo>

namespace tallomir {

QString XlsxFileName(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return fileName.chopped(4) + QStringLiteral(".xlsx");
    return fileName;
}

QString BackupFileName(const QString& fileName)
{
    // Cut where the whole name would not fit a folder entry: a name the file system took
    // must not fail for its backup's few more bytes.
    const QByteArray path = NativeFileName(fileName);
    const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    return FileNameFromNative(QByteArray(folder + FittedFileName({}, LastPartOf(path), "-old.xlsx")));
}

QString OfficeLockFileName(const QString& fileName)
{
    const QFileInfo file(fileName);
    return QDir(file.path()).filePath(QStringLiteral(".~lock.") + file.fileName() + u'#');
}

QString UnusedWorkbookName(const QString& dir, const QString& storeName, const QString& balanceDate)
{
    // Not only "/": the folder may be shared with Windows machines, whose names refuse more.
    QString store = storeName.trimmed();
    for (QChar& c : store)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    if (store.isEmpty() || store == u"." || store == u"..")
        store = QStringLiteral("Склад");
    const QString base = store + u' ' + balanceDate;
    const QDir folder(dir);
    QString name = folder.filePath(base + QStringLiteral(".xlsx"));
    for (int number = 2; FileExists(name); ++number)
        name = folder.filePath(base + QStringLiteral(" (") + QString::number(number) + QStringLiteral(").xlsx"));
    return name;
}

} // namespace tallomir
