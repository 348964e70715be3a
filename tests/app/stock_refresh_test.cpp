// The refresh cycle: checks, messages, timer interval, kinds kept between passes, and
// failures that leave no rows and a closed connection.

#include "support/GridLines.h"
#include "app/support/SampleTask.h"
#include "stocklist/support/PassChain.h"

#include "app/StockRefresh.h"
#include "dbase/DbfTable.h"
#include "stocklist/StockColumns.h"
#include "source/SourceSnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Runs whole refresh cycles over a small sample accounting tree in a temporary directory and
// checks the rows, messages, timer interval and session state that come out. A test first changes
// task cells or table files, then calls refresh(), which hands a request and optional hooks to the
// one StockRefresh of the fixture. The cycle reads the task table at each refresh, so cells set
// after its construction take effect. The runPass hook puts a test between the copying of the
// tables and the pass over them. Session and message list live as long as the fixture, so a test
// that counts messages over several refreshes clears the list between them.
class RefreshTest : public ::testing::Test {
protected:
    // The members, the cycle among them, are already built when this body runs; filling the table
    // this late works because no refresh has read it yet.
    RefreshTest()
    {
        FillSampleTask(tasks, chain.accountingDir);
        // Table row 1 is the task that a request names by index 0. This price kind is what later
        // shows as the heading "Цена изг.".
        tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Изготовителя"));
    }

    // With the default empty hooks the cycle runs the pass itself; a test passes hooks only to
    // watch a step or to interfere with it.
    RefreshResult refresh(const RefreshRequest& request = {0, true, ViewMode::Simple, false}, const RefreshHooks& hooks = {})
    {
        return cycle.RefreshBtnClick(request, hooks);
    }

    // The cycle below is initialised from chain and tasks, so both must stay declared before it;
    // they are then also destroyed after it.
    PassChain chain{SampleTree()};
    TaskTable tasks;
    // The month comes from the sample tree, not from the clock, so the results do not depend on
    // the day the tests run.
    StockRefresh cycle{RefreshContext{chain.programDir, chain.programDir, tasks, chain.log,
                                      chain.messages, chain.session, [] { return TreeMonth; }}};
};

TEST_F(RefreshTest, SuccessfulRefreshGivesRowsLabelTreeAndTimer)
{
    bool hidden = false;
    // Only the first hook, the one that hides the grid, is set here; the others stay empty.
    const RefreshResult result = refresh({0, true, ViewMode::Extended, false}, RefreshHooks{[&] { hidden = true; }, {}, {}, {}});
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_TRUE(hidden);
    EXPECT_EQ(ColumnCountOf(result.view), 8);
    // Row 0 holds the headings, so the 26 rows are one heading row and 25 rows below it.
    ASSERT_EQ(result.rows.size(), 26u);
    // The heading is looked up through the column table of the view, so the check holds wherever
    // the price column stands in it.
    EXPECT_EQ(result.rows[0][std::size_t(ColumnTableOf(ViewMode::Extended).gridColumnOf(StockColumnId::Price))], QStringLiteral("Цена изг."));
    EXPECT_EQ(result.rows[3], (StockGridModel::Row{"A001", "0Белила", "9,000", "шт", "5,000", "9,000", "1,000", "8,000"}));
    // The interval is given in milliseconds: 5 minutes make 300000.
    EXPECT_EQ(result.timerInterval, 5 * 60000);
    // The balance date is the modification time of the accounting file, which the refresh must
    // leave untouched while copying it.
    const QString date = QFileInfo(chain.balanceFile).lastModified().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(result.balanceDate, date);
    EXPECT_EQ(result.balanceLabel, QStringLiteral("Остатки на ") + date);
    ASSERT_EQ(result.groupTree.size(), 3u);
    EXPECT_EQ(result.groupTree[0].children, (QStringList{"Белые", "Цветные"}));
    EXPECT_TRUE(chain.messages.said.isEmpty());
    // The connection belongs to the pass only: it is closed after a success too, not just after a
    // failure.
    EXPECT_FALSE(chain.session.Database1.connected());
    // The session keeps the job after the pass, so it can be read here: the rows went to the grid
    // and no output was set.
    const ExportJob& job = chain.session.job();
    EXPECT_TRUE(job.FillGrid);
    EXPECT_FALSE(job.Output);
    EXPECT_EQ(job.View, ViewMode::Extended);
}

TEST_F(RefreshTest, FailedCopySaysSoOnceAndGivesNoRows)
{
    // A directory without the tables.
    const QString missing = chain.temp.path() + QStringLiteral("/пустой/");
    // The directory exists but is empty, so it is the missing tables that make the copy fail, not
    // a bad path.
    ASSERT_TRUE(QDir().mkpath(missing));
    tasks.setCell(TaskTable::ColPath, 1, missing);
    const RefreshResult result = refresh();
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    const QString expected = QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                             + QStringLiteral("\"! Обновление данных не произведено!");
    EXPECT_EQ(result.message, expected);
    // Other messages may come before this one, but it must be said exactly once and be the last.
    EXPECT_EQ(chain.messages.said.count(expected), 1);
    EXPECT_EQ(chain.messages.said.last(), expected);
    EXPECT_TRUE(result.rows.empty());
    // The interval was read before the copy.
    EXPECT_EQ(result.timerInterval, 5 * 60000);
    EXPECT_FALSE(chain.session.Database1.connected());
}

// One interval text and the timer value expected from it; no value means that the text must be
// refused.
struct IntervalCase {
    const char* text;
    std::optional<int> milliseconds;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the same namespace as
// the struct. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const IntervalCase& c, std::ostream* out) { *out << "interval text '" << c.text << "'"; }

class IntervalTest : public RefreshTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, TaskIntervalSetsTheTimer)
{
    tasks.setCell(TaskTable::ColInterval, 1, QString::fromUtf8(GetParam().text));
    const RefreshResult result = refresh();
    EXPECT_EQ(result.timerInterval, GetParam().milliseconds);
    // An interval that cannot be read fails the whole refresh, so success and a timer value go
    // together.
    EXPECT_EQ(result.done(), GetParam().milliseconds.has_value());
    if (!result.done()) {
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().text))) << result.message.toStdString();
        // The refusal is said once, in the same words as the result carries.
        EXPECT_EQ(chain.messages.said, QStringList{result.message});
        EXPECT_TRUE(result.rows.empty());
    }
}

// The limits follow from an int of milliseconds: 35791 minutes are 2147460000, just under the
// maximum of 2147483647, while 35792 would be 2147520000 and overflow. Zero is a valid interval,
// not an error.
INSTANTIATE_TEST_SUITE_P(Texts, IntervalTest,
                         ::testing::Values(IntervalCase{"0", 0}, IntervalCase{"1", 60000},
                                           IntervalCase{"35791", 35791 * 60000},
                                           IntervalCase{"abc", std::nullopt}, IntervalCase{"-1", std::nullopt},
                                           IntervalCase{"35792", std::nullopt}, IntervalCase{"", std::nullopt}));

TEST_F(RefreshTest, UnknownKindTextsKeepThePreviousKinds)
{
    // The first pass sets both kinds in the session's job; the next one has to fall back on them.
    ASSERT_TRUE(refresh({0, true, ViewMode::Extended, false}).done());
    EXPECT_EQ(chain.session.job().PriceKind, PriceManufacturer);
    EXPECT_EQ(chain.session.job().BalanceKind, BalanceCurrent);

    // Neither text names a known kind. That is no error: the refresh succeeds with the kinds left
    // from the pass before.
    tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Оптовая"));
    tasks.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("текущее"));
    const RefreshResult result = refresh({0, true, ViewMode::Extended, false});
    ASSERT_TRUE(result.done());
    EXPECT_EQ(chain.session.job().PriceKind, PriceManufacturer);
    EXPECT_EQ(chain.session.job().BalanceKind, BalanceCurrent);
    EXPECT_EQ(result.rows[0][std::size_t(ColumnTableOf(ViewMode::Extended).gridColumnOf(StockColumnId::Price))], QStringLiteral("Цена изг."));

    // A known text still takes effect afterwards, so the kept kind is a fallback and not a lock.
    tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Средняя"));
    EXPECT_TRUE(refresh({0, true, ViewMode::Extended, false}).done());
    EXPECT_EQ(chain.session.job().PriceKind, PriceAverage);
}

TEST_F(RefreshTest, UnreadableBalanceFileFailsWithoutRowsAndClosesTheConnection)
{
    RefreshHooks hooks;
    hooks.runPass = [&](const PassFunction& pass) {
        // The hook runs after the tables were copied, so removing the copy here makes the pass
        // itself fail and not the copying. If the removal fails, the assertion leaves only this
        // lambda and the pass is not run.
        ASSERT_TRUE(QFile::remove(chain.snapshotDir() + QStringLiteral("ost.dbf")));
        pass({});
    };
    const RefreshResult result = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("ost.dbf"))) << result.message.toStdString();
    EXPECT_EQ(chain.messages.said, QStringList{result.message});
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(result.balanceLabel.isEmpty());
    EXPECT_FALSE(chain.session.Database1.connected());
}

// A field the conversion takes as a number, declared logical, memo, date or text in the
// accounting table: "T" would be read as 1, a memo's block number as a quantity. The
// refresh refuses it, naming the accounting file, the field and its type.
TEST_F(RefreshTest, ANumberFieldOfAnotherTypeIsRefusedNamingTableFieldAndType)
{
    // Opened once, before the first rewrite, so each round starts from the original fields and
    // records and not from the table altered in the round before.
    const dbase::DbfTable original = dbase::DbfTable::Open(QFile::encodeName(chain.balanceFile).toStdString());
    // The balance table again, its KOLVS of the type's own length, whole numbers in it.
    for (const auto& [type, length] : {std::pair{'L', 1}, {'M', 10}, {'D', 8}, {'C', 12}}) {
        SCOPED_TRACE(type);
        std::vector<dbase::NewField> fields;
        int kolvs = -1;
        for (const dbase::DbfField& field : original.fields()) {
            fields.push_back({field.name, field.type, field.length, field.decimals});
            if (field.name == u"KOLVS") {
                kolvs = int(fields.size()) - 1;
                // The field is declared numeric for now, because the writer is given whole numbers
                // for it; the real type is patched into the header afterwards.
                fields.back() = {field.name, 'N', length, 0};
            }
        }
        // With kolvs still at -1 the seek below would go to 32 - 32 + 11 = 11, a byte of the file
        // header instead of a field's type.
        ASSERT_GE(kolvs, 0);
        {
            dbase::DbfWriter writer(QFile::encodeName(chain.balanceFile).toStdString(), fields);
            for (std::size_t record = 0; record < original.recordCount(); ++record) {
                std::vector<dbase::DbfValue> values;
                // KOLVS gets 1 in each record, a value that fits even the one-character width used
                // for 'L'.
                for (int field = 0; field < int(fields.size()); ++field)
                    values.push_back(field == kolvs ? dbase::DbfValue(std::int64_t(1)) : original.value(record, field));
                writer.append(values);
            }
            writer.commit();
        }
        QFile balance(chain.balanceFile);
        ASSERT_TRUE(balance.open(QIODevice::ReadWrite));
        // A DBF file starts with a 32-byte header, followed by 32 bytes for each field, with the
        // type letter at offset 11 of them. For a field at index 2 that gives 32 + 64 + 11 = 107.
        ASSERT_TRUE(balance.seek(32 + 32 * kolvs + 11));
        ASSERT_EQ(balance.write(&type, 1), 1);
        // Closing writes out the buffered byte; the refresh opens the file on its own and would
        // otherwise still see the numeric type.
        balance.close();

        chain.messages.said.clear();
        const RefreshResult result = refresh({0, true, ViewMode::Simple, false});
        EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
        EXPECT_TRUE(result.message.contains(QDir::cleanPath(chain.balanceFile))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("KOLVS"))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("тип ") + QChar::fromLatin1(type))) << result.message.toStdString();
        EXPECT_TRUE(result.rows.empty());
    }
}

// A balance table cut short in the accounting directory: the fault is found in its copy,
// and told under the accounting file's name, which the user can do something about.
TEST_F(RefreshTest, ATableCutShortIsNamedAsTheAccountingFile)
{
    QFile balance(chain.balanceFile);
    // Only the end of the file goes; the header in front stays whole and still describes the full
    // table.
    ASSERT_TRUE(balance.resize(balance.size() - 40));
    const RefreshResult result = refresh({0, true, ViewMode::Simple, false});
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("ОШИБКА! Таблица ") + QDir::cleanPath(chain.balanceFile)
                                          + QStringLiteral(" (копия ")))
        << result.message.toStdString();
}

TEST_F(RefreshTest, UnsafeStoreNumberIsReportedNotRun)
{
    // Put into a bracketed condition as it stands, this text would close the bracket and add a
    // condition that is true for each row, so the refresh has to fail with a message instead.
    tasks.setCell(TaskTable::ColStore, 1, QStringLiteral("1) OR (1=1"));
    const RefreshResult result = refresh();
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    EXPECT_EQ(chain.messages.said, QStringList{result.message});
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("ОШИБКА!")));
    EXPECT_FALSE(chain.session.Database1.connected());
}

TEST_F(RefreshTest, NoRefreshStartsWhileOneRuns)
{
    RefreshResult inner;
    bool busyInside = false;
    RefreshHooks hooks;
    hooks.runPass = [&](const PassFunction& pass) {
        busyInside = cycle.busy();
        // The second call comes on the same cycle before the outer pass has run, and it must leave
        // the outer refresh able to finish.
        inner = cycle.RefreshBtnClick({0, true, ViewMode::Simple, false});   // a timer tick during the pass
        pass({});
    };
    const RefreshResult outer = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_TRUE(outer.done());
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(inner.outcome, RefreshResult::Outcome::NotStarted);
    // Without an interval in the result the caller has nothing to reset its timer with.
    EXPECT_FALSE(inner.timerInterval.has_value());
    EXPECT_FALSE(cycle.busy());
}

TEST_F(RefreshTest, ChecksBeforeTheRefresh)
{
    bool hidden = false;
    const RefreshHooks hooks{[&] { hidden = true; }, {}, {}, {}};
    // Index -1 stands for no store chosen.
    RefreshResult result = refresh({-1, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::NotStarted);
    EXPECT_EQ(chain.messages.said, QStringList{"Необходимо выбрать склад!"});
    EXPECT_FALSE(result.timerInterval.has_value());

    chain.messages.said.clear();
    result = refresh({1, true, ViewMode::Simple, false}, hooks);   // past the only task
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::NotStarted);
    EXPECT_EQ(chain.messages.said, QStringList{"Необходимо выбрать склад!"});

    chain.messages.said.clear();
    // Clearing the name of the only task leaves the table without tasks, and then the refresh
    // declines silently instead of asking for a store.
    tasks.setCell(TaskTable::ColName, 1, QString());   // no tasks
    result = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::NotStarted);
    EXPECT_TRUE(chain.messages.said.isEmpty());
    // Checked once for all three refusals: the grid is not hidden when no refresh starts.
    EXPECT_FALSE(hidden);
}

TEST_F(RefreshTest, PassThatTheRunnerDidNotRunIsAFailure)
{
    RefreshHooks hooks;
    // The runner drops the pass. The cycle has to notice that it never ran, or the empty rows
    // would pass for a successful refresh of an empty store.
    hooks.runPass = [](const PassFunction&) {};
    const RefreshResult result = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(chain.messages.said.size(), 1);
}

TEST_F(RefreshTest, RefreshingTwiceGivesTheSameRows)
{
    const RefreshResult first = refresh();
    const RefreshResult second = refresh();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(GridLines(first.rows), GridLines(second.rows));
}

// Over unchanged tables the session's kept pass gives the rows again without a walk; a
// refresh that keeps none (a command that ends after it) walks each time, to the same rows.
TEST_F(RefreshTest, ARefreshThatKeepsNoPassWalksAgainToTheSameRows)
{
    // Sources and templates written a while ago, as a quiet store's are, so they are
    // copied and converted only once.
    for (const QString& dir : {chain.accountingDir, chain.programDir}) {
        QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
    }
    int walks = 0;
    RefreshHooks hooks;
    // The hook is called only when the tables are walked, so the counter tells a walk from rows
    // taken out of the kept pass.
    hooks.runPass = [&walks](const PassFunction& pass) {
        ++walks;
        pass({});
    };
    RefreshRequest once{0, true, ViewMode::Simple, false};
    once.keepPass = false;
    const RefreshResult first = refresh(once, hooks);
    ASSERT_TRUE(first.done()) << first.message.toStdString();
    const RefreshResult second = refresh(once, hooks);
    EXPECT_EQ(walks, 2);
    EXPECT_EQ(GridLines(second.rows), GridLines(first.rows));
    // The two refreshes before kept nothing, so this one walks as the third and keeps its pass;
    // the next one takes its rows from there and the count stays at 3.
    refresh({0, true, ViewMode::Simple, false}, hooks);
    const RefreshResult kept = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(walks, 3);
    EXPECT_EQ(GridLines(kept.rows), GridLines(first.rows));
}

TEST_F(RefreshTest, TheTimerHookHearsTheIntervalBeforeTheCopy)
{
    // This directory is never created, so the copy fails, and whatever the hooks heard came before
    // it.
    tasks.setCell(TaskTable::ColPath, 1, chain.temp.path() + QStringLiteral("/нет такого/"));
    tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("2"));
    std::vector<int> heard;
    bool hiddenBefore = false;
    RefreshHooks hooks;
    // True only if the grid is hidden while no interval has been heard yet, which fixes the order:
    // hide first, then set the timer.
    hooks.hideGrid = [&] { hiddenBefore = heard.empty(); };
    hooks.setTimerInterval = [&](int milliseconds) { heard.push_back(milliseconds); };
    const RefreshResult result = refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_EQ(result.outcome, RefreshResult::Outcome::Failed);
    // Handed on exactly once, as 120000 milliseconds, although the refresh then fails; the timer
    // can go on ticking and try again.
    EXPECT_EQ(heard, std::vector<int>{2 * 60000});
    EXPECT_TRUE(hiddenBefore);

    // An interval that cannot be read is never handed on.
    heard.clear();
    tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("abc"));
    refresh({0, true, ViewMode::Simple, false}, hooks);
    EXPECT_TRUE(heard.empty());
}

} // namespace
