#pragma once
// The column layout of the stock grid in its two views, and the share arithmetic that
// turns the grid's width into column widths.

#include "common/ViewMode.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tallomir {

// The main window's layout tables. They are empty until FillLayoutTables() runs once at
// start-up, after all windows exist, and never change afterwards.
struct ColumnLayout {
    std::array<std::uint8_t, 4> SimpleColumns{};
    std::array<std::uint8_t, 6> ExtendedColumns{};
    std::uint8_t NumberColumnWidth = 0;
    std::array<float, 3> SimpleColumnShares{};
    std::array<float, 7> ExtendedColumnShares{};

    // The pixel sizes above were drawn for an 8-point Windows UI font; Scale is the UI
    // font's line height over that font's 13 pixels (1 until the window sets it).
    double Scale = 1.0;
    // Widest text of column 0 as drawn, margins included; the number column never
    // shows less of a nomenclature number than that.
    int NumberTextWidth = 0;

    void FillLayoutTables();

    // Sizes in pixels of the UI font.
    int Scaled(int pixels) const;
    int NumberColumnPixels() const;   // max(NumberColumnWidth scaled, NumberTextWidth)
    int RowHeight() const;            // 18 at the 8-point font, caption row included
};

// What is left for the shared columns: W - NumberColumnWidth - 25 (room for the frame
// and the vertical scroll bar), both in pixels of the UI font.
int FreeWidth(const ColumnLayout& layout, int gridWidth);

// One column's share of the free width. The share is a single-precision value and the
// product is taken in extended precision, then truncated toward zero, so a free width
// of 400 gives 279 for the share 0.7 (stored as 0.699999988...).
int ShareOf(int freeWidth, float share);

// Widths of the columns of `view`: column 0 gets NumberColumnWidth, the others their
// share of the free width in that view.
std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, ViewMode view);

} // namespace tallomir
