#pragma once
// The two views of the stock list. Everything that depends on the view (the columns and
// their layout, the zero-row test of the stock query, the saved setting) asks this type;
// the columns of each view are the column table's (stocklist/StockColumns.h).

namespace tallomir {

enum class ViewMode {
    Simple,     // number, name, unit, one quantity
    Extended    // number, name, price, unit, norm, quantity, written out, free balance
};

} // namespace tallomir
