/*
 * Builds the column table of each view and answers questions about it. The tables are made once
 * and then handed out by reference, so the grid and the worksheet code work from the same layout.
 * A column can hold several entries, and showsFor picks one by the price or balance kind. The
 * worksheet bounds are computed from the column entries, so they follow when a column is added or
 * moved.
 */
#include "stocklist/StockColumns.h"

#include <algorithm>

namespace tallomir {

namespace {

using Id = StockColumnId;
using Value = StockValue;
using By = StockColumn::ShownBy;

// Without a sheetCaption the worksheet's caption cell stays empty, while the grid still has its
// caption.
ColumnShows Shows(Value value, const char16_t* gridCaption, const char16_t* sheetCaption = u"")
{
    return ColumnShows{value, QString::fromUtf16(gridCaption), QString::fromUtf16(sheetCaption)};
}

// The three prices of the extended view's price column, by price kind.
std::vector<ColumnShows> ExtendedPrices()
{
    // The position in this list is the price kind minus PriceList, so the order is part of the
    // meaning: swapping two entries would show one price under the choice of another.
    return {Shows(Value::ListPrice, u"Прейск.цена", u"Прейск.цена"),
            Shows(Value::ManufacturerPrice, u"Цена изг.", u"Цена изгот."),
            Shows(Value::AveragePrice, u"Ср.цена", u"Сред. цена")};
}

// Number, name, unit, one quantity; on the worksheet the name in C and the quantity in D.
ColumnTable SimpleTable()
{
    // The order of the entries is the grid's column order: number 0, name 1, unit 2, balance 3.
    // The three shares add up to 1 (0.7 + 0.15 + 0.15), and the fixed number column takes none.
    // Number and unit have no sheetColumn and so stay off the worksheet. The closing values put
    // group rows in column A and subgroup rows in B, both 1.5 wide.
    return ColumnTable{
        ViewMode::Simple,
        {
            {.id = Id::ItemNumber, .shows = {Shows(Value::ItemNumber, u"Номенкл.N")}, .fixed = true},
            {.id = Id::Name,
             .shows = {Shows(Value::Name, u"Наименование", u"Наименование")},
             .alignment = CellAlignment::ByRowKind,
             .gridShare = 0.7f,
             .sheetColumn = 3,
             .sheetWidth = 41},
            {.id = Id::Unit,
             .shows = {Shows(Value::Unit, u"Ед.Изм.")},
             .alignment = CellAlignment::Centred,
             .gridShare = 0.15f},
            {.id = Id::Balance,
             .shownBy = By::BalanceKind,
             .shows = {Shows(Value::Quantity, u"Тек.кол-во", u"Текущее кол-во"),
                       Shows(Value::FreeBalance, u"Свободный остаток", u"Свободный остаток")},
             .numeric = true,
             .gridShare = 0.15f,
             .sheetColumn = 4,
             .sheetWidth = 22},
        },
        1, 2, 1.5};
}

// Number, name, price, unit, norm and the three quantities; on the worksheet C to H,
// without the name's caption.
ColumnTable ExtendedTable()
{
    // The shares again add up to 1: 0.4 for the name and 0.1 for each of the six columns after it.
    // A new column has to take its share from the others to keep that sum. Unit stands between
    // price and norm in the grid but is not on the worksheet, so the sheet columns run on from 4
    // to 5 without a gap.
    return ColumnTable{
        ViewMode::Extended,
        {
            {.id = Id::ItemNumber, .shows = {Shows(Value::ItemNumber, u"Номенкл.N")}, .fixed = true},
            {.id = Id::Name,
             .shows = {Shows(Value::Name, u"Наименование")},
             .alignment = CellAlignment::ByRowKind,
             .gridShare = 0.4f,
             .sheetColumn = 3,
             .sheetWidth = 41},
            {.id = Id::Price,
             .shownBy = By::PriceKind,
             .shows = ExtendedPrices(),
             .numeric = true,
             .gridShare = 0.1f,
             .sheetColumn = 4,
             .sheetWidth = 14},
            {.id = Id::Unit,
             .shows = {Shows(Value::Unit, u"Ед.Изм.")},
             .alignment = CellAlignment::Centred,
             .gridShare = 0.1f},
            {.id = Id::Norm,
             .shows = {Shows(Value::Norm, u"Норма", u"Норма")},
             .numeric = true,
             .gridShare = 0.1f,
             .sheetColumn = 5,
             .sheetWidth = 9},
            {.id = Id::Quantity,
             .shows = {Shows(Value::Quantity, u"Кол-во", u"Кол-во")},
             .numeric = true,
             .gridShare = 0.1f,
             .sheetColumn = 6,
             .sheetWidth = 11},
            {.id = Id::WrittenOut,
             .shows = {Shows(Value::WrittenOut, u"Выписано", u"Выписано")},
             .numeric = true,
             .gridShare = 0.1f,
             .sheetColumn = 7,
             .sheetWidth = 10},
            {.id = Id::FreeBalance,
             .shows = {Shows(Value::FreeBalance, u"Свободный остаток", u"Свобод.ост.")},
             .numeric = true,
             .gridShare = 0.1f,
             .sheetColumn = 8,
             .sheetWidth = 13},
        },
        1, 2, 1.5};
}

} // namespace

// Turns a kind into an index by subtracting the first kind of its sort: a price kind of PriceList
// + 2 gives index 2, the average price in the extended view. An index outside `shows` gives a
// default ColumnShows with StockValue::None and empty captions, so callers need no check of their
// own.
ColumnShows StockColumn::showsFor(const StockKinds& kinds) const
{
    int index = 0;
    switch (shownBy) {
    case ShownBy::Nothing: index = 0; break;
    case ShownBy::PriceKind: index = kinds.price - PriceList; break;
    case ShownBy::BalanceKind: index = kinds.balance - BalanceCurrent; break;
    }
    if (index < 0 || index >= static_cast<int>(shows.size()))
        return {};
    return shows[static_cast<std::size_t>(index)];
}

// Positions differ between views: Unit is column 2 in the simple view and 3 in the extended one.
// nameColumn() goes through here and its result is passed straight to at(), which does not check,
// so every table needs a Name column.
int ColumnTable::gridColumnOf(StockColumnId id) const
{
    for (int column = 0; column < count(); ++column)
        if (at(column).id == id)
            return column;
    return -1;
}

// Looks at the indent columns only, which relies on the tables placing every other worksheet
// column to their right.
int ColumnTable::sheetFirstColumn() const
{
    return std::min(sheetGroupColumn, sheetSubgroupColumn);
}

int ColumnTable::sheetLastColumn() const
{
    int last = std::max(sheetGroupColumn, sheetSubgroupColumn);
    // Grid-only columns carry 0 and so can never raise the maximum. The result is 4 for the simple
    // view and 8 for the extended one.
    for (const StockColumn& column : columns)
        last = std::max(last, column.sheetColumn);
    return last;
}

int ColumnTable::sheetFirstNumericColumn() const
{
    int first = 0;
    // Takes the leftmost numeric column whatever the grid order; 0 means none found yet, and is
    // also the answer when there is none. Both views give 4.
    for (const StockColumn& column : columns)
        if (column.numeric && column.sheetColumn > 0 && (first == 0 || column.sheetColumn < first))
            first = column.sheetColumn;
    return first;
}

const ColumnTable& ColumnTableOf(ViewMode view)
{
    // Both tables are built on the first call and live until the program ends, so callers may keep
    // the reference.
    static const ColumnTable simple = SimpleTable();
    static const ColumnTable extended = ExtendedTable();
    return view == ViewMode::Simple ? simple : extended;
}

int ColumnCountOf(ViewMode view)
{
    return ColumnTableOf(view).count();
}

} // namespace tallomir
