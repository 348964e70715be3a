// The grid's rows of one view rebuilt in another view's columns without a query.

#include "stocklist/support/PassChain.h"
#include "support/GridLines.h"

#include "stocklist/GridRowWriter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

std::unique_ptr<StockGridModel> GridOf(std::vector<StockGridModel::Row> rows, ViewMode view)
{
    auto grid = std::make_unique<StockGridModel>();
    grid->replaceAll(std::move(rows), view);
    return grid;
}

// From the extended view with zero rows shown, the simple view is exactly the list a
// refresh of the simple view with zero rows shown gives: the same rows, headers and totals,
// the simple view's captions, its unit column and the quantity of the task's kind.
TEST(RowsInViewTest, TheSimpleViewFromTheExtendedOneIsTheSimpleRefreshsList)
{
    const struct {
        std::optional<int> balanceKind;
        StockKinds kinds;
    } cases[] = {{BalanceCurrent, {PriceList, BalanceCurrent}},
                 {BalanceFree, {PriceList, BalanceFree}},
                 // A word the table does not know, before any pass: no quantity at all.
                 {std::nullopt, {PriceList, BalanceNone}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds.balance);
        PassOptions options;
        options.showZero = true;
        options.balanceKind = c.balanceKind;
        PassChain extendedChain{SampleTree()};
        options.view = ViewMode::Extended;
        const auto extended = GridOf(extendedChain.run(options), ViewMode::Extended);
        PassChain simpleChain{SampleTree()};
        options.view = ViewMode::Simple;
        const QStringList simple = GridLines(simpleChain.run(options));
        EXPECT_EQ(GridLines(RowsInView(*extended, ViewMode::Simple, c.kinds)), simple);
    }
}

// A column the other view has nothing for stays empty; the captions are the view's own.
TEST(RowsInViewTest, WhatTheOtherViewDoesNotShowStaysEmpty)
{
    PassChain chain{SampleTree()};
    const auto simple = GridOf(chain.run({}), ViewMode::Simple);
    const std::vector<StockGridModel::Row> rows = RowsInView(*simple, ViewMode::Extended, {PriceList, BalanceCurrent});
    const ColumnTable& extended = ColumnTableOf(ViewMode::Extended);
    ASSERT_EQ(rows.size(), std::size_t(simple->rows()));
    EXPECT_EQ(rows.front(), CaptionRow(ViewMode::Extended, PriceList, BalanceCurrent));
    for (std::size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), std::size_t(extended.count()));
        // The simple view has neither the norm nor the written-out quantity.
        EXPECT_EQ(rows[row][std::size_t(extended.gridColumnOf(StockColumnId::Norm))], QString());
        EXPECT_EQ(rows[row][std::size_t(extended.gridColumnOf(StockColumnId::WrittenOut))], QString());
        EXPECT_EQ(rows[row][std::size_t(extended.gridColumnOf(StockColumnId::Quantity))],
                  simple->cell(ColumnTableOf(ViewMode::Simple).gridColumnOf(StockColumnId::Balance), int(row)));
    }
}

} // namespace
