/*
 * Loads small hand-made directories of groups and subgroups through assign() and checks what can
 * be asked of them, with no database involved. The rows feed both the tree of captions and the
 * look-ups between numbers and names, and NamesOf combines the look-ups for one stock row. Numbers
 * are texts compared exactly, which is why NumberText, tested last, has to spell a numeric column
 * in one way. A number or name that is not found gives a placeholder or an empty string, not an
 * error.
 */
#include "source/GroupDirectory.h"

#include "source/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

const QString NoGroup = u"<Группа не определена>"_s;
const QString NoSubgroup = u"<Подгруппа не определена>"_s;

// Groups 1, 2, 5 (gaps in the numbers); group 2 has no subgroups; two subgroups share a
// name within group 5 and two groups share a name, so the first-match rule shows.
class SmallDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last subgroup row names group 7, which is not among the groups, so it must not
        // appear in the tree.
        directory.assign({{u"1"_s, u"Крепеж"_s}, {u"2"_s, u"Хозтовары"_s}, {u"5"_s, u"Сантехника"_s},
                          {u"12"_s, u"Инструмент"_s}, {u"13"_s, u"Инструмент"_s}},
                         {{u"1"_s, u"1"_s, u"Болты"_s},
                          {u"1"_s, u"3"_s, u"Гайки"_s},
                          {u"5"_s, u"1"_s, u"Краны"_s},
                          {u"5"_s, u"2"_s, u"Трубы"_s},
                          {u"5"_s, u"4"_s, u"Трубы"_s},
                          {u"12"_s, u"4"_s, u"Ручной"_s},
                          {u"13"_s, u"9"_s, u"Мерительный"_s},
                          {u"7"_s, u"1"_s, u"Без группы"_s}});
    }
    GroupDirectory directory;
};

TEST_F(SmallDirectory, EachSubgroupStandsUnderTheGroupWhoseNumberItCarries)
{
    const GroupTree& tree = directory.tree();
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].caption, u"Крепеж"_s);
    EXPECT_EQ(tree[0].children, (QStringList{u"Болты"_s, u"Гайки"_s}));
    EXPECT_EQ(tree[1].caption, u"Хозтовары"_s);
    // A group without subgroups still gets one child, the placeholder, and is not left without
    // children.
    EXPECT_EQ(tree[1].children, QStringList{NoSubgroup});
    EXPECT_EQ(tree[2].children, (QStringList{u"Краны"_s, u"Трубы"_s, u"Трубы"_s}));
    EXPECT_EQ(tree[3].children, QStringList{u"Ручной"_s});
    EXPECT_EQ(tree[4].children, QStringList{u"Мерительный"_s});
}

TEST_F(SmallDirectory, LookupsGiveTheFirstMatchOrTheirPlaceholder)
{
    EXPECT_EQ(directory.GroupNameOf(u"5"_s), u"Сантехника"_s);
    EXPECT_EQ(directory.GroupNameOf(u"3"_s), NoGroup);
    EXPECT_EQ(directory.GroupNameOf(u"05"_s), NoGroup);   // texts, compared exactly
    EXPECT_EQ(directory.GroupNameOf(u"7"_s), NoGroup);    // a subgroup row alone makes no group
    EXPECT_EQ(directory.SubgroupNameOf(u"5"_s, u"2"_s), u"Трубы"_s);
    EXPECT_EQ(directory.SubgroupNameOf(u"12"_s, u"9"_s), NoSubgroup);   // 9 belongs to group 13
    EXPECT_EQ(directory.SubgroupNameOf(u"13"_s, u"9"_s), u"Мерительный"_s);
    EXPECT_EQ(directory.SubgroupNameOf(u"2"_s, u"1"_s), NoSubgroup);

    // Groups 12 and 13 carry this name; the one loaded first answers.
    EXPECT_EQ(directory.GroupNumberOf(u"Инструмент"_s), u"12"_s);
    // A placeholder is a caption and not a name, so it leads back to no number.
    EXPECT_EQ(directory.GroupNumberOf(NoSubgroup), QString());
    EXPECT_EQ(directory.GroupNumberOf(u"Мебель"_s), QString());
    // Subgroups 2 and 4 of group 5 are both called this, and 2 comes first. The search stays
    // inside the group, so group 1 finds nothing.
    EXPECT_EQ(directory.SubgroupNumberOf(u"5"_s, u"Трубы"_s), u"2"_s);
    EXPECT_EQ(directory.SubgroupNumberOf(u"1"_s, u"Трубы"_s), QString());
}

TEST_F(SmallDirectory, CalculatedFieldsOfAStockRow)
{
    const StockRowNames names = directory.NamesOf(u"5"_s, u"4"_s, u"шт"_s);
    EXPECT_EQ(names.groupName, u"Сантехника"_s);
    EXPECT_EQ(names.subgroupName, u"Трубы"_s);
    EXPECT_EQ(names.unitName, u"шт"_s);
    // Unknown numbers get both placeholders, while the unit text passes through unchanged, even
    // when empty.
    const StockRowNames unknown = directory.NamesOf(u"99"_s, u"0"_s, QString());
    EXPECT_EQ(unknown.groupName, NoGroup);
    EXPECT_EQ(unknown.subgroupName, NoSubgroup);
    EXPECT_EQ(unknown.unitName, QString());
}

TEST_F(SmallDirectory, ALoadReplacesEverything)
{
    // Old subgroups must go too, although the new load brings none.
    directory.assign({{u"3"_s, u"Обои"_s}}, {});
    EXPECT_EQ(directory.GroupNameOf(u"1"_s), NoGroup);
    EXPECT_EQ(directory.SubgroupNameOf(u"1"_s, u"1"_s), NoSubgroup);
    EXPECT_EQ(directory.GroupNumberOf(u"Крепеж"_s), QString());
    ASSERT_EQ(directory.tree().size(), 1u);
    EXPECT_EQ(directory.tree()[0].children, QStringList{NoSubgroup});

    directory.assign({}, {});
    EXPECT_TRUE(directory.tree().empty());
    EXPECT_EQ(directory.GroupNameOf(u"3"_s), NoGroup);
}

// Covers the column types a number may arrive in: 12 and 12.0 must give the same text.
TEST(NumberText, AWholeFloatingPointNumberReadsLikeASmallInteger)
{
    EXPECT_EQ(NumberText(QVariant(12)), u"12"_s);
    EXPECT_EQ(NumberText(QVariant(12.0)), u"12"_s);
    EXPECT_EQ(NumberText(QVariant(-3.0)), u"-3"_s);
    EXPECT_EQ(NumberText(QVariant(0.0)), u"0"_s);
    // A fraction is kept, so 12.5 cannot be mistaken for group 12.
    EXPECT_EQ(NumberText(QVariant(12.5)), u"12.5"_s);
    EXPECT_EQ(NumberText(QVariant(qint64(40000))), u"40000"_s);
    // An invalid value gives an empty text and not "0", which could be a real number.
    EXPECT_EQ(NumberText(QVariant()), QString());
    EXPECT_EQ(NumberText(QVariant(u"7"_s)), u"7"_s);
}

} // namespace
