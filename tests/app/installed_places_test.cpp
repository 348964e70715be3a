// The command-line programs copied into an installed layout (<prefix>/bin beside
// <prefix>/share/tallomir) and run for a user with an empty home: the demo configuration,
// the stock list and the snapshots land in that user's directories, nothing beside the
// programs.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An exit code of -1 stays when the program did not start or did not finish in time, and -2 marks
// one that crashed; other values are the program's own.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class InstalledPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The programs' and templates' directories end in a slash because file names are appended
        // to them directly; the home path has none, so whatever is added to it begins with one.
        bin = temp.path() + QStringLiteral("/usr/bin/");
        share = temp.path() + QStringLiteral("/usr/share/tallomir/");
        home = temp.path() + QStringLiteral("/home/user");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QDir().mkpath(share));
        ASSERT_TRUE(QDir().mkpath(home));
        // QFile::copy carries the permissions over, so the copies can be executed. It refuses to
        // overwrite, which is no obstacle here because the tree is new for each test.
        for (const char* program : {"tallomir-cli", "tallomir-demo"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLOMIR_BIN_DIR "/") + QLatin1StringView(program),
                                    bin + QLatin1StringView(program)));
        // The tables go under share only, so the copied programs do not have them in their own
        // directory.
        for (const char* table : {"alx_ost.alx", "alx_edizm.alx"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLOMIR_BIN_DIR "/") + QLatin1StringView(table),
                                    share + QLatin1StringView(table)));
    }

    ProgramRun run(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        // These variables take precedence over the defaults derived from HOME. One left over from
        // the developer's session would lead the programs out of the temporary home, and the
        // checks on .config and .cache would miss their files.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.remove(QLatin1StringView(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home);
        process.start(program, arguments);
        ProgramRun result;
        // On a failed start or after two minutes the result goes back with -1 and empty texts; the
        // QProcess destructor then kills a program that is still running.
        if (!process.waitForStarted() || !process.waitForFinished(120000))
            return result;
        // After a crash exitCode() means nothing, so the exit status is looked at first.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir temp;
    QString bin;
    QString share;
    QString home;
};

TEST_F(InstalledPlaces, DemoAndStockListLiveInTheUsersHome)
{
    // The demo gets this directory by name, but the later calls without --dir have to arrive at it
    // from HOME alone.
    const QString config = home + QStringLiteral("/.config/tallomir");
    const ProgramRun demo = run(bin + QStringLiteral("tallomir-demo"),
                         {"--out", home + QStringLiteral("/acc"), "--items", "60", "--config", config});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    QFile cfg(config + QStringLiteral("/tallomir.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    const QString settings = QString::fromLatin1(cfg.readAll());
    // The workbooks of the demo tasks go to the user's documents (here the bare home).
    EXPECT_TRUE(settings.contains(QStringLiteral("ExcelFileName=") + home + QStringLiteral("/ostatki_")))
        << settings.toStdString();

    const ProgramRun help = run(bin + QStringLiteral("tallomir-cli"), {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // The newline closes the match, so a longer path that merely starts the same way does not
    // pass.
    EXPECT_TRUE(help.out.contains(QStringLiteral("Файл настроек: ") + config + QStringLiteral("/tallomir.cfg\n")))
        << help.out.toStdString();

    const ProgramRun show = run(bin + QStringLiteral("tallomir-cli"), {"show"});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    // Skipping empty parts drops the piece after the final newline, so only lines with text count
    // towards the minimum of four.
    const QStringList lines = show.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.first().contains(u'\t'));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/.cache/tallomir/Temp1/ost.dbf")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/.cache/tallomir/Temp1/alx_ost.dbf")));

    // The same list as from the configuration directory named outright.
    const ProgramRun named = run(bin + QStringLiteral("tallomir-cli"), {"show", "--dir", config});
    ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, show.out);

    // Nothing was written beside the programs or the templates.
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"tallomir-cli", "tallomir-demo"}));
    // entryList sorts by name, so the expected names stand in alphabetical order, and the Hidden
    // flag makes a stray dot file fail the comparison too.
    EXPECT_EQ(QDir(share).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"alx_edizm.alx", "alx_ost.alx"}));
}

// In the build tree the program keeps everything beside itself, as it always has.
TEST_F(InstalledPlaces, TheBuildTreeKeepsItsConfigurationBesideTheProgram)
{
    const ProgramRun help = run(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"), {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // cleanPath drops a trailing slash or ".." steps from the build directory, so that it can
    // equal the path the program prints.
    EXPECT_TRUE(help.out.contains(QStringLiteral("Файл настроек: ")
                                  + QDir::cleanPath(QStringLiteral(TALLOMIR_BIN_DIR))
                                  + QStringLiteral("/tallomir.cfg\n")))
        << help.out.toStdString();
    EXPECT_FALSE(QDir(home + QStringLiteral("/.config")).exists());
}

} // namespace
