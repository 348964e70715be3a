#pragma once
// The widths of the stock grid's columns: the fixed column's own width, and the share
// arithmetic that divides the rest of the grid's width by the shares of the column table
// (stocklist/StockColumns.h).

#include "common/ViewMode.h"

#include <cstdint>
#include <vector>

namespace tallomir {

struct ColumnTable;

// The main window's layout. NumberColumnWidth is 0 until FillLayoutTables() runs once at
// start-up, after all windows exist; the columns and their shares are the column table's.
struct ColumnLayout {
    std::uint8_t NumberColumnWidth = 0;

    // The pixel sizes above were drawn for an 8-point Windows UI font; Scale is the UI
    // font's line height over that font's 13 pixels (1 until the window sets it).
    double Scale = 1.0;
    // Widest nomenclature number (or the column's caption) as drawn, margins included;
    // the fixed column never shows less of a nomenclature number than that.
    int NumberTextWidth = 0;
    // What each column of the grid's view needs to show its widest number and its caption
    // whole at the grid's font, margins included (by grid column; empty before a grid
    // is measured). A column is never narrower: a grid too narrow for its columns
    // scrolls instead of cutting a number.
    std::vector<int> ContentWidths;
    // The least the name column keeps of its share when it makes room for numbers (the
    // beginning of a name; 0 before a grid is measured).
    int NameLeastWidth = 0;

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

// Widths of the columns of `view`: the fixed column gets NumberColumnWidth (or the widest
// number), the others their share of the free width in that view, or what they need to
// show their texts whole (ContentWidths) when that is more. When those are more than the
// free width, the name column gives up what it has above its caption and NameLeastWidth
// (or its share, when that is less); beyond that the columns are wider than the grid,
// which scrolls.
std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, ViewMode view);
// The same for the columns of `table`.
std::vector<int> ColumnWidths(const ColumnLayout& layout, int gridWidth, const ColumnTable& table);

} // namespace tallomir
