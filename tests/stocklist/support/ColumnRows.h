#pragma once
// Grid rows made by column, not by position: a test names the cells it cares about by what
// their columns show, so it holds whatever columns a view has and wherever they stand.

#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace tallomir::testing {

using ColumnCells = std::initializer_list<std::pair<StockColumnId, const char*>>;

// A row of `view` with `cells` in their columns (a column the view lacks is left out) and
// the others empty.
inline StockGridModel::Row RowOf(ViewMode view, ColumnCells cells)
{
    const ColumnTable& table = ColumnTableOf(view);
    StockGridModel::Row row(static_cast<std::size_t>(table.count()));
    for (const auto& [id, text] : cells)
        if (const int column = table.gridColumnOf(id); column >= 0)
            row[static_cast<std::size_t>(column)] = QString::fromUtf8(text);
    return row;
}

// The same row as a line of tab-separated cells.
inline QString LineOf(ViewMode view, ColumnCells cells)
{
    const StockGridModel::Row row = RowOf(view, cells);
    return QStringList(row.begin(), row.end()).join(u'\t');
}

} // namespace tallomir::testing
