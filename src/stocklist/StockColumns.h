#pragma once
// The columns of the stock list, one table per view: the only place that knows them.
// For each column its identity, what it shows for the task's price and balance kinds
// (the value and the captions of the grid and of the worksheet), whether it holds
// numbers, how the grid draws it and how wide it is, and where it stands on a worksheet.
// The row writers, the column widths, the grid's drawing, its copy and search, the
// rebuild of one view from another and the command line read it; adding a column to a
// view is a row of its table here.

#include "common/StoreTask.h"
#include "common/ViewMode.h"

#include <QString>
#include <vector>

namespace tallomir {

// A column by what it is, wherever it stands in a view.
enum class StockColumnId {
    ItemNumber,   // the nomenclature number IN; the grid's fixed column
    Name,         // the item's name; headers and totals write their captions here
    Price,        // the price of the task's price kind
    Unit,
    Norm,
    Quantity,     // current quantity
    WrittenOut,
    FreeBalance,
    Balance       // the quantity of the task's balance kind
};

// A value of an item, and of the totals for those that are summed, that a column shows.
enum class StockValue {
    None,   // nothing: a kind the column has no entry for
    ItemNumber,
    Name,
    Unit,
    ListPrice,           // PRREAL
    ManufacturerPrice,   // PRICE_IZG
    AveragePrice,        // PRICE
    Norm,                // KOLNORM; never totalled
    Quantity,            // KOLVS + KOLPRIH - KOLRASH
    WrittenOut,          // KOLSH
    FreeBalance          // current quantity - KOLSH
};

// The kinds a pass lays its columns out for: ExportJob's PriceKind and BalanceKind.
struct StockKinds {
    int price = PriceNone;
    int balance = BalanceNone;
};

// How the grid places a cell's text when it fits.
enum class CellAlignment {
    ByRowKind,   // indented by the row's kind, beside the header icons
    Centred,
    Right
};

// What a column shows for given kinds.
struct ColumnShows {
    StockValue value = StockValue::None;
    QString gridCaption;
    QString sheetCaption;   // "" leaves the worksheet's caption cell empty
};

struct StockColumn {
    // What decides which of `shows` the column shows.
    enum class ShownBy { Nothing, PriceKind, BalanceKind };

    StockColumnId id;
    ShownBy shownBy = ShownBy::Nothing;
    // With ShownBy::Nothing one entry; otherwise one per kind, from PriceList or
    // BalanceCurrent on. A kind without an entry (none, or a code outside) shows nothing.
    std::vector<ColumnShows> shows;
    bool numeric = false;     // three-decimal numbers; the worksheet's number format covers them
    bool fixed = false;       // the grid's fixed column: drawn bold on the button face, framed
    CellAlignment alignment = CellAlignment::Right;
    // The share of the grid's free width; the fixed column has its own width instead
    // (ColumnLayout::NumberColumnWidth).
    float gridShare = 0;
    int sheetColumn = 0;      // 1 = A; 0: not on the worksheet
    double sheetWidth = 0;    // Excel's ColumnWidth

    ColumnShows showsFor(const StockKinds& kinds) const;
};

// The columns of one view, in grid order, and the worksheet's layout around them.
struct ColumnTable {
    ViewMode view;
    std::vector<StockColumn> columns;
    // The worksheet's narrow columns before the names: group rows start in the first,
    // subgroup rows in the second; item rows start at the name column.
    int sheetGroupColumn = 0;
    int sheetSubgroupColumn = 0;
    double sheetIndentWidth = 0;

    int count() const { return static_cast<int>(columns.size()); }
    const StockColumn& at(int gridColumn) const { return columns[static_cast<std::size_t>(gridColumn)]; }
    // The grid column of `id`, -1 when the view has none.
    int gridColumnOf(StockColumnId id) const;
    // The column of the names, whose first character in a data row is the row's kind.
    int nameColumn() const { return gridColumnOf(StockColumnId::Name); }
    int itemNumberColumn() const { return gridColumnOf(StockColumnId::ItemNumber); }
    // The first and the last worksheet column of the layout; the first column holding
    // numbers, where the number format starts.
    int sheetFirstColumn() const;
    int sheetLastColumn() const;
    int sheetFirstNumericColumn() const;
};

const ColumnTable& ColumnTableOf(ViewMode view);

// The grid's column count in `view`.
int ColumnCountOf(ViewMode view);

} // namespace tallomir
