#include "dialogs/GridSearch.h"

#include "common/TextHelpers.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <algorithm>

namespace tallomir {

namespace {

bool RowContains(const StockGridModel& grid, int row, const QString& pattern)
{
    for (int column = 0; column < grid.columns(); ++column)
        if (FoldCase(grid.cell(column, row)).contains(pattern))
            return true;
    return false;
}

} // namespace

int GridSearch::findNext(const QString& text, bool byNumber)
{
    const QString pattern = FoldCase(text);
    const int rows = grid_.rows();
    const int numberColumn = ColumnTableOf(grid_.view()).itemNumberColumn();
    // The caption row is the grid's header, not a row that can become the current one.
    for (int row = std::max(startRow_, 1); row < rows; ++row) {
        const bool found = byNumber ? FoldCase(grid_.cell(numberColumn, row)) == pattern
                                    : !pattern.isEmpty() && RowContains(grid_, row, pattern);
        if (found) {
            startRow_ = row + 1;
            return row;
        }
    }
    startRow_ = std::max(startRow_, rows);
    return -1;
}

int FindGroupRow(const StockGridModel& grid, const QString& caption)
{
    const QString wanted = FoldCase(caption.trimmed());
    const int nameColumn = ColumnTableOf(grid.view()).nameColumn();
    for (int row = 1; row < grid.rows(); ++row) {
        // The kind letter first, then the blanks: a name the directory gives with leading
        // blanks is found as the tree shows it.
        const QString name = grid.cell(nameColumn, row);
        if (FoldCase(name.mid(1).trimmed()) == wanted)
            return row;
    }
    return -1;
}

} // namespace tallomir
