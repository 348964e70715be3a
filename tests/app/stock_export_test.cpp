// The export chain into workbook files, on a tiny accounting tree: a new file, a sheet per
// balance date, a file the user made elsewhere kept whole, a same-date export that
// changes nothing, and failures that leave the user's file exactly as it was.

#include "app/support/SampleTask.h"
#include "stocklist/support/PassChain.h"
#include "workbook/WorkbookTestSupport.h"
#include "support/FileSizeLimit.h"

#include "app/StockExport.h"
#include "app/SnapshotWork.h"
#include "app/StockRefresh.h"
#include "common/FileName.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"
#include "source/WorkingTables.h"
#include "stocklist/ExportSession.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

QStringList DirEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillSampleTask(tasks, chain.accountingDir);
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    RefreshContext context()
    {
        return RefreshContext{chain.programDir, chain.programDir, tasks, chain.log, chain.messages,
                              chain.session, [] { return TreeMonth; }};
    }

    // The export command's short form into `file`; the pass runs through `hooks`.
    ExportResult exportTo(const QString& file, const ExportHooks& hooks = {})
    {
        StockExport exporter(context());
        if (!exporter.prepare(0, hooks))
            return {};
        return exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks);
    }

    // The balances as written on `day`: the balance date of the next export.
    void setBalanceDay(const QDate& day)
    {
        QFile file(chain.balanceFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
    }

    PassChain chain{SampleTree()};
    TaskTable tasks;
    QString folder = chain.temp.path() + QStringLiteral("/книги");
    QString file = folder + QStringLiteral("/остатки.xlsx");
};

TEST_F(ExportTest, ASheetPerBalanceDateAndNothingChangedForTheSameDate)
{
    setBalanceDay(QDate(2024, 3, 14));
    const ExportResult first = exportTo(file);
    ASSERT_TRUE(first.done) << first.message.toStdString();
    EXPECT_EQ(first.balanceDate, QStringLiteral("14.03.2024"));
    EXPECT_TRUE(first.workbook.sheetAdded);
    EXPECT_EQ(first.workbook.path, file);
    const QJsonObject one = ReadWithOpenpyxl(file);
    EXPECT_EQ(one[u"sheets"].toArray(), QJsonArray{QStringLiteral("14.03.2024")});

    const QByteArray bytes = FileBytes(file);
    const ExportResult again = exportTo(file);
    ASSERT_TRUE(again.done);
    EXPECT_TRUE(again.workbook.dateFound);
    EXPECT_FALSE(again.workbook.sheetAdded);
    EXPECT_EQ(FileBytes(file), bytes);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});

    setBalanceDay(QDate(2024, 3, 15));
    const ExportResult next = exportTo(file);
    ASSERT_TRUE(next.done) << next.message.toStdString();
    EXPECT_TRUE(next.workbook.sheetAdded);
    const QJsonObject two = ReadWithOpenpyxl(file);
    EXPECT_EQ(two[u"sheets"].toArray(), (QJsonArray{QStringLiteral("15.03.2024"), QStringLiteral("14.03.2024")}));
    EXPECT_EQ(two[u"data"][u"14.03.2024"], one[u"data"][u"14.03.2024"]);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
    EXPECT_TRUE(chain.messages.said.isEmpty()) << chain.messages.said.join(u'\n').toStdString();
}

// The date's sheet behind others (an earlier date exported again, a sheet the user moved):
// "already there", the file as it was, not a failure.
TEST_F(ExportTest, ADateWhoseSheetIsNotTheFirstIsFoundAndTheFileLeftAsItWas)
{
    for (const QDate day : {QDate(2024, 3, 14), QDate(2024, 3, 15)}) {
        setBalanceDay(day);
        ASSERT_TRUE(exportTo(file).done);
    }
    ASSERT_EQ(ReadWithOpenpyxl(file)[u"sheets"].toArray(),
              (QJsonArray{QStringLiteral("15.03.2024"), QStringLiteral("14.03.2024")}));
    const QByteArray bytes = FileBytes(file);
    setBalanceDay(QDate(2024, 3, 14));
    const ExportResult again = exportTo(file);
    ASSERT_TRUE(again.done) << again.message.toStdString();
    EXPECT_TRUE(again.workbook.dateFound);
    EXPECT_FALSE(again.workbook.sheetAdded);
    EXPECT_EQ(FileBytes(file), bytes);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
    EXPECT_TRUE(chain.messages.said.isEmpty()) << chain.messages.said.join(u'\n').toStdString();
}

TEST_F(ExportTest, AWorkbookMadeElsewhereKeepsEverything)
{
    RunScript(QStringLiteral("make_workbook.py"), {file});
    const QJsonObject before = ReadWithOpenpyxl(file);
    const ExportResult result = exportTo(file);
    ASSERT_TRUE(result.done) << result.message.toStdString();
    const QJsonObject after = ReadWithOpenpyxl(file);
    QJsonArray sheets = before[u"sheets"].toArray();
    sheets.prepend(result.balanceDate);
    EXPECT_EQ(after[u"sheets"].toArray(), sheets);
    EXPECT_EQ(after[u"names"], before[u"names"]);
    // It opens on the new sheet, which alone is selected.
    EXPECT_EQ(after[u"active"].toString(), result.balanceDate);
    EXPECT_EQ(after[u"selected"].toArray(), QJsonArray{result.balanceDate});
    for (const QJsonValue& name : before[u"sheets"].toArray())
        EXPECT_EQ(after[u"data"][name.toString()], before[u"data"][name.toString()]) << name.toString().toStdString();
    EXPECT_EQ(after[u"data"][u"01.03.2026"][u"cells"][u"A4"][u"value"].toString(), QStringLiteral("=SUM(A2:A3)"));
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
}

TEST_F(ExportTest, ALegacyNameIsWrittenAsXlsxBesideTheOldFile)
{
    const QString legacy = folder + QStringLiteral("/ost.xls");
    const QByteArray old = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    WriteBytes(legacy, old);
    const ExportResult result = exportTo(legacy);
    ASSERT_TRUE(result.done) << result.message.toStdString();
    EXPECT_EQ(result.workbook.path, folder + QStringLiteral("/ost.xlsx"));
    EXPECT_EQ(FileBytes(legacy), old);
    EXPECT_EQ(ReadWithOpenpyxl(result.workbook.path)[u"sheets"].toArray(), QJsonArray{result.balanceDate});
}

TEST_F(ExportTest, AFileThatIsNoWorkbookIsNamedAndLeftAsItWas)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"legacy.xlsx", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'), "старого формата"},
        {"text.xlsx", QByteArray("Наименование;Кол-во\r\n"), "не является книгой Excel"},
        {"folder.xlsx", QByteArray(), "не является файлом"},
    };
    for (const Case& c : cases) {
        const QString path = folder + u'/' + QString::fromUtf8(c.name);
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QDir().mkdir(path));
        else
            WriteBytes(path, c.bytes);
        const QStringList entries = DirEntries(folder);
        chain.messages.said.clear();
        const ExportResult result = exportTo(path);
        EXPECT_FALSE(result.done) << c.name;
        ASSERT_EQ(chain.messages.said.size(), 1) << c.name;
        EXPECT_TRUE(chain.messages.said[0].contains(path)) << chain.messages.said[0].toStdString();
        EXPECT_TRUE(chain.messages.said[0].contains(QString::fromUtf8(c.reason))) << chain.messages.said[0].toStdString();
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(FileBytes(path), c.bytes) << c.name;
        }
        EXPECT_EQ(DirEntries(folder), entries) << c.name;
    }
}

TEST_F(ExportTest, AFullDiskAfterTheBackupLeavesTheOriginalUnderItsName)
{
    RunScript(QStringLiteral("make_workbook.py"), {file});
    const QByteArray before = FileBytes(file);
    StockExport exporter(context());
    ASSERT_TRUE(exporter.prepare(0));
    bool backupSeen = false;
    ExportHooks hooks;
    hooks.runPass = [&](const PassFunction& pass) {
        pass([&](int, int) { backupSeen = backupSeen || QFile::exists(file + QStringLiteral("-old.xlsx")); });
    };
    ExportResult result;
    {
        FileSizeLimit limit(before.size() + 200);   // the new sheet takes more
        ASSERT_TRUE(limit.active());
        result = exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks);
    }
    EXPECT_TRUE(backupSeen);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.message.contains(file)) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("нет места на диске"))) << result.message.toStdString();
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
    // With room again the same export goes through.
    EXPECT_TRUE(exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks).done);
    EXPECT_EQ(ReadWithOpenpyxl(file)[u"sheets"].toArray().size(), 4);
}

TEST_F(ExportTest, ALinkToTheWorkbookStaysALink)
{
    const QString real = chain.temp.path() + QStringLiteral("/настоящая.xlsx");
    RunScript(QStringLiteral("make_workbook.py"), {real});
    ASSERT_TRUE(QFile::link(real, file));
    const ExportResult result = exportTo(file);
    ASSERT_TRUE(result.done) << result.message.toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(ReadWithOpenpyxl(real)[u"sheets"].toArray().size(), 4);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
    EXPECT_FALSE(QFile::exists(real + QStringLiteral("-old.xlsx")));
}

TEST_F(ExportTest, AWorkbookOpenInLibreOfficeIsWarnedAbout)
{
    WriteBytes(folder + QStringLiteral("/.~lock.остатки.xlsx#"), "user,host");
    const ExportResult result = exportTo(file);
    ASSERT_TRUE(result.done);
    EXPECT_TRUE(result.workbook.sheetAdded);
    ASSERT_EQ(chain.messages.said.size(), 1);
    EXPECT_TRUE(chain.messages.said[0].startsWith(QStringLiteral("ВНИМАНИЕ!")));
    EXPECT_TRUE(chain.messages.said[0].contains(file)) << chain.messages.said[0].toStdString();
}

TEST_F(ExportTest, AFailedCopySaysWhatTheRefreshSays)
{
    ASSERT_TRUE(QDir().mkpath(chain.temp.path() + QStringLiteral("/нет/")));   // no tables in it
    tasks.setCell(TaskTable::ColPath, 1, chain.temp.path() + QStringLiteral("/нет/"));
    StockExport exporter(context());
    bool hidden = false;
    ExportHooks hooks;
    hooks.hideGrid = [&] { hidden = true; };
    // The copy comes with the dialog's choice, under the directory's lock.
    ASSERT_TRUE(exporter.prepare(0, hooks));
    EXPECT_TRUE(hidden);
    const ExportResult result = exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.message, SourceCopyFailure(chain.temp.path() + QStringLiteral("/нет/")));
    EXPECT_TRUE(chain.messages.said.contains(SourceCopyFailure(chain.temp.path() + QStringLiteral("/нет/"))))
        << chain.messages.said.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// The snapshot directory is another process's while the dialog is up, and the export's
// from its copy to the end of its pass: a timer's tick of another process skips it then,
// and an export that cannot have it in time says so and writes nothing.
TEST_F(ExportTest, TheSnapshotDirectoryIsLockedFromTheCopyToTheEndOfThePassOnly)
{
    const QString snapshot = SnapshotDirOf(chain.programDir, 0);
    {
        StockExport exporter(context());
        ASSERT_TRUE(exporter.prepare(0));
        EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value()) << "free while the dialog is up";

        // The window of another process, whose timer ticks during the pass.
        ExportSession otherSession;
        StockRefresh otherWindow(RefreshContext{chain.programDir, chain.programDir, tasks, chain.log,
                                                chain.messages, otherSession, [] { return TreeMonth; }});
        int passes = 0, lockedInPass = 0, skippedTicks = 0;
        ExportHooks hooks;
        hooks.runPass = [&](const PassFunction& pass) {
            ++passes;
            lockedInPass += !SnapshotLock::TryAcquire(snapshot).has_value();
            skippedTicks += otherWindow.RefreshBtnClick(RefreshRequest{0, true, ViewMode::Simple, false, true}).outcome
                            == RefreshResult::Outcome::NotStarted;
            pass({});
        };
        const ExportResult result = exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks);
        ASSERT_TRUE(result.done) << result.message.toStdString();
        EXPECT_EQ(passes, 1);
        EXPECT_EQ(lockedInPass, 1);
        EXPECT_EQ(skippedTicks, 1);
        EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value()) << "given up after the pass";
    }

    RefreshContext waiting = context();
    waiting.lockWait = std::chrono::milliseconds(200);
    const QString second = folder + QStringLiteral("/второй.xlsx");
    StockExport late(waiting);
    ASSERT_TRUE(late.prepare(0));
    {
        const SnapshotLock held = SnapshotLock::Acquire(snapshot, std::chrono::seconds(5));
        chain.messages.said.clear();
        const ExportResult refused = late.run(OutputTarget::File(OutputFormat::Workbook, second));
        EXPECT_FALSE(refused.done);
        ASSERT_EQ(chain.messages.said.size(), 1);
        EXPECT_TRUE(chain.messages.said[0].contains(QStringLiteral("занят другим обновлением")))
            << chain.messages.said[0].toStdString();
        EXPECT_TRUE(chain.messages.said[0].contains(snapshot)) << chain.messages.said[0].toStdString();
        EXPECT_FALSE(QFile::exists(second));
    }
    EXPECT_TRUE(late.run(OutputTarget::File(OutputFormat::Workbook, second)).done) << "the directory is free again";
}

// An export after a refresh over the same sources takes the refresh's copies and working
// tables as they are, and writes what an export of freshly copied tables writes.
TEST_F(ExportTest, AnExportOverUnchangedSourcesKeepsTheSnapshotAndWritesTheSame)
{
    // Tables written a minute ago: old enough to be trusted as unchanged.
    const auto age = [](const QString& path) {
        QFile table(path);
        return table.open(QIODevice::ReadWrite)
               && table.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    };
    for (QDirIterator it(chain.accountingDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        ASSERT_TRUE(age(it.next()));
    for (const char* name : {StockTemplateName, UnitTemplateName})
        ASSERT_TRUE(age(chain.programDir + QLatin1StringView(name)));
    setBalanceDay(QDate(2024, 3, 14));
    ASSERT_TRUE(StockRefresh(context()).RefreshBtnClick(RefreshRequest{0, true, ViewMode::Simple, false}).done());
    const QString snapshot = SnapshotDirOf(chain.programDir, 0);
    const std::vector<FileIdentity> tables = SnapshotIdentities(snapshot);
    const ExportResult kept = exportTo(file);
    ASSERT_TRUE(kept.done) << kept.message.toStdString();
    EXPECT_EQ(SnapshotIdentities(snapshot), tables) << "nothing copied or converted again";

    ASSERT_TRUE(QFile::remove(snapshot + QLatin1StringView(SnapshotSourcesFileName)));
    const QString full = folder + QStringLiteral("/полная.xlsx");
    const ExportResult copied = exportTo(full);
    ASSERT_TRUE(copied.done) << copied.message.toStdString();
    EXPECT_NE(SnapshotIdentities(snapshot), tables);
    EXPECT_EQ(ReadWithOpenpyxl(file)[u"data"], ReadWithOpenpyxl(full)[u"data"]);
    EXPECT_TRUE(chain.messages.said.isEmpty()) << chain.messages.said.join(u'\n').toStdString();
}

TEST_F(ExportTest, NoRefreshRunsOverAnExport)
{
    StockExport exporter(context());
    ASSERT_TRUE(exporter.prepare(0));
    EXPECT_TRUE(chain.session.busy());
    StockRefresh refresh(context());
    bool refreshedDuringPass = true;
    ExportHooks hooks;
    hooks.runPass = [&](const PassFunction& pass) {
        pass([&](int, int) {
            refreshedDuringPass = refresh.RefreshBtnClick(RefreshRequest{0}).outcome != RefreshResult::Outcome::NotStarted;
        });
    };
    EXPECT_TRUE(exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks).done);
    EXPECT_FALSE(refreshedDuringPass);
    // A second export waits for the first one as well.
    StockExport second(context());
    EXPECT_FALSE(second.prepare(0));
    {
        StockExport ended(context());
    }
    EXPECT_TRUE(chain.session.busy());
}

TEST_F(ExportTest, TheSessionIsFreeAfterAnExport)
{
    {
        StockExport exporter(context());
        ASSERT_TRUE(exporter.prepare(0));
        exporter.run(OutputTarget::File(OutputFormat::Workbook, file));
    }
    EXPECT_FALSE(chain.session.busy());
    EXPECT_TRUE(StockRefresh(context()).RefreshBtnClick(RefreshRequest{0}).done());
}

TEST_F(ExportTest, NoStoreChosenIsSaidOnce)
{
    StockExport exporter(context());
    EXPECT_FALSE(exporter.prepare(-1));
    EXPECT_EQ(chain.messages.said, QStringList{QStringLiteral("Необходимо выбрать склад!")});
    EXPECT_FALSE(chain.session.busy());
}

// What the workbook's owner did not allow stays as it is: a file without write permission
// and a file of another user (which a replacement would make this user's) are refused.
TEST_F(ExportTest, AWorkbookTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    RunScript(QStringLiteral("make_workbook.py"), {file});
    const QByteArray before = FileBytes(file);
    const QByteArray native = QFile::encodeName(file);
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
    };
    std::vector<Case> cases = {{"доступна только для чтения", 0444, ::geteuid()}};
    if (::geteuid() == 0)
        cases.push_back({"принадлежит другому пользователю", 0644, 65534});
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(native.constData(), c.owner, c.owner == 0 ? 0 : c.owner), 0);
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        chain.messages.said.clear();
        const ExportResult result = exportTo(file);
        EXPECT_FALSE(result.done) << c.what;
        EXPECT_TRUE(result.message.contains(file)) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.what))) << result.message.toStdString();
        EXPECT_EQ(FileBytes(file), before);
        struct stat info {};
        ASSERT_EQ(::stat(native.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
    }
}

// A killed export leaves its temporary (and maybe its backup) beside the workbook: the
// next export into it removes what is surely ours and dead, and nothing else.
TEST_F(ExportTest, LeftoversOfAKilledExportAreRemovedAndNothingElse)
{
    setBalanceDay(QDate(2024, 3, 14));
    ASSERT_TRUE(exportTo(file).done);
    const auto leave = [&](const QString& name, int secondsAgo) {
        const QString path = folder + u'/' + name;
        WriteBytes(path, "half a workbook");
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadWrite));
        EXPECT_TRUE(written.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                        QFileDevice::FileModificationTime));
        return path;
    };
    leave(QStringLiteral(".остатки.xlsx.Ab3dE9"), 120);
    leave(QStringLiteral(".остатки.xlsx-old.xlsx.Qw7rTy"), 120);
    leave(QStringLiteral(".остатки.xlsx.young1"), 0);          // perhaps written right now
    const QString locked = leave(QStringLiteral(".остатки.xlsx.inUse2"), 120);
    leave(QStringLiteral(".другая.xlsx.Zx8cVb"), 120);          // another workbook's
    leave(QStringLiteral(".остатки.xlsx.toolong7"), 120);      // not the pattern
    leave(QStringLiteral("остатки.xlsx-old.xlsx"), 120);        // the backup a kill left
    const int holder = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // The same date again: the workbook is left as it is, and so is everything not ours.
    const QByteArray bytes = FileBytes(file);
    const ExportResult again = exportTo(file);
    ::close(holder);
    ASSERT_TRUE(again.done) << again.message.toStdString();
    EXPECT_TRUE(again.workbook.dateFound);
    EXPECT_EQ(FileBytes(file), bytes);
    EXPECT_EQ(DirEntries(folder), (QStringList{QStringLiteral(".другая.xlsx.Zx8cVb"), QStringLiteral(".остатки.xlsx.inUse2"),
                                               QStringLiteral(".остатки.xlsx.toolong7"),
                                               QStringLiteral(".остатки.xlsx.young1"), QStringLiteral("остатки.xlsx")}));
}

// The longest name a folder entry may have: the backup's, the temporary's and the lock's
// longer names are cut to fit, and the export goes through like any other.
TEST_F(ExportTest, AWorkbookOfTheLongestNameIsExtended)
{
    const QString longest = folder + u'/' + QString(125, QChar(u'ж')) + QStringLiteral(".xlsx");   // 255 bytes
    ASSERT_EQ(QFile::encodeName(QFileInfo(longest).fileName()).size(), 255);
    setBalanceDay(QDate(2024, 3, 14));
    ASSERT_TRUE(exportTo(longest).done);
    setBalanceDay(QDate(2024, 3, 15));
    const ExportResult result = exportTo(longest);
    ASSERT_TRUE(result.done) << result.message.toStdString();
    EXPECT_TRUE(result.workbook.sheetAdded);
    EXPECT_EQ(Workbook::open(longest).sheetNames().size(), 2);
    EXPECT_EQ(DirEntries(folder), QStringList{QFileInfo(longest).fileName()});
}

// A workbook whose name is Windows-1251 bytes, chosen in the settings window (the dialog
// gives its bytes back) and kept in tallomir.cfg, which is Windows-1251 itself: the name
// read back from the file names the same workbook, which is extended in place.
TEST_F(ExportTest, AWorkbookOfAWindows1251NameKeptInTheConfigurationIsExtendedInPlace)
{
    const QByteArray bytes = QFile::encodeName(folder) + "/\xee\xf1\xf2\xe0\xf2\xea\xe8.xlsx";   // "остатки"
    const QString chosen = FileNameFromNative(bytes);
    setBalanceDay(QDate(2024, 3, 14));
    ASSERT_TRUE(exportTo(chosen).done);
    tasks.setCell(TaskTable::ColExcelFileName, 1, chosen);
    const QString programDir = chain.temp.path() + QStringLiteral("/настройки/");
    ASSERT_TRUE(QDir().mkpath(programDir));
    SaveConfiguration(programDir, tasks, ViewSettings{});
    TaskTable loaded;
    ViewSettings settings;
    ASSERT_EQ(LoadConfiguration(programDir, loaded, settings, chain.log), LoadResult::Loaded);
    const QString kept = loaded.cell(TaskTable::ColExcelFileName, 1);
    EXPECT_TRUE(kept.endsWith(QStringLiteral("/остатки.xlsx"))) << kept.toStdString();

    setBalanceDay(QDate(2024, 3, 15));
    const ExportResult result = exportTo(kept);
    ASSERT_TRUE(result.done) << result.message.toStdString();
    EXPECT_TRUE(result.workbook.sheetAdded);
    EXPECT_EQ(Workbook::open(chosen).sheetNames().size(), 2);
    struct stat info {};
    EXPECT_NE(::stat(QFile::encodeName(kept).constData(), &info), 0) << "no workbook of the UTF-8 name was made";
    ::unlink(bytes.constData());   // Qt could not remove it with the folder
}

} // namespace
