/*
 * Turns selected grid rows into clipboard text. The caption line is written first, even for an
 * empty selection, and each row then goes through the same line builder, which cleans every cell
 * so that tabs and line ends remain pure separators.
 */
#include "stocklist/GridCopy.h"

#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <algorithm>

namespace tallomir {

namespace {

QString Field(QString text)
{
    for (QChar& character : text)
        if (character == u'\t' || character == u'\n' || character == u'\r')
            character = u' ';
    return text;
}

void AppendLine(QString& out, const StockGridModel& grid, int row)
{
    const int nameColumn = ColumnTableOf(grid.view()).nameColumn();
    for (int column = 0; column < grid.columns(); ++column) {
        if (column > 0)
            out += u'\t';
        // A copy of the cell, so cutting the kind character leaves the grid unchanged.
        QString text = grid.cell(column, row);
        // The first character of a data row's name is its kind, drawn as an icon or an indent.
        if (row > 0 && column == nameColumn)
            text.remove(0, 1);
        out += Field(std::move(text));
    }
    out += u'\n';
}

} // namespace

QString RowsAsTabSeparatedText(const StockGridModel& grid, std::vector<int> gridRows)
{
    QString out;
    AppendLine(out, grid, 0);
    // unique() drops only neighbouring duplicates, so the sort must come first: 5, 2, 5 becomes 2,
    // 5.
    std::sort(gridRows.begin(), gridRows.end());
    gridRows.erase(std::unique(gridRows.begin(), gridRows.end()), gridRows.end());
    for (const int row : gridRows)
        if (row >= 1 && row < grid.rows())
            AppendLine(out, grid, row);
    return out;
}

} // namespace tallomir
