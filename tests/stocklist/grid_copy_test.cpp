// Selected rows of the stock grid as tab-separated text for the clipboard.

#include "stocklist/support/ColumnRows.h"

#include "stocklist/GridCopy.h"
#include "stocklist/GridRowWriter.h"
#include "stocklist/StockGridModel.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;
const ViewMode Simple = ViewMode::Simple;

// Row 0 holds the captions and rows 1 to 4 a group, two items and a total. The first character of
// each name is its kind letter ("1", "0" and "4" here), which the copied text must not contain.
// Row 3 has a tab inside its name.
void Fill(StockGridModel& grid)
{
    grid.replaceAll({CaptionRow(Simple, PriceList, BalanceCurrent),
                     RowOf(Simple, {{Id::Name, "1Краски"}}),
                     RowOf(Simple, {{Id::ItemNumber, "A001"}, {Id::Name, "0Белила"}, {Id::Unit, "шт"}, {Id::Balance, "9,000"}}),
                     RowOf(Simple, {{Id::ItemNumber, "A002"}, {Id::Name, "0Эмаль\tбелая"}, {Id::Unit, "кг"}, {Id::Balance, "-0,500"}}),
                     RowOf(Simple, {{Id::Name, "4Итого по группе: \"Краски\""}, {Id::Balance, "8,500"}})},
                    Simple);
}

// The line expected at the top of each copy: the captions joined by tabs, with a newline at the
// end.
QString Captions()
{
    const StockGridModel::Row captions = CaptionRow(Simple, PriceList, BalanceCurrent);
    return QStringList(captions.begin(), captions.end()).join(u'\t') + u'\n';
}

TEST(GridCopyTest, CaptionsThenTheRowsTopToBottomWithoutTheKindLetter)
{
    StockGridModel grid;
    Fill(grid);
    // The selection is out of order and names row 2 twice; rows 1, 2 and 4 must come out once
    // each, in grid order.
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {4, 2, 1, 2}),
              Captions() + LineOf(Simple, {{Id::Name, "Краски"}}) + u'\n'
                  + LineOf(Simple, {{Id::ItemNumber, "A001"}, {Id::Name, "Белила"}, {Id::Unit, "шт"}, {Id::Balance, "9,000"}})
                  + u'\n' + LineOf(Simple, {{Id::Name, "Итого по группе: \"Краски\""}, {Id::Balance, "8,500"}}) + u'\n');
}

TEST(GridCopyTest, ATabInsideACellDoesNotAddAField)
{
    StockGridModel grid;
    Fill(grid);
    // The tab in the name turns into a space, so the later cells keep their columns.
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {3}),
              Captions()
                  + LineOf(Simple, {{Id::ItemNumber, "A002"}, {Id::Name, "Эмаль белая"}, {Id::Unit, "кг"}, {Id::Balance, "-0,500"}})
                  + u'\n');
}

TEST(GridCopyTest, RowsOutsideTheGridAreSkipped)
{
    StockGridModel grid;
    Fill(grid);
    // The grid ends at row 4, so -1, 5 and 99 don't exist. Row 0 does, but as the caption row it
    // must not be repeated as data, which leaves the captions alone.
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {0, -1, 5, 99}), Captions());
}

// The kind letter goes from the names, wherever the view keeps them.
TEST(GridCopyTest, TheExtendedViewToo)
{
    StockGridModel grid;
    grid.replaceAll({CaptionRow(ViewMode::Extended, PriceList, BalanceCurrent),
                     RowOf(ViewMode::Extended, {{Id::ItemNumber, "A001"}, {Id::Name, "0Белила"}, {Id::Price, "10,500"}})},
                    ViewMode::Extended);
    // Only the end of the text is compared, so this checks the item's line and its closing newline
    // but not the captions.
    EXPECT_TRUE(RowsAsTabSeparatedText(grid, {1}).endsWith(
        LineOf(ViewMode::Extended, {{Id::ItemNumber, "A001"}, {Id::Name, "Белила"}, {Id::Price, "10,500"}}) + u'\n'));
}

} // namespace
