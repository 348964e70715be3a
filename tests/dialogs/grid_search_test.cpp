// The search over the stock grid and the jump to a chosen group: what is found, in which
// order, and where the next find begins.

#include "stocklist/support/ColumnRows.h"
#include "stocklist/GridRowWriter.h"
#include "dialogs/GridSearch.h"
#include "stocklist/StockGridModel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;

// Grid rows: 0 captions, 1 group header, 2 subgroup header, 3-5 items, 6 subgroup total,
// 7 group total, 8 a second group with a subgroup named like the first group.
std::vector<StockGridModel::Row> Sample()
{
    return {CaptionRow(ViewMode::Simple, PriceList, BalanceCurrent),
            RowOf(ViewMode::Simple, {{Id::Name, "1Краски"}}),
            RowOf(ViewMode::Simple, {{Id::Name, "2Белые"}}),
            RowOf(ViewMode::Simple, {{Id::ItemNumber, "123456"}, {Id::Name, "0Белила ЦИНКОВЫЕ"}, {Id::Unit, "шт"}, {Id::Balance, "12,000"}}),
            RowOf(ViewMode::Simple, {{Id::ItemNumber, "12345"}, {Id::Name, "0Эмаль белая"}, {Id::Unit, "кг"}, {Id::Balance, "3,500"}}),
            RowOf(ViewMode::Simple, {{Id::ItemNumber, "A77"}, {Id::Name, "0ЁЛКА"}, {Id::Unit, "шт"}, {Id::Balance, "1,000"}}),
            RowOf(ViewMode::Simple, {{Id::Name, "3Итого по подгруппе: \"Белые\""}, {Id::Balance, "16,500"}}),
            RowOf(ViewMode::Simple, {{Id::Name, "4Итого по группе: \"Краски\""}, {Id::Balance, "16,500"}}),
            RowOf(ViewMode::Simple, {{Id::Name, "1Лаки"}}),
            RowOf(ViewMode::Simple, {{Id::Name, "2  Краски "}})};
}

class GridSearchTest : public ::testing::Test {
protected:
    void SetUp() override { grid_.replaceAll(Sample(), ViewMode::Simple); }

    std::vector<int> walk(const QString& text, bool byNumber = false)
    {
        std::vector<int> found;
        search_.restart(1);
        for (int press = 0; press < 20; ++press) {
            const int row = search_.findNext(text, byNumber);
            if (row < 0)
                break;
            found.push_back(row);
        }
        return found;
    }

    StockGridModel grid_;
    GridSearch search_{grid_};
};

TEST_F(GridSearchTest, WalksEveryMatchOnceFromTopToBottomAndThenStops)
{
    const std::vector<int> expected{2, 3, 4, 6};
    EXPECT_EQ(walk(QStringLiteral("бел")), expected);
    // Past the last row: further presses find nothing and move nowhere.
    EXPECT_EQ(search_.findNext(QStringLiteral("бел"), false), -1);
    EXPECT_EQ(search_.startRow(), grid_.rows());
    EXPECT_EQ(search_.findNext(QStringLiteral("бел"), false), -1);
}

TEST_F(GridSearchTest, FindsWhateverTheLetterCase)
{
    struct Case {
        const char* text;
        int row;
    };
    const Case cases[] = {
        {"цинковые", 3},   // capitals in the grid
        {"ЦиНкОв", 3},
        {"ёлка", 5},       // Ё against ё, at the start
        {"ЁЛК", 5},
        {"итого по группе: \"краски\"", 7},
        {"a77", 5},        // Latin letters too
    };
    for (const Case& c : cases) {
        search_.restart(1);
        EXPECT_EQ(search_.findNext(QString::fromUtf8(c.text), false), c.row) << c.text;
    }
}

TEST_F(GridSearchTest, TheRowKindCharacterOfTheNameIsSearchedToo)
{
    // "4" stands in no cell but as the kind of the group total row (and inside numbers).
    const std::vector<int> expected{3, 4, 7};
    EXPECT_EQ(walk(QStringLiteral("4")), expected);
}

TEST_F(GridSearchTest, AnEmptyTextFindsNothingInAllCells)
{
    EXPECT_TRUE(walk(QString()).empty());
}

TEST_F(GridSearchTest, ByNumberTheWholeNumberMustBeEqual)
{
    search_.restart(1);
    EXPECT_EQ(search_.findNext(QStringLiteral("12345"), true), 4);   // not 123456 in row 3
    EXPECT_EQ(search_.findNext(QStringLiteral("12345"), true), -1);
    search_.restart(1);
    EXPECT_EQ(search_.findNext(QStringLiteral("a77"), true), 5);
    // An empty text finds the rows without a number: headers and totals.
    const std::vector<int> expected{1, 2, 6, 7, 8, 9};
    EXPECT_EQ(walk(QString(), true), expected);
}

TEST_F(GridSearchTest, RestartingFindsTheFirstMatchAgainAfterTheEnd)
{
    walk(QStringLiteral("эмаль"));
    EXPECT_EQ(search_.findNext(QStringLiteral("эмаль"), false), -1);
    search_.restart(1);
    EXPECT_EQ(search_.findNext(QStringLiteral("эмаль"), false), 4);
}

TEST_F(GridSearchTest, TheCaptionRowIsNeverFound)
{
    // The search command starts at row 0 until the text is first changed.
    search_.restart(0);
    EXPECT_EQ(search_.findNext(QStringLiteral("наимен"), false), -1);
    search_.restart(0);
    EXPECT_EQ(search_.findNext(QStringLiteral("краски"), false), 1);
}

TEST_F(GridSearchTest, TheGroupJumpFindsTheFirstRowNamedLikeTheChosenNode)
{
    struct Case {
        const char* caption;
        int row;
    };
    const Case cases[] = {
        {"Краски", 1},        // the group header comes before the subgroup of that name
        {"  лаки ", 8},       // the caption trimmed and folded
        {"Белые", 2},
        {"ёлка", 5},          // an item whose text after its kind letter is the same
        {"Итого по группе: \"Краски\"", 7},
        {"Клей", -1},
        {"Бел", -1},          // equality, not containment
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGroupRow(grid_, QString::fromUtf8(c.caption)), c.row) << c.caption;
}

TEST_F(GridSearchTest, TheGroupJumpFindsANameWithBlanksAroundIt)
{
    // Row 9 is "2  Краски ": the kind letter goes first, then the blanks of the name.
    grid_.setCell(1, 1, QStringLiteral("1Другая"));
    EXPECT_EQ(FindGroupRow(grid_, QStringLiteral("  Краски ")), 9);
    EXPECT_EQ(FindGroupRow(grid_, QStringLiteral("Краски")), 9);
}

} // namespace
