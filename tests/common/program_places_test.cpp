/*
 * Checks how the program's directories are chosen from where it stands, whether it may write there
 * and what the environment says. Each test lays out a small tree under a temporary root with HOME
 * pointing into it, asks PlacesOf for the places and compares them as exact strings, trailing
 * slash included. The fixture changes the environment of the whole process, so a test that wants
 * other XDG values sets them before it calls PlacesOf, and TearDown puts the former values back.
 */
#include "common/ProgramPlaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tallomir;

namespace {

// HOME and the XDG directories of a user with an empty home, put back afterwards.
class UserHome : public ::testing::Test {
protected:
    // Nothing is saved or changed until both assertions have passed. googletest runs TearDown
    // after a failed SetUp too, and it then finds saved_ empty and leaves the environment alone.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        home_ = root_.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home_));
        // qgetenv gives an empty array both for an unset variable and for an empty one, so the
        // flag is kept beside the value to let TearDown tell them apart.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", home_.toUtf8());
        // With these unset the defaults below HOME apply, such as $HOME/.config, whatever the user
        // running the tests has set.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    // A program directory; with `installed`, <prefix>/bin beside <prefix>/share/tallomir.
    QString makeProgramDir(bool installed)
    {
        // The two kinds get different prefixes, so the share/tallomir made for one cannot turn the
        // other into an installation.
        const QString prefix = root_.filePath(installed ? QStringLiteral("usr") : QStringLiteral("copy"));
        EXPECT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        if (installed) {
            EXPECT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/tallomir")));
        }
        return prefix + QStringLiteral("/bin/");
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }

    QTemporaryDir root_;
    QString home_;

private:
    struct Saved {
        // Points at a string literal in SetUp, so it stays valid for as long as the entry does.
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> saved_;
};

} // namespace

// The build tree's bin/ and a copy on a stick: every file where it always was.
TEST_F(UserHome, AWritableProgramDirectoryKeepsEverythingBesideTheProgram)
{
    const QString dir = makeProgramDir(false);
    const ProgramPlaces places = PlacesOf(dir);
    EXPECT_TRUE(places.besideProgram);
    for (const QString& place : {places.programDir, places.configDir, places.logDir, places.snapshotBase,
                                 places.templateDir, places.documentsDir})
        EXPECT_EQ(place, dir);
    EXPECT_EQ(places.defaultExportFile(), dir + QStringLiteral("остатки.xlsx"));
    EXPECT_EQ(UserGuideFile(places), dir + QStringLiteral("guide/user-guide.md"));
    // An empty string means success; a failure comes back as the message to show.
    EXPECT_EQ(CreateUserDirectories(places), QString());
    EXPECT_FALSE(QDir(home_ + QStringLiteral("/.config")).exists());
}

TEST_F(UserHome, AnInstalledProgramUsesTheUsersDirectoriesAndTheSharedTemplates)
{
    const QString dir = makeProgramDir(true);
    const ProgramPlaces places = PlacesOf(dir);
    EXPECT_FALSE(places.besideProgram);
    EXPECT_EQ(places.programDir, dir);
    EXPECT_EQ(places.configDir, home_ + QStringLiteral("/.config/tallomir/"));
    EXPECT_EQ(places.logDir, places.configDir);
    EXPECT_EQ(places.snapshotBase, home_ + QStringLiteral("/.cache/tallomir/"));
    // Found by going from usr/bin/ up to the prefix and down into share/, so it moves with the
    // prefix.
    EXPECT_EQ(places.templateDir, path(QStringLiteral("usr/share/tallomir/")));
    // Where the package puts the user's guide and its pictures.
    EXPECT_EQ(UserGuideFile(places), path(QStringLiteral("usr/share/tallomir/guide/user-guide.md")));
    // No Documents folder in an empty home: the home itself.
    EXPECT_EQ(places.documentsDir, home_ + u'/');
}

TEST_F(UserHome, TheXdgDirectoriesAndTheDocumentsFolderAreFollowed)
{
    const QString config = path(QStringLiteral("xdg-config"));
    const QString cache = path(QStringLiteral("xdg-cache"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    ASSERT_TRUE(QDir().mkpath(home_ + QStringLiteral("/Документы")));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile userDirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    // The escapes are the UTF-8 bytes of the directory name made above. The file lies in
    // XDG_CONFIG_HOME and not in $HOME/.config, so the folder is found through it only if that
    // variable is followed.
    userDirs.write("XDG_DOCUMENTS_DIR=\"$HOME/\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b\"\n");
    // Closed before PlacesOf runs, since QFile may still hold the line in its buffer.
    userDirs.close();

    const ProgramPlaces places = PlacesOf(makeProgramDir(true));
    EXPECT_EQ(places.configDir, config + QStringLiteral("/tallomir/"));
    EXPECT_EQ(places.snapshotBase, cache + QStringLiteral("/tallomir/"));
    EXPECT_EQ(places.documentsDir, home_ + QStringLiteral("/Документы/"));
    EXPECT_EQ(places.defaultExportFile(), home_ + QStringLiteral("/Документы/остатки.xlsx"));
}

// A directory called bin/ is not an installation by itself: the build tree has one.
TEST_F(UserHome, ABinDirectoryWithoutSharedTemplatesIsNotAnInstallation)
{
    const QString dir = makeProgramDir(false);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("copy/share"))));
    EXPECT_TRUE(PlacesOf(dir).besideProgram);
}

TEST_F(UserHome, AReadOnlyProgramDirectoryUsesTheUsersDirectories)
{
    const QString dir = path(QStringLiteral("cdrom/"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The second argument states outright that the directory is not writable, so this half gives
    // the same answer for root.
    const ProgramPlaces decided = PlacesOf(dir, false);
    EXPECT_FALSE(decided.besideProgram);
    EXPECT_EQ(decided.configDir, home_ + QStringLiteral("/.config/tallomir/"));
    // No shared templates beside an uninstalled copy: they come with the program.
    EXPECT_EQ(decided.templateDir, dir);

    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const bool rootWritesAnyway = geteuid() == 0;
    const ProgramPlaces found = PlacesOf(dir);
    // Writable again before the skip below can leave the test.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rootWritesAnyway)
        GTEST_SKIP() << "root may write a read-only directory; the decision above covers it";
    EXPECT_FALSE(found.besideProgram);
    EXPECT_EQ(found.configDir, decided.configDir);
}

TEST_F(UserHome, TheUsersDirectoriesAreCreatedOrNamedInTheError)
{
    const ProgramPlaces places = PlacesOf(makeProgramDir(true));
    EXPECT_EQ(CreateUserDirectories(places), QString());
    EXPECT_TRUE(QDir(places.configDir).exists());
    EXPECT_TRUE(QDir(places.snapshotBase).exists());

    // A file where the cache directory should be.
    const QString blocked = path(QStringLiteral("blocked"));
    // A plain file cannot hold a subdirectory, so making blocked/tallomir/ fails for root as well,
    // where permission bits would not stop it.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CACHE_HOME", blocked.toUtf8());
    // The places are worked out anew, because the ones above still hold the paths from before the
    // variable changed.
    const QString error = CreateUserDirectories(PlacesOf(makeProgramDir(true)));
    EXPECT_TRUE(error.startsWith(QStringLiteral("ОШИБКА! Не удалось создать каталог ")));
    EXPECT_TRUE(error.contains(blocked + QStringLiteral("/tallomir/"))) << error.toStdString();
}
