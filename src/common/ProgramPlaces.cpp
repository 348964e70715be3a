#include "common/ProgramPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tallomir {
namespace {

// One directory of this program's own below the user's generic location.
const QString OwnName = QStringLiteral("tallomir");

QString WithSlash(const QString& dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// <prefix>/share/tallomir/ for a program in <prefix>/bin/.
QString SharedDataDirOf(const QString& programDir)
{
    return WithSlash(programDir + QStringLiteral("../share/") + OwnName);
}

// The package puts the program in <prefix>/bin and its templates in <prefix>/share:
// that layout is an installation even when the directory happens to be writable (root
// running the installed program must not litter /usr/bin).
bool InstalledLayout(const QString& programDir)
{
    return QDir(programDir).dirName() == u"bin" && QFileInfo(SharedDataDirOf(programDir)).isDir();
}

QString UserDir(QStandardPaths::StandardLocation location)
{
    // The generic locations: tallomir-cli and tallomir-demo must find the same directory
    // as the window, whatever their own application names.
    return WithSlash(QStandardPaths::writableLocation(location) + u'/' + OwnName);
}

QString DocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return WithSlash(documents);
    return WithSlash(QDir::homePath());
}

} // namespace

ProgramPlaces ProgramPlaces::Beside(const QString& dir)
{
    const QString own = WithSlash(dir);
    return ProgramPlaces{own, true, own, own, own, own, own};
}

QString ProgramPlaces::defaultExportFile() const
{
    return documentsDir + QStringLiteral("остатки.xlsx");
}

ProgramPlaces PlacesOf(const QString& programDir, bool ownDirUsable)
{
    if (ownDirUsable)
        return ProgramPlaces::Beside(programDir);
    ProgramPlaces places;
    places.programDir = WithSlash(programDir);
    places.besideProgram = false;
    places.configDir = UserDir(QStandardPaths::GenericConfigLocation);
    places.logDir = places.configDir;
    places.snapshotBase = UserDir(QStandardPaths::GenericCacheLocation);
    const QString shared = SharedDataDirOf(places.programDir);
    places.templateDir = QFileInfo(shared).isDir() ? shared : places.programDir;
    places.documentsDir = DocumentsDir();
    return places;
}

ProgramPlaces PlacesOf(const QString& programDir)
{
    const QString dir = WithSlash(programDir);
    return PlacesOf(dir, QFileInfo(dir).isWritable() && !InstalledLayout(dir));
}

ProgramPlaces PlacesOfThisProgram()
{
    return PlacesOf(QCoreApplication::applicationDirPath());
}

QString UserGuideFile(const ProgramPlaces& places)
{
    return places.templateDir + QStringLiteral("guide/user-guide.md");
}

QString CreateUserDirectories(const ProgramPlaces& places)
{
    if (places.besideProgram)
        return {};
    for (const QString& dir : {places.configDir, places.logDir, places.snapshotBase}) {
        if (!QDir().mkpath(dir))
            return QStringLiteral("ОШИБКА! Не удалось создать каталог ") + dir + u'!';
    }
    return {};
}

} // namespace tallomir
