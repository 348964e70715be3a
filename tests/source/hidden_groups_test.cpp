/*
 * Takes the text list of hidden groups from its reading to the SQL conditions made of it, as
 * tables of cases fed to parameterized tests. ParseHiddenGroups splits the text into items,
 * IsWholeNumber says which parts may stand as numbers, and the three clause functions write the
 * conditions for the stock, group and subgroup tables. The numbers go into the SQL as text, so a
 * part that is not a whole number must end in BadHiddenGroupNumber instead of a condition. Reading
 * itself is lenient and keeps such parts.
 */
#include "source/GroupDirectory.h"
#include "source/HiddenGroups.h"
#include "source/StockQuery.h"

#include "source/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// Writes items so that an empty subgroup stays visible: "7-;" becomes "[7|]", while "7;" becomes
// "[7]".
QString Describe(const std::vector<HiddenGroupItem>& items)
{
    QString out;
    for (const HiddenGroupItem& item : items)
        out += u'[' + item.group + (item.wholeGroup ? QString() : u"|"_s + item.subgroup) + u']';
    return out;
}

struct ReadingCase {
    QString list;
    QString items;   // [G] whole group, [G|S] subgroup
};

// GoogleTest finds this through the type's namespace and prints the list as the parameter;
// otherwise it would print the bytes of the struct.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << '"' << c.list.toStdString() << '"'; }

class ReadingRule : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingRule, SplitsItemsAtSemicolonsAndTheFirstDash)
{
    EXPECT_EQ(Describe(ParseHiddenGroups(GetParam().list)), GetParam().items) << GetParam().list.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lists, ReadingRule,
                         ::testing::Values(ReadingCase{u""_s, u""_s},
                                           ReadingCase{u"3;12-4;12-7;"_s, u"[3][12|4][12|7]"_s},
                                           // text after the last ";" is dropped
                                           ReadingCase{u"12-4"_s, u""_s},
                                           ReadingCase{u"3;12"_s, u"[3]"_s},
                                           // an empty subgroup still makes a subgroup item
                                           ReadingCase{u"7-;"_s, u"[7|]"_s},
                                           // split at the first dash only
                                           ReadingCase{u"5--1;"_s, u"[5|-1]"_s},
                                           ReadingCase{u";;"_s, u"[][]"_s}));

TEST(WholeNumber, DigitsWithAnOptionalLeadingMinus)
{
    // The form alone is checked, so leading zeros pass.
    for (const QString& good : {u"0"_s, u"12"_s, u"-1"_s, u"007"_s})
        EXPECT_TRUE(IsWholeNumber(good)) << good.toStdString();
    // Spaces, a plus sign and a fraction are refused along with pieces of SQL. The Arabic-Indic
    // digit is a digit to QChar::isDigit, so the test must be for 0 to 9 alone.
    for (const QString& bad : {u""_s, u"-"_s, u" 3"_s, u"3 "_s, u"1.5"_s, u"x"_s, u"3) OR (1=1"_s, u"+3"_s,
                               u"1-"_s, u"\u0663"_s /* Arabic-Indic three */})
        EXPECT_FALSE(IsWholeNumber(bad)) << bad.toStdString();
}

// One list with the condition it gives for each of three tables. An empty string means no
// condition at all.
struct ClauseCase {
    QString list;
    QString stock;      // HiddenGroupsClause
    QString groups;     // GroupFilterClause
    QString subgroups;  // SubgroupFilterClause
};

void PrintTo(const ClauseCase& c, std::ostream* os) { *os << '"' << c.list.toStdString() << '"'; }

class Clauses : public ::testing::TestWithParam<ClauseCase> {};

TEST_P(Clauses, GiveTheConditionOfEveryTable)
{
    // A hidden subgroup is "not (NG=12 and NPG=4)", written as NG<>12 OR NPG<>4. Row 12/7 passes
    // by its second half and row 12/4 fails both. The brackets are needed because AND binds
    // tighter than OR.
    const ClauseCase& c = GetParam();
    EXPECT_EQ(HiddenGroupsClause(c.list), c.stock);
    EXPECT_EQ(GroupFilterClause(c.list), c.groups);
    EXPECT_EQ(SubgroupFilterClause(c.list), c.subgroups);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Clauses,
    ::testing::Values(
        ClauseCase{u""_s, u""_s, u""_s, u""_s},
        ClauseCase{u"3;12-4;"_s, u"(alx_ost.NG<>3) AND (alx_ost.NG<>12 OR alx_ost.NPG<>4)"_s, u"(mc_gr.NG<>3)"_s,
                   u"(mc_pgr.NG<>3) AND (mc_pgr.NG<>12 OR mc_pgr.NPG<>4)"_s},
        ClauseCase{u"3;12-4;12-7;"_s,
                   u"(alx_ost.NG<>3) AND (alx_ost.NG<>12 OR alx_ost.NPG<>4) AND (alx_ost.NG<>12 OR alx_ost.NPG<>7)"_s,
                   u"(mc_gr.NG<>3)"_s,
                   u"(mc_pgr.NG<>3) AND (mc_pgr.NG<>12 OR mc_pgr.NPG<>4) AND (mc_pgr.NG<>12 OR mc_pgr.NPG<>7)"_s},
        // only subgroups: the group directory is not filtered at all
        ClauseCase{u"12-4;"_s, u"(alx_ost.NG<>12 OR alx_ost.NPG<>4)"_s, u""_s, u"(mc_pgr.NG<>12 OR mc_pgr.NPG<>4)"_s},
        ClauseCase{u"12-4"_s, u""_s, u""_s, u""_s},
        // whole groups after a subgroup item still join with AND
        ClauseCase{u"12-4;5;6;"_s, u"(alx_ost.NG<>12 OR alx_ost.NPG<>4) AND (alx_ost.NG<>5) AND (alx_ost.NG<>6)"_s,
                   u"(mc_gr.NG<>5) AND (mc_gr.NG<>6)"_s,
                   u"(mc_pgr.NG<>12 OR mc_pgr.NPG<>4) AND (mc_pgr.NG<>5) AND (mc_pgr.NG<>6)"_s}));

// A list that must be refused, and the part of it that the error has to name.
struct BadCase {
    QString list;
    QString badValue;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.list.toStdString() << '"'; }

class BadNumbers : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadNumbers, NeverReachTheText)
{
    const BadCase& c = GetParam();
    // GroupFilterClause is left out, because it checks whole-group items alone and would accept
    // "3;x-1;".
    for (const auto& clause : {HiddenGroupsClause, SubgroupFilterClause}) {
        try {
            clause(c.list);
            ADD_FAILURE() << "accepted " << c.list.toStdString();
        } catch (const BadHiddenGroupNumber& bad) {
            // The value is the raw part, without the rest of its item: in "3;12-4 OR 1=1;" the
            // parts 3 and 12 pass and "4 OR 1=1" is reported.
            EXPECT_EQ(bad.value(), c.badValue);
            EXPECT_TRUE(bad.text().contains(u'"' + c.badValue + u'"')) << bad.text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, BadNumbers,
                         ::testing::Values(BadCase{u"3;x-1;"_s, u"x"_s}, BadCase{u"7-;"_s, u""_s},
                                           BadCase{u"1) OR (1=1;"_s, u"1) OR (1=1"_s},
                                           BadCase{u"3;12-4 OR 1=1;"_s, u"4 OR 1=1"_s}, BadCase{u";"_s, u""_s},
                                           // the first "-" splits, so a group number cannot be negative
                                           BadCase{u"-2;"_s, u""_s}));

TEST(BadNumbers, TheGroupDirectoryChecksOnlyWhatItsConditionUses)
{
    // Subgroup items give no term on mc_gr, so their numbers are not its concern...
    EXPECT_EQ(GroupFilterClause(u"3;12-x;"_s), u"(mc_gr.NG<>3)"_s);
    // ...but the group number of a whole-group item is.
    EXPECT_THROW(GroupFilterClause(u"3 OR 1=1;"_s), BadHiddenGroupNumber);
}

} // namespace
