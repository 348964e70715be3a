#pragma once
// The stock list as the window shows it, for paper and for files: the grid's rows in the
// columns of its view (caption row first, each data row's kind letter in the name column)
// and what a page says about them.

#include "common/ViewMode.h"
#include "stocklist/StockGridModel.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tallomir {

struct StockListDocument {
    QString taskName;
    QString balanceDate;   // "dd.mm.yyyy"
    ViewMode view = ViewMode::Simple;
    QDateTime refreshed;   // when the pass that built the rows ran
    std::vector<StockGridModel::Row> rows;
};

// What a cell of `row` (grid row `gridRow` of a list in `table`'s view) shows: the name
// column of a data row without its kind letter, every other cell as it stands.
QString ShownCellText(const ColumnTable& table, const StockGridModel::Row& row, int gridRow, int column);

// The document's title, as a printer's job and a PDF name it: "<task>: остатки на dd.mm.yyyy".
QString DocumentTitle(const StockListDocument& list);

// "Режим просмотра: простой" and "…: расширенный", as the window's view group says.
QString ViewCaption(ViewMode view);

} // namespace tallomir
