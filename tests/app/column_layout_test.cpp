#include "app/ColumnLayout.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace tallomir;

namespace {

ColumnLayout Filled()
{
    ColumnLayout layout;
    layout.FillLayoutTables();
    return layout;
}

} // namespace

TEST(ColumnLayoutTest, TablesHoldTheFixedValues)
{
    const ColumnLayout layout = Filled();
    EXPECT_EQ(layout.SimpleColumns, (std::array<std::uint8_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(layout.ExtendedColumns, (std::array<std::uint8_t, 6>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(layout.NumberColumnWidth, 45);
    EXPECT_EQ(ColumnCountOf(ViewMode::Simple), 4);
    EXPECT_EQ(ColumnCountOf(ViewMode::Extended), 8);
    // Each view's shares divide the whole free width.
    EXPECT_NEAR(std::accumulate(layout.SimpleColumnShares.begin(), layout.SimpleColumnShares.end(), 0.0), 1.0, 1e-6);
    EXPECT_NEAR(std::accumulate(layout.ExtendedColumnShares.begin(), layout.ExtendedColumnShares.end(), 0.0), 1.0, 1e-6);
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

TEST(ColumnLayoutTest, WidthsOfBothViews)
{
    const ColumnLayout layout = Filled();
    struct Case {
        int gridWidth;
        ViewMode view;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {470, ViewMode::Simple, {45, 279, 60, 60}},                     // F = 400
        {470, ViewMode::Extended, {45, 160, 40, 40, 40, 40, 40, 40}},
        {620, ViewMode::Simple, {45, 384, 82, 82}},                     // F = 550: 384.99.., 82.50..
        {620, ViewMode::Extended, {45, 220, 55, 55, 55, 55, 55, 55}},
        {70, ViewMode::Simple, {45, 0, 0, 0}},                          // nothing left over
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnWidths(layout, c.gridWidth, c.view), c.widths) << c.gridWidth << " / " << ColumnCountOf(c.view);
}

TEST(ColumnLayoutTest, UnfilledTablesGiveNoWidths)
{
    const ColumnLayout layout;
    const std::vector<int> widths = ColumnWidths(layout, 620, ViewMode::Simple);
    // Before start-up filled the tables every share is zero.
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0, 0}));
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
    EXPECT_EQ(ColumnWidths(layout, 600, ViewMode::Simple),
              (std::vector<int>{90, ShareOf(472, 0.7f), ShareOf(472, 0.15f), ShareOf(472, 0.15f)}));
    // A smaller font never shrinks the sizes below those drawn.
    layout.Scale = 0.8;
    layout.NumberTextWidth = 0;
    EXPECT_EQ(layout.NumberColumnPixels(), 45);
}
