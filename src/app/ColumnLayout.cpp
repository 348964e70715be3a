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
    // A Scale below 1 counts as 1, so sizes grow but never shrink: at 1.25 the row height 18 gives
    // 22.5, rounded to 23.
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
    int shared = 0;
    for (const StockColumn& column : table.columns) {
        const std::size_t c = widths.size();
        const int needed = c < layout.ContentWidths.size() ? layout.ContentWidths[c] : 0;
        widths.push_back(column.fixed ? layout.NumberColumnPixels() : std::max(ShareOf(free, column.gridShare), needed));
        if (!column.fixed)
            shared += widths.back();
    }
    // Numbers wider than their shares are made room for by the names first, whose column
    // may cut a long name anyway: down to its caption and the beginning of a name (never
    // below its share for that), then the grid scrolls.
    for (int c = 0; c < table.count() && shared > free; ++c) {
        const StockColumn& column = table.at(c);
        if (column.fixed || column.numeric || column.alignment != CellAlignment::ByRowKind)
            continue;
        const std::size_t at = static_cast<std::size_t>(c);
        const int caption = at < layout.ContentWidths.size() ? layout.ContentWidths[at] : 0;
        const int least = std::max(caption, std::min(ShareOf(free, column.gridShare), layout.NameLeastWidth));
        const int given = std::min(shared - free, std::max(0, widths[at] - least));
        widths[at] -= given;
        shared -= given;
    }
    return widths;
}

} // namespace tallomir
