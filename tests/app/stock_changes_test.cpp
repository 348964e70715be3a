// The changes since the previous list, through the refresh the window runs and through
// tallomir-cli show --changes: exactly the items that moved, the previous list kept over
// a restart and shared by both, a damaged record taken for none, and items that left.

#include "DemoProgram.h"
#include "app/support/SampleTask.h"
#include "stocklist/support/PassChain.h"

#include "app/StockRefresh.h"
#include "config/Configuration.h"
#include "source/SourceSnapshot.h"
#include "stocklist/PreviousList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const QDateTime Evening(QDate(2024, 3, 14), QTime(18, 5));

class ChangesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    ChangesTest()
    {
        QDir().mkpath(programDir);
        WriteTemplates(programDir);
        write(tree);
        FillSampleTask(tasks, accountingDir);
        SaveConfiguration(programDir, tasks, ViewSettings{});
    }

    // The month's tables as `changed`, written a little later each time, as postings are.
    void write(const TinyTree& changed)
    {
        written = written.isValid() ? written.addSecs(10) : QDateTime::currentDateTime().addSecs(-120);
        ASSERT_TRUE(WriteTinyTreeWrittenAt(accountingDir, changed, QDate::currentDate(), written));
    }

    StockRow& row(const char* in)
    {
        for (StockRow& r : tree.rows)
            if (r.in == QLatin1StringView(in))
                return r;
        throw std::runtime_error("no such row");
    }

    // The window's refresh of the simple view; `session` is another process's when given.
    RefreshResult refresh(ExportSession* other = nullptr, ViewMode view = ViewMode::Simple)
    {
        RefreshContext context{programDir, programDir, tasks, log, messages, other ? *other : session,
                               [] { return QDate::currentDate(); }};
        context.now = [this] { return clock; };
        RefreshRequest request{0, false, view, false};
        request.recordChanges = true;
        RefreshResult result = StockRefresh(context).RefreshBtnClick(request);
        EXPECT_TRUE(result.done()) << result.message.toStdString();
        EXPECT_EQ(result.changesFailure, QString());
        RemoveRetired(result.retiredCopies);
        return result;
    }

    QString recordFile(ViewMode view = ViewMode::Simple) const
    {
        return SnapshotDirOf(programDir, 0) + PreviousListFileName(view);
    }

    // tallomir-cli show --changes: exit code and standard output.
    std::pair<int, QString> showChanges() const
    {
        QProcess process;
        process.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"),
                      {QStringLiteral("show"), QStringLiteral("--dir"), programDir, QStringLiteral("--changes")});
        if (!process.waitForFinished(60000))
            return {-1, {}};
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    QTemporaryDir temp;
    QString programDir = temp.path() + QStringLiteral("/program/");
    QString accountingDir = temp.path() + QStringLiteral("/finecko/");
    TinyTree tree = SampleTree();
    QDateTime written;
    QDateTime clock = Evening;
    TaskTable tasks;
    EventLog log{temp.path() + QStringLiteral("/tallomir.log")};
    RecordedMessages messages;
    ExportSession session;
};

const QString Captions = QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tБыло\tСтало\tРазница\n");

// The grid row of item `in` in `rows`.
int GridRowOf(const std::vector<StockGridModel::Row>& rows, const QString& in)
{
    for (std::size_t row = 1; row < rows.size(); ++row)
        if (rows[row][0] == in)
            return int(row);
    return -1;
}

TEST_F(ChangesTest, AChangeToOneBalanceIsExactlyThatItemWithItsBeforeAndAfter)
{
    const RefreshResult first = refresh();
    EXPECT_FALSE(first.changes.compared);
    EXPECT_TRUE(first.changes.items.empty());
    EXPECT_TRUE(QFile::exists(recordFile()));

    row("A001").kolvs += 5;   // 9 -> 14
    write(tree);
    clock = Evening.addSecs(600);
    const RefreshResult second = refresh();
    ASSERT_TRUE(second.changes.compared);
    EXPECT_EQ(second.changes.since, Evening);
    ASSERT_EQ(second.changes.count(), 1);
    const ItemChange& change = second.changes.items[0];
    EXPECT_EQ(change.kind, ChangeKind::Changed);
    EXPECT_EQ(change.item.number, QStringLiteral("A001"));
    EXPECT_EQ(change.item.name(), QStringLiteral("Белила"));
    EXPECT_EQ(change.before, QStringLiteral("9,000"));
    EXPECT_EQ(change.after, QStringLiteral("14,000"));
    EXPECT_EQ(change.difference, QStringLiteral("+5,000"));
    EXPECT_EQ(change.item.gridRow, GridRowOf(second.rows, QStringLiteral("A001")));

    // Nothing moved since: no changes, from the list of ten minutes ago.
    clock = Evening.addSecs(1200);
    const RefreshResult third = refresh();
    EXPECT_TRUE(third.changes.compared);
    EXPECT_EQ(third.changes.since, Evening.addSecs(600));
    EXPECT_TRUE(third.changes.items.empty());
    // That list is the record's already, which is left as it is: the changes since its
    // time are none, whatever the clock says now.
    const QDateTime recorded = QFileInfo(recordFile()).lastModified();
    clock = Evening.addSecs(1800);
    EXPECT_EQ(refresh().changes.since, Evening.addSecs(600));
    EXPECT_EQ(QFileInfo(recordFile()).lastModified(), recorded);
}

TEST_F(ChangesTest, APlainRefreshNeitherComparesNorRecords)
{
    const RefreshResult result = StockRefresh(RefreshContext{programDir, programDir, tasks, log, messages, session,
                                                             [] { return QDate::currentDate(); }})
                                     .RefreshBtnClick(RefreshRequest{0, false, ViewMode::Simple, false});
    ASSERT_TRUE(result.done());
    EXPECT_FALSE(result.changes.compared);
    EXPECT_FALSE(QFile::exists(recordFile()));
}

TEST_F(ChangesTest, TheFirstListOfTheMorningComparesWithTheLastOfTheEvening)
{
    refresh();
    row("A005").kolrash += 1;   // 2 -> 1
    write(tree);
    // A new start: another session, nothing of the evening's process left but its files.
    ExportSession morning;
    clock = QDateTime(QDate(2024, 3, 15), QTime(8, 30));
    const RefreshResult result = refresh(&morning);
    ASSERT_TRUE(result.changes.compared);
    EXPECT_EQ(result.changes.since, Evening);
    ASSERT_EQ(result.changes.count(), 1);
    EXPECT_EQ(result.changes.items[0].item.number, QStringLiteral("A005"));
    EXPECT_EQ(result.changes.items[0].difference, QStringLiteral("-1,000"));
}

TEST_F(ChangesTest, ADamagedRecordIsNoPreviousListAndMarksNothing)
{
    refresh();
    row("A001").kolvs += 5;
    write(tree);
    QFile record(recordFile());
    ASSERT_TRUE(record.open(QIODevice::ReadWrite));
    QByteArray bytes = record.readAll();
    // One digit of a balance changed, as a bad sector or a hand edit might: the record's
    // lengths still agree, its checksum does not.
    const qsizetype at = bytes.indexOf("9,000");
    ASSERT_GT(at, 0);
    bytes[at] = '8';
    record.seek(0);
    record.write(bytes);
    record.close();

    const RefreshResult result = refresh();
    EXPECT_FALSE(result.changes.compared);
    EXPECT_TRUE(result.changes.items.empty());
    // The new record is whole again: the next refresh compares with it.
    const RefreshResult next = refresh();
    EXPECT_TRUE(next.changes.compared);
    EXPECT_TRUE(next.changes.items.empty());

    // A record cut short, or gone, is none either.
    ASSERT_TRUE(QFile::resize(recordFile(), QFileInfo(recordFile()).size() - 3));
    EXPECT_FALSE(refresh().changes.compared);
    ASSERT_TRUE(QFile::remove(recordFile()));
    EXPECT_FALSE(refresh().changes.compared);
}

TEST_F(ChangesTest, AnItemThatLeftTheListIsAChangeAndANewOneToo)
{
    refresh();
    StockRow& sold = row("A001");   // sold out: gone from the list while zero rows are hidden
    sold.kolvs = sold.kolprih = sold.kolrash = 0;
    row("A009").kolvs = 4;    // 0 -> 4: into the list
    write(tree);
    const RefreshResult result = refresh();
    ASSERT_EQ(result.changes.count(), 2);
    EXPECT_EQ(result.changes.items[0].kind, ChangeKind::New);
    EXPECT_EQ(result.changes.items[0].item.number, QStringLiteral("A009"));
    EXPECT_EQ(result.changes.items[0].after, QStringLiteral("4,000"));
    EXPECT_EQ(result.changes.items[1].kind, ChangeKind::Left);
    EXPECT_EQ(result.changes.items[1].item.number, QStringLiteral("A001"));
    EXPECT_EQ(result.changes.items[1].before, QStringLiteral("9,000"));
    EXPECT_EQ(result.changes.items[1].after, QString());
    EXPECT_EQ(GridRowOf(result.rows, QStringLiteral("A001")), -1);
}

TEST_F(ChangesTest, EachViewComparesWithItsOwnPreviousList)
{
    refresh(nullptr, ViewMode::Simple);
    EXPECT_FALSE(refresh(nullptr, ViewMode::Extended).changes.compared);
    row("A004").kolvs += 1;
    write(tree);
    const RefreshResult extended = refresh(nullptr, ViewMode::Extended);
    ASSERT_EQ(extended.changes.count(), 1);
    EXPECT_EQ(extended.changes.items[0].item.number, QStringLiteral("A004"));
    const RefreshResult simple = refresh(nullptr, ViewMode::Simple);
    ASSERT_EQ(simple.changes.count(), 1);
    EXPECT_EQ(simple.changes.items[0].item.number, QStringLiteral("A004"));
}

TEST_F(ChangesTest, ARecordWrittenByAnotherProcessIsComparedWithEvenWhenTheListIsTheRememberedOne)
{
    refresh();
    EXPECT_TRUE(refresh().changes.items.empty());   // the remembered pass, the record holds it
    // Another process records a list of its own (an older state of the store, say) while
    // the sources stay as they are: the window's next list, the same rows again, is
    // compared with that record.
    std::optional<BalanceList> other = ReadPreviousList(SnapshotDirOf(programDir, 0), ViewMode::Simple);
    ASSERT_TRUE(other);
    const QDateTime otherTime = Evening.addSecs(-3600);
    other->taken = otherTime;
    bool found = false;
    for (ListedItem& item : other->items)
        if (item.number == QStringLiteral("A001")) {
            item.balance = QStringLiteral("1,000");
            found = true;
        }
    ASSERT_TRUE(found);
    ASSERT_TRUE(WritePreviousList(SnapshotDirOf(programDir, 0), *other));

    clock = Evening.addSecs(600);
    const RefreshResult result = refresh();
    ASSERT_TRUE(result.changes.compared);
    EXPECT_EQ(result.changes.since, otherTime);
    ASSERT_EQ(result.changes.count(), 1);
    EXPECT_EQ(result.changes.items[0].item.number, QStringLiteral("A001"));
    EXPECT_EQ(result.changes.items[0].before, QStringLiteral("1,000"));
    EXPECT_EQ(result.changes.items[0].after, QStringLiteral("9,000"));
    // That list is the record now; the next one finds nothing moved since.
    const RefreshResult next = refresh();
    EXPECT_TRUE(next.changes.compared);
    EXPECT_EQ(next.changes.since, Evening.addSecs(600));
    EXPECT_TRUE(next.changes.items.empty());
}

TEST_F(ChangesTest, ShowChangesPrintsExactlyTheChangedItemsAndSharesTheRecordWithTheWindow)
{
    EXPECT_EQ(showChanges(), std::make_pair(0, Captions));   // no previous list yet

    row("A001").kolvs += 5;
    row("A002").kolvs = 0;    // left
    write(tree);
    EXPECT_EQ(showChanges(), std::make_pair(0, QString(Captions + QStringLiteral("A001\tБелила\tшт\t9,000\t14,000\t+5,000\n"
                                                                                 "A002\tЭмаль белая\tкг\t4,000\t\t\n"))));
    EXPECT_EQ(showChanges(), std::make_pair(0, Captions));   // this list is the previous one now

    // The window's refresh compares with the command's list, and the command with the window's.
    row("A004").kolvs += 1;
    write(tree);
    const RefreshResult window = refresh();
    ASSERT_EQ(window.changes.count(), 1);
    EXPECT_EQ(window.changes.items[0].item.number, QStringLiteral("A004"));
    row("A004").kolvs += 1;
    write(tree);
    EXPECT_EQ(showChanges(), std::make_pair(0, QString(Captions + QStringLiteral("A004\tОхра\tкг\t4,000\t5,000\t+1,000\n"))));
}

} // namespace
