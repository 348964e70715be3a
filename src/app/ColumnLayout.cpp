#include "app/ColumnLayout.h"

#include <algorithm>

namespace tallomir {

void ColumnLayout::FillLayoutTables()
{
    // The first entry is the field count; field k of the stock query sits at position k.
    QueryFieldPositions[0] = 18;
    for (std::size_t i = 1; i < QueryFieldPositions.size(); ++i)
        QueryFieldPositions[i] = static_cast<std::uint8_t>(i - 1);
    SimpleColumns = {0, 1, 2, 3};
    ExtendedColumns = {2, 3, 4, 5, 6, 7};
    NumberColumnWidth = 45;
    SimpleColumnShares = {0.7f, 0.15f, 0.15f};
    ExtendedColumnShares = {0.4f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    SimpleColumnCount = tallomir::SimpleColumnCount;
    ExtendedColumnCount = tallomir::ExtendedColumnCount;
}

int FreeWidth(const ColumnLayout& layout, int gridWidth)
{
    return gridWidth - layout.NumberColumnWidth - 25;
}

int ShareOf(int freeWidth, float share)
{
    const long double product = static_cast<long double>(freeWidth) * static_cast<long double>(share);
    return static_cast<int>(product);   // truncation toward zero, negatives included
}

std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, int columnCount)
{
    std::vector<int> widths(static_cast<std::size_t>(std::max(columnCount, 0)), 0);
    if (widths.empty())
        return widths;
    widths[0] = layout.NumberColumnWidth;
    const int free = FreeWidth(layout, gridWidth);
    const bool simple = columnCount == layout.SimpleColumnCount;
    const float* shares = simple ? layout.SimpleColumnShares.data() : layout.ExtendedColumnShares.data();
    const std::size_t shareCount = simple ? layout.SimpleColumnShares.size() : layout.ExtendedColumnShares.size();
    for (std::size_t column = 1; column < widths.size() && column - 1 < shareCount; ++column)
        widths[column] = ShareOf(free, shares[column - 1]);
    return widths;
}

} // namespace tallomir
