/*
 * Pins down the exact text BuildStockQuery makes from a task, and the errors it raises for numbers
 * it can't read. Each test sets up a task by row in the fixture's map, TaskOf turns it into a copy
 * with a balance kind, and the resulting SQL is compared with Select, an expected condition and
 * OrderBy. Two parameterized suites cover the balance conditions and the hidden-group lists. The
 * remaining tests cover a store number that differs from the row, rejected numbers, and the bad
 * lists that are let through.
 */
#include "common/Error.h"
#include "common/StoreTask.h"
#include "source/StockQuery.h"

#include "source/QtPrinting.h"

#include <gtest/gtest.h>
#include <map>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// The task of `row` with the balance kind of its word (none for a word the table does not know).
StoreTask TaskOf(std::map<int, StoreTask>& tasks, int row, const QString& balanceKind)
{
    // This is a copy, so the row and balance kind set below don't reach the fixture's map. A row
    // that was never set up yields a default task, because operator[] creates it.
    StoreTask task = tasks[row];
    task.row = row;
    // The match is exact and case-sensitive: "свободное" in lower case matches neither word and
    // becomes nullopt, which one of the form cases relies on.
    task.balanceKind = balanceKind == u"Текущее"_s     ? std::optional<int>(BalanceCurrent)
                       : balanceKind == u"Свободное"_s ? std::optional<int>(BalanceFree)
                                                        : std::nullopt;
    return task;
}

// Compared character by character, so column order and spacing count. This text ends with a space
// and each expected condition starts with one, which puts two spaces before WHERE.
const QString Select =
    u"select alx_ost.NP, alx_ost.NG, alx_ost.NPG, alx_ost.NAME, alx_ost.PRREAL, alx_ost.KOLNORM, alx_ost.KOLVS, "
    u"alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, alx_ost.PRICE_IZG, alx_ost.PRICE, alx_edizm.ED, "
    u"alx_ost.NN_NSPR, alx_edizm.NN, alx_ost.'IN' FROM alx_ost, alx_edizm "_s;
const QString OrderBy = u" ORDER BY alx_ost.NG, alx_ost.NPG, alx_ost.NAME"_s;

class StockQueryText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hidden list is deliberately not empty, so a test that shows hidden groups also
        // proves that the list leaves no trace in the query.
        setTask(3, u"Склад на Заречной"_s, u"3"_s, u"3;12-4;"_s);
    }
    void setTask(int row, const QString& name, const QString& store, const QString& hidden)
    {
        tasks[row].name = name;
        tasks[row].store = store;
        tasks[row].hiddenGroups = hidden;
    }
    std::map<int, StoreTask> tasks;
};

struct FormCase {
    bool simpleView;
    QString balanceKind;
    bool showZero;
    QString where;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FormCase. A failing case is then named by its condition.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.where.toStdString(); }

class WhereForms : public StockQueryText, public ::testing::WithParamInterface<FormCase> {};

TEST_P(WhereForms, GiveTheWholeText)
{
    const FormCase& c = GetParam();
    // Hidden groups are shown here, so the fixture's list "3;12-4;" must add no condition and the
    // filter below must stay empty.
    const StockQuery query = BuildStockQuery(TaskOf(tasks, 3, c.balanceKind), /*showHidden=*/true, (c.simpleView ? ViewMode::Simple : ViewMode::Extended), c.showZero);
    EXPECT_EQ(query.sql, Select + c.where + OrderBy);
    EXPECT_EQ(query.hiddenGroupsFilter, QString());
}

// With zero rows left out, the sum tested against 0 depends on kind and view. A row with KOLVS 3,
// KOLPRIH 0 and KOLRASH 3 gives 3 in the current form and is kept, but 0 in the simple free form
// and is dropped; the extended free form adds KOLSH to that.
INSTANTIATE_TEST_SUITE_P(
    Forms, WhereForms,
    ::testing::Values(
        FormCase{true, u"Текущее"_s, false,
                 u" WHERE (((alx_ost.NP=3)) AND ((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s},
        FormCase{true, u"Свободное"_s, false,
                 u" WHERE (((alx_ost.NP=3)) AND ((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH)<>0) AND "
                 u"(alx_ost.NN_NSPR=alx_edizm.NN))"_s},
        // a task without a balance kind takes the first simple form
        FormCase{true, u"свободное"_s, false,
                 u" WHERE (((alx_ost.NP=3)) AND ((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s},
        FormCase{false, u"Свободное"_s, false,
                 u" WHERE (((alx_ost.NP=3)) AND ((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH+alx_ost.KOLSH)<>0) AND "
                 u"(alx_ost.NN_NSPR=alx_edizm.NN))"_s},
        // showing zero rows wins over both views
        FormCase{true, u"Свободное"_s, true, u" WHERE (((alx_ost.NP=3)) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s},
        FormCase{false, u"Текущее"_s, true, u" WHERE (((alx_ost.NP=3)) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s}));

TEST_F(StockQueryText, TheExportQueryOfStoreFive)
{
    // In row 3 the row and the store number are the same. Here row 2 holds store 5, so NP=5 in the
    // text can only have come from the store number.
    setTask(2, u"Пятый"_s, u"5"_s, u"3;"_s);
    const StockQuery query = BuildStockQuery(TaskOf(tasks, 2, u"Текущее"_s), true, ViewMode::Extended, true);
    EXPECT_TRUE(query.sql.endsWith(u"WHERE (((alx_ost.NP=5)) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s + OrderBy));
    EXPECT_EQ(query.hiddenGroupsFilter, QString());
}

struct HiddenCase {
    QString list;
    bool showHidden;
    QString condition;   // what stands inside "WHERE ((" ... ")"
    QString filter;
};

// The quotes keep an empty list visible in the test output.
void PrintTo(const HiddenCase& c, std::ostream* os) { *os << '"' << c.list.toStdString() << '"'; }

class HiddenGroupsForms : public StockQueryText, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenGroupsForms, JoinTheStoreConditionAndSetTheFilter)
{
    const HiddenCase& c = GetParam();
    setTask(3, u"Склад на Заречной"_s, u"3"_s, c.list);
    // Zero rows are shown, so no balance condition comes between the store condition and the join
    // of the two tables.
    const StockQuery query = BuildStockQuery(TaskOf(tasks, 3, u"Текущее"_s), c.showHidden, ViewMode::Simple, true);
    EXPECT_EQ(query.sql, Select + u" WHERE (("_s + c.condition + u") AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s + OrderBy);
    EXPECT_EQ(query.hiddenGroupsFilter, c.filter);
}

// Items end in ";" and are either a group or a group-subgroup pair. "12-4;" becomes (NG<>12 OR
// NPG<>4), which is false only for group 12 with subgroup 4, so the other subgroups of group 12
// stay in the result.
INSTANTIATE_TEST_SUITE_P(
    Lists, HiddenGroupsForms,
    ::testing::Values(
        HiddenCase{u"3;12-4;"_s, false, u"(alx_ost.NP=3) AND (alx_ost.NG<>3) AND (alx_ost.NG<>12 OR alx_ost.NPG<>4)"_s,
                   u"3;12-4;"_s},
        HiddenCase{u"3;12-4;"_s, true, u"(alx_ost.NP=3)"_s, u""_s},
        HiddenCase{u""_s, false, u"(alx_ost.NP=3)"_s, u""_s},
        // an item without its ";" is dropped, and with it the filter
        HiddenCase{u"12-4"_s, false, u"(alx_ost.NP=3)"_s, u""_s},
        HiddenCase{u"12-4;"_s, false, u"(alx_ost.NP=3) AND (alx_ost.NG<>12 OR alx_ost.NPG<>4)"_s, u"12-4;"_s},
        // the filter is the task's list as it stands, unread tail included
        HiddenCase{u"5;7"_s, false, u"(alx_ost.NP=3) AND (alx_ost.NG<>5)"_s, u"5;7"_s}));

TEST_F(StockQueryText, AStoreNumberThatIsNotAWholeNumberNamesTheTaskAndTheValue)
{
    // A number followed by other text, an empty value and a number with a trailing space must all
    // be refused; the space is not trimmed away.
    for (const QString& store : {u"3) OR (1=1"_s, u""_s, u"3 "_s}) {
        // The hidden list is empty, so the error can only be about the store number.
        setTask(3, u"Склад на Заречной"_s, store, QString());
        try {
            BuildStockQuery(TaskOf(tasks, 3, u"Текущее"_s), false, ViewMode::Simple, false);
            // ADD_FAILURE records the failure without leaving the test, so the remaining values
            // are still tried.
            ADD_FAILURE() << "accepted store " << store.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(u"\"Склад на Заречной\""_s)) << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(u"№ 3"_s)) << error.text().toStdString();
            // The value is expected in quotes, so the empty store has to show up as "" in the
            // message.
            EXPECT_TRUE(error.text().contains(u'"' + store + u'"')) << error.text().toStdString();
        }
    }
}

TEST_F(StockQueryText, AHiddenNumberThatIsNotAWholeNumberNamesTheTaskAndTheValue)
{
    // Each pair holds a list and the part the message must quote. The number runs from the dash to
    // the next ";", so "7-;" reports an empty number and the last list reports "4) OR (1=1" whole.
    // The valid "3;" in front does not stop the later item from being checked.
    for (const auto& [list, bad] : {std::pair{u"3;x-1;"_s, u"x"_s}, std::pair{u"7-;"_s, u""_s},
                                    std::pair{u"3;12-4) OR (1=1;"_s, u"4) OR (1=1"_s}}) {
        setTask(3, u"Склад на Заречной"_s, u"3"_s, list);
        try {
            BuildStockQuery(TaskOf(tasks, 3, u"Текущее"_s), false, ViewMode::Simple, false);
            ADD_FAILURE() << "accepted list " << list.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(u"\"Склад на Заречной\" (№ 3)"_s)) << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(u"номер \""_s + bad + u'"')) << error.text().toStdString();
        }
    }
}

TEST_F(StockQueryText, ABadListDoesNotMatterWhenHiddenGroupsAreShown)
{
    // The item "x-1;" raises an error when hidden groups are left out; with them shown, the list
    // plays no part in the query.
    setTask(3, u"Склад на Заречной"_s, u"3"_s, u"3;x-1;"_s);
    const StockQuery query = BuildStockQuery(TaskOf(tasks, 3, u"Текущее"_s), true, ViewMode::Simple, true);
    EXPECT_EQ(query.sql, Select + u" WHERE (((alx_ost.NP=3)) AND (alx_ost.NN_NSPR=alx_edizm.NN))"_s + OrderBy);
}

TEST_F(StockQueryText, TheTailAfterTheLastSemicolonIsNotChecked)
{
    // Hidden groups are left out here, so the list is read: "3;" is a complete item, while "junk"
    // has no ";" and raises no error, yet it still appears in the filter.
    setTask(3, u"Склад на Заречной"_s, u"3"_s, u"3;junk"_s);
    EXPECT_EQ(BuildStockQuery(TaskOf(tasks, 3, u"Текущее"_s), false, ViewMode::Simple, true).hiddenGroupsFilter, u"3;junk"_s);
}

} // namespace
