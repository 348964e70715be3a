#include "app/ColumnLayout.h"

#include "stocklist/StockColumns.h"

#include <algorithm>
#include <cmath>

namespace tallomir {

void ColumnLayout::FillLayoutTables()
{
    NumberColumnWidth = 45;
}

namespace {
constexpr int GridRowHeight = 18;
constexpr int FrameAndScrollBar = 25;
} // namespace

int ColumnLayout::Scaled(int pixels) const
{
    return static_cast<int>(std::lround(pixels * std::max(Scale, 1.0)));
}

int ColumnLayout::NumberColumnPixels() const
{
    return std::max(Scaled(NumberColumnWidth), NumberTextWidth);
}

int ColumnLayout::RowHeight() const
{
    return Scaled(GridRowHeight);
}

int FreeWidth(const ColumnLayout& layout, int gridWidth)
{
    return gridWidth - layout.NumberColumnPixels() - layout.Scaled(FrameAndScrollBar);
}

int ShareOf(int freeWidth, float share)
{
    const long double product = static_cast<long double>(freeWidth) * static_cast<long double>(share);
    return static_cast<int>(product);   // truncation toward zero, negatives included
}

std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, ViewMode view)
{
    return ColumnWidths(layout, gridWidth, ColumnTableOf(view));
}

std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, const ColumnTable& table)
{
    if (layout.NumberColumnWidth == 0)
        return std::vector<int>(static_cast<std::size_t>(table.count()), 0);
    std::vector<int> widths;
    const int free = FreeWidth(layout, gridWidth);
    for (const StockColumn& column : table.columns) {
        const std::size_t c = widths.size();
        const int needed = c < layout.ContentWidths.size() ? layout.ContentWidths[c] : 0;
        widths.push_back(column.fixed ? layout.NumberColumnPixels() : std::max(ShareOf(free, column.gridShare), needed));
    }
    return widths;
}

} // namespace tallomir
