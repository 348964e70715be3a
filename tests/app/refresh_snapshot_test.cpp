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
#include <iostream>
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

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The accounting program rewrites the balance table in place again and again, each time
// in pieces. Every refresh gives the list of the old table, of the new one, or the
// message that the table is changing: never a list of a mixture of the two that the copy
// could have seen. One it cannot see is a table that stands still halfway through a
// rewrite, its writer held up between two pieces (by the scheduler, or in the kernel by
// the journal or the writeback of dirty pages) for longer than the copy distrusts a young
// file: its time and size then stay as they are while it is read. So the writer times
// each of its writes, and a list of neither table passes only when the copy it came from
// is exactly such a halted rewrite and the writer was held up that long at the very place
// where its two versions meet; anything else is a fault of the refresh.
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
    // Both lists must be lists: a failed refresh of either (a full disk, say) would make
    // every refresh of that version a list of neither table.
    for (const QStringList& list : lists)
        ASSERT_GT(list.size(), 100) << list.join(u'\n').toStdString();
    ASSERT_NE(lists[0], lists[1]);

    const qsizetype size = versions[0].size();
    constexpr qsizetype Piece = 16 << 10;
    const int pieces = int((size + Piece - 1) / Piece);
    // When each write of each round began and ended (steady clock, ns); round n writes
    // versions[n % 2] over the other. Filled by the writer alone, read once it has stopped.
    struct Timed {
        std::int64_t began = 0, ended = 0;
    };
    std::vector<std::vector<Timed>> rounds;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(balance).constData(), O_WRONLY);
        for (int round = 0; !stop; ++round) {
            const QByteArray& bytes = versions[round % 2];
            std::vector<Timed>& times = rounds.emplace_back(std::size_t(pieces));
            for (int piece = 0; piece < pieces && !stop; ++piece) {
                const qsizetype at = piece * Piece;
                times[std::size_t(piece)].began = SteadyNs();
                (void)::pwrite(fd, bytes.constData() + at, std::size_t(std::min(Piece, size - at)), at);
                times[std::size_t(piece)].ended = SteadyNs();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 == 0 ? 80 : 3));
        }
        ::close(fd);
    });
    // A list of neither table: the balance copy it was made from, and when the refresh ran.
    struct Neither {
        int lines = 0;
        std::string differs;   // the first line unlike each list's, and what the log says
        QByteArray copy;
        std::int64_t began = 0, ended = 0;
    };
    std::vector<Neither> neither;
    int oldList = 0, newList = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        demo.messages.said.clear();
        const std::int64_t began = SteadyNs();
        const QStringList lines = demo.refreshLines();
        const std::int64_t ended = SteadyNs();
        if (lines == lists[0]) {
            ++oldList;
        } else if (lines == lists[1]) {
            ++newList;
        } else if (lines.size() == 1 && lines[0].startsWith(u"failed: "_s)) {
            EXPECT_TRUE(lines[0].contains(u"изменяется во время копирования"_s)) << lines[0].toStdString();
            ++refused;
        } else {
            std::string differs;
            for (int v = 0; v < 2; ++v) {
                qsizetype line = 0;
                while (line < lines.size() && line < lists[v].size() && lines[line] == lists[v][line])
                    ++line;
                differs += "; line " + std::to_string(line + 1) + " \"" + lines.value(line).toStdString()
                           + "\" where the list of version " + std::to_string(v) + " (" + std::to_string(lists[v].size())
                           + " lines) has \"" + lists[v].value(line).toStdString() + '"';
            }
            differs += "; the log: " + demo.log.lines().join(u" / ").toStdString();
            neither.push_back({int(lines.size()), differs, ReadAll(snapshot + u"ost.dbf"_s), began, ended});
        }
    }
    stop = true;
    writer.join();

    // A time stamped on a write may be up to one tick of the kernel's clock (10 ms at the
    // most) older than the write.
    constexpr std::int64_t HeldUpNs = std::chrono::nanoseconds(YoungFileWindow - std::chrono::milliseconds(10)).count();
    for (const Neither& list : neither) {
        // What a rewrite halted at byte s leaves: the new version before s, the old one
        // from s on. Where the versions agree, s may be anywhere in [from, to].
        std::int64_t longestHoldNs = -1;
        QString seen = u"not a halted rewrite"_s;
        for (int v = 0; v < 2 && list.copy.size() == size; ++v) {
            const QByteArray &newer = versions[v], &older = versions[1 - v];
            qsizetype to = 0;   // the copy's common start with the newer version
            while (to < size && list.copy[to] == newer[to])
                ++to;
            qsizetype from = size;   // where the copy's common end with the older version begins
            while (from > 0 && list.copy[from - 1] == older[from - 1])
                --from;
            if (to == size || from == 0 || from > to)
                continue;   // one version whole (no mixture), or not one split
            seen = u"version %1 up to a byte in [%2, %3], version %4 after it"_s.arg(v).arg(from).arg(to).arg(1 - v);
            // Standing still at s means no stamp on the file from the write before the
            // piece that holds s to the end of the write of that piece (a write stamps the
            // file before it writes); a write never made was held up past this refresh.
            for (int k = int(from / Piece); k <= std::min<int>(int(to / Piece), pieces - 1); ++k) {
                for (std::size_t n = std::size_t(v); n < rounds.size(); n += 2) {
                    const Timed& before = rounds[n][std::size_t(std::max(k - 1, 0))];
                    if (before.ended == 0)
                        continue;   // this round never came so far
                    const Timed& halted = rounds[n][std::size_t(k)];
                    const std::int64_t until = halted.ended == 0 ? list.ended : halted.ended;
                    if (until < list.began || before.began > list.ended)
                        continue;   // not while this refresh ran
                    longestHoldNs = std::max(longestHoldNs, until - before.began);
                }
            }
        }
        for (int v = 0; v < 2; ++v)
            if (list.copy == versions[v])
                seen = u"version %1 whole"_s.arg(v);
        EXPECT_GE(longestHoldNs, HeldUpNs)
            << "a list of neither table, " << list.lines << " lines" << list.differs << "; from a copy that is " << seen.toStdString()
            << "; the writer was held up at most " << longestHoldNs / 1000 << " us where its versions meet";
        if (longestHoldNs >= HeldUpNs)
            std::cout << "a list of a balance table standing still halfway through a rewrite, the writer held up "
                      << longestHoldNs / 1'000'000 << " ms\n";
    }
    EXPECT_EQ(oldList + newList + refused + int(neither.size()), 30);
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
