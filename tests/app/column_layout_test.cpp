#include "app/ColumnLayout.h"
#include "stocklist/StockColumns.h"

#include <gtest/gtest.h>

using namespace tallomir;

namespace {

ColumnLayout Filled()
{
    ColumnLayout layout;
    layout.FillLayoutTables();
    return layout;
}

// A fixed column and three shared ones, as the simple view has them.
ColumnTable FourColumns()
{
    ColumnTable table{ViewMode::Simple, {}, 1, 2, 1.5};
    table.columns.push_back({.id = StockColumnId::ItemNumber, .shows = {}, .fixed = true});
    for (const float share : {0.7f, 0.15f, 0.15f})
        table.columns.push_back({.id = StockColumnId::Name, .shows = {}, .gridShare = share});
    return table;
}

} // namespace

TEST(ColumnLayoutTest, TheFixedColumnIs45PixelsWide)
{
    EXPECT_EQ(Filled().NumberColumnWidth, 45);
}

TEST(ColumnLayoutTest, SinglePrecisionSharesTruncate)
{
    // 0.7f is 0.699999988..., so 400 * 0.7f lies just under 280.
    EXPECT_EQ(ShareOf(400, 0.7f), 279);
    EXPECT_EQ(ShareOf(400, 0.15f), 60);   // 0.150000006... just over 60
    EXPECT_EQ(ShareOf(100, 0.4f), 40);
    EXPECT_EQ(ShareOf(10, 0.1f), 1);
    EXPECT_EQ(ShareOf(-30, 0.7f), -20);   // toward zero, not down
    EXPECT_EQ(ShareOf(0, 0.7f), 0);
}

TEST(ColumnLayoutTest, TheFixedColumnKeepsItsWidthAndTheOthersShareTheRest)
{
    const ColumnLayout layout = Filled();
    const ColumnTable table = FourColumns();
    struct Case {
        int gridWidth;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {470, {45, 279, 60, 60}},   // F = 400
        {620, {45, 384, 82, 82}},   // F = 550: 384.99.., 82.50..
        {70, {45, 0, 0, 0}},        // nothing left over
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnWidths(layout, c.gridWidth, table), c.widths) << c.gridWidth;
}

TEST(ColumnLayoutTest, EachViewIsLaidOutByItsColumnTable)
{
    const ColumnLayout layout = Filled();
    for (const ViewMode view : {ViewMode::Simple, ViewMode::Extended}) {
        const ColumnTable& table = ColumnTableOf(view);
        const std::vector<int> widths = ColumnWidths(layout, 900, view);
        ASSERT_EQ(widths.size(), std::size_t(table.count()));
        for (int column = 0; column < table.count(); ++column)
            EXPECT_EQ(widths[std::size_t(column)],
                      table.at(column).fixed ? 45 : ShareOf(FreeWidth(layout, 900), table.at(column).gridShare));
    }
}

// A column whose widest text needs more than its share gets that much; the shares are
// the least a number column gets, and the columns may then be wider than the grid together.
TEST(ColumnLayoutTest, AColumnIsNeverNarrowerThanItsTexts)
{
    ColumnLayout layout = Filled();
    layout.ContentWidths = {0, 120, 95, 10};
    EXPECT_EQ(ColumnWidths(layout, 470, FourColumns()), (std::vector<int>{45, 279, 95, 60}));   // F = 400
    EXPECT_EQ(ColumnWidths(layout, 170, FourColumns()), (std::vector<int>{45, 120, 95, 15}));   // F = 100
    // Widths of another view's columns than those laid out: the missing ones take their shares.
    layout.ContentWidths = {0, 300};
    EXPECT_EQ(ColumnWidths(layout, 470, FourColumns()), (std::vector<int>{45, 300, 60, 60}));
}

// Numbers wider than their shares take their room from the names, down to the names'
// caption and the beginning of a name (their share, when that is less); past that the
// grid scrolls.
TEST(ColumnLayoutTest, TheNamesMakeRoomForTheNumbersFirst)
{
    ColumnLayout layout = Filled();
    layout.NameLeastWidth = 120;
    ColumnTable table = FourColumns();
    table.columns[1].alignment = CellAlignment::ByRowKind;
    table.columns[2].numeric = table.columns[3].numeric = true;
    layout.ContentWidths = {0, 100, 95, 10};
    EXPECT_EQ(ColumnWidths(layout, 470, table), (std::vector<int>{45, 245, 95, 60}));   // F = 400: 34 over
    layout.ContentWidths = {0, 100, 200, 200};
    EXPECT_EQ(ColumnWidths(layout, 470, table), (std::vector<int>{45, 120, 200, 200}));  // the beginning of a name
    layout.ContentWidths = {0, 150, 200, 200};
    EXPECT_EQ(ColumnWidths(layout, 470, table), (std::vector<int>{45, 150, 200, 200}));  // the caption
    // A share below the beginning of a name stays whole.
    layout.NameLeastWidth = 300;
    EXPECT_EQ(ColumnWidths(layout, 470, table), (std::vector<int>{45, 279, 200, 200}));
    // Room enough: every column its share.
    layout.ContentWidths = {0, 100, 50, 50};
    EXPECT_EQ(ColumnWidths(layout, 470, table), (std::vector<int>{45, 279, 60, 60}));
}

TEST(ColumnLayoutTest, UnfilledTablesGiveNoWidths)
{
    const ColumnLayout layout;
    // Before start-up filled the tables every column is empty.
    EXPECT_EQ(ColumnWidths(layout, 620, FourColumns()), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ColumnWidths(layout, 620, ViewMode::Extended), std::vector<int>(std::size_t(ColumnCountOf(ViewMode::Extended)), 0));
}

TEST(ColumnLayoutTest, PixelSizesFollowTheUiFont)
{
    ColumnLayout layout = Filled();
    EXPECT_EQ(layout.NumberColumnPixels(), 45);
    EXPECT_EQ(layout.RowHeight(), 18);
    layout.Scale = 1.5;   // a UI font half as tall again as the 8-point one
    EXPECT_EQ(layout.NumberColumnPixels(), 68);
    EXPECT_EQ(layout.RowHeight(), 27);
    EXPECT_EQ(FreeWidth(layout, 600), 600 - 68 - 38);
    // The widest number shown wins over the scaled width, and the others share what is left.
    layout.NumberTextWidth = 90;
    EXPECT_EQ(ColumnWidths(layout, 600, FourColumns()),
              (std::vector<int>{90, ShareOf(472, 0.7f), ShareOf(472, 0.15f), ShareOf(472, 0.15f)}));
    // A smaller font never shrinks the sizes below those drawn.
    layout.Scale = 0.8;
    layout.NumberTextWidth = 0;
    EXPECT_EQ(layout.NumberColumnPixels(), 45);
}
