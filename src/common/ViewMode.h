#pragma once
// The two views of the stock list. Everything that depends on the view (the grid's
// column count, the layout of rows and captions, the zero-row test of the stock query,
// the saved setting) asks this type, never a column count.

namespace tallomir {

enum class ViewMode {
    Simple,     // number, name, unit, one quantity
    Extended    // number, name, price, unit, norm, quantity, written out, free balance
};

constexpr int ColumnCountOf(ViewMode view)
{
    return view == ViewMode::Simple ? 4 : 8;
}

} // namespace tallomir
