#include "app/ColumnLayout.h"

#include <algorithm>
#include <cmath>

namespace tallomir {

void ColumnLayout::FillLayoutTables()
{
    SimpleColumns = {0, 1, 2, 3};
    ExtendedColumns = {2, 3, 4, 5, 6, 7};
    NumberColumnWidth = 45;
    SimpleColumnShares = {0.7f, 0.15f, 0.15f};
    ExtendedColumnShares = {0.4f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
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
    std::vector<int> widths(static_cast<std::size_t>(ColumnCountOf(view)), 0);
    widths[0] = layout.NumberColumnWidth == 0 ? 0 : layout.NumberColumnPixels();
    const int free = FreeWidth(layout, gridWidth);
    const bool simple = view == ViewMode::Simple;
    const float* shares = simple ? layout.SimpleColumnShares.data() : layout.ExtendedColumnShares.data();
    const std::size_t shareCount = simple ? layout.SimpleColumnShares.size() : layout.ExtendedColumnShares.size();
    for (std::size_t column = 1; column < widths.size() && column - 1 < shareCount; ++column)
        widths[column] = ShareOf(free, shares[column - 1]);
    return widths;
}

} // namespace tallomir
