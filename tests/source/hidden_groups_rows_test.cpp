// The hidden-groups editor's rows: a task's list read into named rows, rows of tree nodes,
// and the list written back from the rows.

#include "source/GroupDirectory.h"
#include "source/HiddenGroupsRows.h"

#include "source/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// Gives the tests a directory in which names repeat across groups, so a look-up by name alone
// cannot succeed by luck.
class HiddenGroupsRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Groups 12 and 13 share a name and both have a subgroup 4 of one name. "Белые" is
        // subgroup 1 in group 3 but 7 in group 12, so a subgroup must be sought inside its group.
        directory.assign({{u"3"_s, u"Краски"_s}, {u"12"_s, u"Лаки"_s}, {u"13"_s, u"Лаки"_s}},
                         {{u"3"_s, u"1"_s, u"Белые"_s}, {u"12"_s, u"4"_s, u"Цветные"_s},
                          {u"12"_s, u"7"_s, u"Белые"_s}, {u"13"_s, u"4"_s, u"Цветные"_s}});
    }
    GroupDirectory directory;
};

TEST_F(HiddenGroupsRowsTest, AListReadsIntoNamedRowsAndWritesBackTheSame)
{
    const QString list = u"3;12-4;"_s;
    const std::vector<HiddenGroupsRow> rows = HiddenGroupsRowsOf(list, directory);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].group, u"3"_s);
    // An empty subgroup goes with a whole-group item, whose name is then the group's alone.
    EXPECT_EQ(rows[0].subgroup, QString());
    EXPECT_EQ(rows[0].name, u"Краски"_s);
    EXPECT_EQ(rows[1].group, u"12"_s);
    EXPECT_EQ(rows[1].subgroup, u"4"_s);
    EXPECT_EQ(rows[1].name, u"Лаки \\ Цветные"_s);
    EXPECT_EQ(HiddenGroupsListOf(rows), list);
}

TEST_F(HiddenGroupsRowsTest, ListsRoundTripByTheReadingRule)
{
    // The text read in, and the text the rows give when written back.
    struct Case {
        QString list;
        QString written;
    };
    const Case cases[] = {
        {u"3;12"_s, u"3;"_s},                  // an item without its ";" is dropped
        {u""_s, u""_s},
        {u"99;12-9;"_s, u"99;12-9;"_s},        // unknown numbers stay as they are
        {u"7-;"_s, u"7-;"_s},                  // a subgroup item stays one, even without S
        {u"12-4-1;"_s, u"12-4-1;"_s},          // split at the first "-" only
        {u"3;3-1;3;"_s, u"3;3-1;3;"_s},
    };
    // The unknown numbers matter most here: opening and saving the editor must not lose items the
    // directory no longer knows.
    for (const Case& c : cases)
        EXPECT_EQ(HiddenGroupsListOf(HiddenGroupsRowsOf(c.list, directory)), c.written) << c.list.toStdString();
}

TEST_F(HiddenGroupsRowsTest, NumbersTheDirectoryLacksGetThePlaceholderNames)
{
    const std::vector<HiddenGroupsRow> rows = HiddenGroupsRowsOf(u"99;12-9;"_s, directory);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, u"<Группа не определена>"_s);
    // The group part is still named; just the missing subgroup gets the placeholder.
    EXPECT_EQ(rows[1].name, u"Лаки \\ <Подгруппа не определена>"_s);
}

TEST_F(HiddenGroupsRowsTest, TreeNodesGiveTheirNumbersByTheFirstMatchingName)
{
    // nullopt stands for the group's own node. Of the two groups with this name the first, 12, is
    // taken.
    const HiddenGroupsRow group = HiddenGroupsRowOfNode(directory, u"Лаки"_s, std::nullopt);
    EXPECT_EQ(group.group, u"12"_s);
    // This flag, and not an empty subgroup, marks a whole group. It is what keeps "7-;" apart from
    // "7;" when the list is written.
    EXPECT_TRUE(group.wholeGroup);
    EXPECT_EQ(group.name, u"Лаки"_s);
    const HiddenGroupsRow subgroup = HiddenGroupsRowOfNode(directory, u"Лаки"_s, u"Белые"_s);
    EXPECT_EQ(subgroup.group, u"12"_s);
    EXPECT_EQ(subgroup.subgroup, u"7"_s);
    EXPECT_FALSE(subgroup.wholeGroup);
    EXPECT_EQ(subgroup.name, u"Лаки \\ Белые"_s);
    // A group and its own subgroup may stand in one list; neither is merged into the other.
    EXPECT_EQ(HiddenGroupsListOf({group, subgroup}), u"12;12-7;"_s);
}

TEST_F(HiddenGroupsRowsTest, AListedSubgroupIsHeldButItsWholeGroupIsNot)
{
    // An item is matched by group, subgroup and the whole-group flag, so 12-4 does not cover 12,
    // nor subgroup 1 of group 3.
    const std::vector<HiddenGroupsRow> rows = HiddenGroupsRowsOf(u"12-4;"_s, directory);
    EXPECT_TRUE(HoldsHiddenGroupsItem(rows, HiddenGroupsRowOfNode(directory, u"Лаки"_s, u"Цветные"_s)));
    EXPECT_FALSE(HoldsHiddenGroupsItem(rows, HiddenGroupsRowOfNode(directory, u"Лаки"_s, std::nullopt)));
    EXPECT_FALSE(HoldsHiddenGroupsItem(rows, HiddenGroupsRowOfNode(directory, u"Краски"_s, u"Белые"_s)));
}

} // namespace
