// The refresh and the snapshot directory it shares with other processes: one refresh of a
// directory at a time, a table rewritten while it is copied, and a repeated refresh that
// keeps what has not changed yet gives exactly the list of a full one.

#include "DemoProgram.h"

#include "support/FileSizeLimit.h"

#include "dbase/DbfTable.h"
#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
}

class RefreshSnapshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    RefreshSnapshot()
    {
        demo.ageSources();
        snapshot = SnapshotDirOf(demo.programDir, 0);
    }

    // The balance table after a day of postings: the same records, every seventh with
    // another current quantity.
    QByteArray OtherBalance()
    {
        const QString path = demo.balanceFile();
        QByteArray bytes = ReadAll(path);
        const dbase::DbfTable table = dbase::DbfTable::Parse(QFile::encodeName(path).toStdString(), bytes);
        const int field = table.fieldIndex(u"KOLVS");
        EXPECT_GE(field, 0);
        const dbase::DbfField& kolvs = table.fields()[std::size_t(field)];
        const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
        for (std::size_t record = 0; record < table.recordCount(); record += 7) {
            const QByteArray value = QByteArray::number(qulonglong(record % 97 + 1)) + ".000";
            bytes.replace(headerLength + qsizetype(table.physicalRecord(record)) * recordLength + kolvs.offset,
                          kolvs.length, value.rightJustified(kolvs.length, ' ', true));
        }
        return bytes;
    }

    // Before each round of concurrent runs: the working tables are made again by whichever
    // run comes first, so every round converts while the other run wants the directory too.
    void ForceConversion()
    {
        SnapshotLock lock = SnapshotLock::Acquire(snapshot, std::chrono::seconds(30));
        ForgetWorkingTables(snapshot);
    }

    static constexpr int Items = 600;
    static constexpr int Stores = 3;
    DemoProgram demo{Items, Stores};
    QString snapshot;
    const QStringList show{"show", "--dir", demo.programDir, "--show-hidden"};
};

// --- one refresh of a snapshot directory at a time --------------------------------------

TEST_F(RefreshSnapshot, TwoCommandLineRunsOfOneStoreAtOnceEachPrintTheListOfASingleRun)
{
    const CliRun single = RunCli(show);
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    ASSERT_GT(single.out.count(u'\n'), 100);
    for (int round = 0; round < 30; ++round) {
        ForceConversion();
        QProcess runs[2];
        for (QProcess& run : runs)
            run.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"), show);
        for (QProcess& run : runs) {
            ASSERT_TRUE(run.waitForFinished(120000));
            EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
            EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()), single.out) << "round " << round;
        }
    }
}

TEST_F(RefreshSnapshot, ACommandLineRunBesideARefreshInThisProcessBothGiveTheListOfASingleRun)
{
    const QStringList single = demo.refreshLines();
    ASSERT_GT(single.size(), 100) << single.join(u'\n').toStdString();
    const CliRun cli = RunCli(show);
    ASSERT_EQ(cli.exitCode, 0);
    const QString singleOut = cli.out;

    std::atomic<int> wrong{0};
    std::thread inProcess([&] {
        EventLog log(demo.temp.path() + u"/thread.log"_s);
        RecordedMessages messages;
        ExportSession session;
        StockRefresh refresh(RefreshContext{demo.programDir, QStringLiteral(TALLOMIR_BIN_DIR "/"), demo.tasks, log,
                                            messages, session, {}});
        for (int round = 0; round < 30; ++round) {
            {
                SnapshotLock lock = SnapshotLock::Acquire(snapshot, std::chrono::seconds(30));
                ForgetWorkingTables(snapshot);
            }
            const RefreshResult result = refresh.RefreshBtnClick({0, true, ViewMode::Simple, false});
            if (!result.done() || GridLines(result.rows) != single)
                ++wrong;
        }
    });
    for (int round = 0; round < 30; ++round) {
        const CliRun run = RunCli(show);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, singleOut) << "round " << round;
    }
    inProcess.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(RefreshSnapshot, ATimerTickSkipsWhileAnotherProcessHoldsTheDirectoryAndAClickWaitsOrSaysSo)
{
    ASSERT_GT(demo.refreshLines().size(), 100);
    ExportSession session;
    RefreshContext context = demo.context(session);
    context.lockWait = std::chrono::milliseconds(200);
    StockRefresh refresh(context);
    int hooksCalled = 0;
    RefreshHooks hooks{[&] { ++hooksCalled; }, {}, [&](int) { ++hooksCalled; }, {}};
    demo.messages.said.clear();
    {
        SnapshotLock held = SnapshotLock::Acquire(snapshot, std::chrono::seconds(5));
        RefreshRequest tick{0, true, ViewMode::Simple, false, true};
        const RefreshResult skipped = refresh.RefreshBtnClick(tick, hooks);
        EXPECT_EQ(skipped.outcome, RefreshResult::Outcome::NotStarted);
        EXPECT_EQ(hooksCalled, 0) << "nothing changes on screen, not even the timer";
        EXPECT_TRUE(demo.messages.said.isEmpty());

        const RefreshResult waited = refresh.RefreshBtnClick({0, true, ViewMode::Simple, false}, hooks);
        EXPECT_EQ(waited.outcome, RefreshResult::Outcome::Failed);
        ASSERT_EQ(demo.messages.said.size(), 1);
        EXPECT_TRUE(demo.messages.said[0].contains(u"занят другим обновлением"_s)) << demo.messages.said[0].toStdString();
        EXPECT_TRUE(demo.messages.said[0].contains(snapshot)) << demo.messages.said[0].toStdString();
    }
    // Released while the click waits: the click gets its list.
    std::optional<SnapshotLock> held = SnapshotLock::Acquire(snapshot, std::chrono::seconds(5));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held->release();
    });
    const RefreshResult result = refresh.RefreshBtnClick({0, true, ViewMode::Simple, false});
    release.join();
    EXPECT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_TRUE(refresh.RefreshBtnClick({0, true, ViewMode::Simple, false, true}).done()) << "a free directory";
}

// The work reports its way through the copy, the conversion, the query and the list, in
// order, from the start to the end of the bar.
TEST_F(RefreshSnapshot, TheWorkReportsTheCopyTheConversionTheQueryAndTheListInOrder)
{
    ExportSession session;
    StockRefresh refresh(demo.context(session));
    std::vector<int> positions;
    RefreshHooks hooks;
    hooks.runWork = [&](const PassFunction& work) {
        work([&](int position, int maximum) {
            EXPECT_EQ(maximum, RefreshProgressMaximum);
            positions.push_back(position);
        });
    };
    ASSERT_TRUE(refresh.RefreshBtnClick({0, true, ViewMode::Simple, false}, hooks).done());
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), RefreshProgressMaximum);
    const auto within = [&](int from, int to) {
        return std::count_if(positions.begin(), positions.end(), [&](int p) { return p > from && p < to; });
    };
    EXPECT_GE(within(0, 150), 5) << "the copy, table by table";
    EXPECT_GE(within(850, 1000), 10) << "the list, record by record";
    for (int step : {150, 500})
        EXPECT_NE(std::find(positions.begin(), positions.end(), step), positions.end()) << step;
}

// --- a table written while it is copied ------------------------------------------------

// The accounting program rewrites the balance table in place again and again, each time
// in pieces. Every refresh gives the list of the old table, of the new one, or the
// message that the table is changing: never a list of a mixture of the two.
TEST_F(RefreshSnapshot, ABalanceTableRewrittenDuringTheRefreshGivesTheOldListTheNewOneOrTheMessage)
{
    const QString balance = demo.balanceFile();
    const QByteArray versions[2] = {ReadAll(balance), OtherBalance()};
    ASSERT_EQ(versions[0].size(), versions[1].size());
    const QStringList lists[2] = {demo.refreshLines(), [&] {
                                      EXPECT_TRUE(WriteInPlace(balance, versions[1]));
                                      SetAge(balance, 60, 1);
                                      return demo.refreshLines();
                                  }()};
    ASSERT_GT(lists[0].size(), 100);
    ASSERT_NE(lists[0], lists[1]);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(balance).constData(), O_WRONLY);
        const qsizetype size = versions[0].size();
        constexpr qsizetype Piece = 16 << 10;
        for (int version = 0; !stop; ++version) {
            const QByteArray& bytes = versions[version % 2];
            for (qsizetype at = 0; at < size && !stop; at += Piece) {
                (void)::pwrite(fd, bytes.constData() + at, std::size_t(std::min(Piece, size - at)), at);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(version % 3 == 0 ? 80 : 3));
        }
        ::close(fd);
    });
    int oldList = 0, newList = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        demo.messages.said.clear();
        const QStringList lines = demo.refreshLines();
        if (lines == lists[0]) {
            ++oldList;
        } else if (lines == lists[1]) {
            ++newList;
        } else {
            ASSERT_EQ(lines.size(), 1) << "a list of neither table, " << lines.size() << " lines";
            EXPECT_TRUE(lines[0].contains(u"изменяется во время копирования"_s)) << lines[0].toStdString();
            ++refused;
        }
    }
    stop = true;
    writer.join();
    EXPECT_EQ(oldList + newList + refused, 30);
}

// A copy that the snapshot directory cannot take is the program's side at fault: the user
// is told which directory and why, not that the accounting directory cannot be read.
TEST_F(RefreshSnapshot, ASnapshotDirectoryThatCannotTakeTheCopyIsNamedInTheMessage)
{
    QStringList lines;
    {
        tallomir::testing::FileSizeLimit limit(4 * 1024);
        ASSERT_TRUE(limit.active());
        lines = demo.refreshLines();
    }
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"failed: КРИТИЧЕСКАЯ ОШИБКА! Немогу записать копию файла "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u" в каталог "_s + demo.programDir + u"Temp1/"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"файл превысил допустимый размер"_s)) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(u"Невозможно получить данные из каталога базы"_s)) << lines[0].toStdString();
    EXPECT_EQ(demo.messages.said, QStringList{lines[0].mid(8)});
    EXPECT_GT(demo.refreshLines().size(), 100) << "the next refresh, with room again, gives the list";
}

// --- a repeated refresh ------------------------------------------------------------------

TEST_F(RefreshSnapshot, AnUnchangedStoreIsNeitherCopiedNorConvertedAgainAndGivesTheSameList)
{
    ExportSession session;
    const QStringList first = demo.refreshLines(&session);
    ASSERT_GT(first.size(), 100);
    const std::vector<FileIdentity> tables = SnapshotIdentities(snapshot);
    EXPECT_EQ(demo.refreshLines(&session), first);
    EXPECT_EQ(SnapshotIdentities(snapshot), tables) << "no table copied or converted again";
    EXPECT_EQ(demo.refreshLines(), first) << "a new session (a new tallomir-cli) queries the same tables";
    EXPECT_EQ(SnapshotIdentities(snapshot), tables);
    const CliRun cli = RunCli(show);
    EXPECT_EQ(cli.out.split(u'\n', Qt::SkipEmptyParts), first);
    EXPECT_TRUE(demo.messages.said.isEmpty());
}

TEST_F(RefreshSnapshot, AfterAPostingTheListIsThatOfAFullRefreshInThisSessionAndAnother)
{
    ExportSession session, other;
    const QStringList before = demo.refreshLines(&session);
    ASSERT_TRUE(WriteInPlace(demo.balanceFile(), OtherBalance()));
    SetAge(demo.balanceFile(), 30, 7);
    const QStringList after = demo.refreshLines(&other);   // another process's refresh
    ASSERT_NE(after, before);
    EXPECT_EQ(demo.refreshLines(&session), after) << "the last pass of this session is not of these tables";

    // A full refresh: nothing kept.
    ASSERT_TRUE(QFile::remove(snapshot + QLatin1StringView(SnapshotSourcesFileName)));
    EXPECT_EQ(demo.refreshLines(), after);
}

TEST_F(RefreshSnapshot, AnotherViewOrChoiceIsNotAnsweredFromTheLastPass)
{
    ExportSession session;
    const RefreshRequest simple{0, true, ViewMode::Simple, false};
    const RefreshRequest extended{0, true, ViewMode::Extended, false};
    const RefreshRequest zero{0, true, ViewMode::Simple, true};
    const QStringList lines[3] = {demo.refreshLines(nullptr, simple), demo.refreshLines(nullptr, extended),
                                  demo.refreshLines(nullptr, zero)};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(demo.refreshLines(&session, simple), lines[0]);
        EXPECT_EQ(demo.refreshLines(&session, extended), lines[1]);
        EXPECT_EQ(demo.refreshLines(&session, zero), lines[2]);
    }
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[0], lines[2]);
}

// Working tables kept from the last refresh that turn out damaged (after a power loss, a
// rename may leave a table whose data never reached the disk): the refresh fails with the
// table's message, and the next one makes them again.
TEST_F(RefreshSnapshot, KeptWorkingTablesThatFailAreMadeAgainByTheNextRefresh)
{
    const QStringList good = demo.refreshLines();
    const QString table = snapshot + u"alx_ost.dbf"_s;
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(table).constData(), &before), 0);
    ASSERT_TRUE(WriteInPlace(table, QByteArray(64, '\0')));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(table).constData(), times, 0), 0);

    demo.messages.said.clear();
    const QStringList failed = demo.refreshLines();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(u"alx_ost.dbf"_s)) << failed[0].toStdString();
    EXPECT_EQ(demo.messages.said.size(), 1);
    EXPECT_EQ(demo.refreshLines(), good);
}

} // namespace
