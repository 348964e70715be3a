#pragma once
// Finding rows of the stock grid: the search dialog's "find next" and the jump to a group
// chosen in the group tree. Texts are matched after FoldCase; cells are compared as they
// are stored, so the name column includes its row-kind character.

#include <QString>

namespace tallomir {

class StockGridModel;

// The search dialog's walk over the grid. startRow() is the grid row the next find begins
// at (row 0 holds the captions, which are never found); a find moves it past the row found,
// or past the last row when nothing more matches, where it stays until restart().
class GridSearch {
public:
    explicit GridSearch(const StockGridModel& grid) : grid_(grid) {}

    void restart(int row) { startRow_ = row; }
    int startRow() const { return startRow_; }

    // All cells: the first row from startRow() in which some cell contains the text (an
    // empty text is contained nowhere). By number: the first row whose nomenclature number
    // equals it. Returns the grid row found, or -1.
    int findNext(const QString& text, bool byNumber);

private:
    const StockGridModel& grid_;
    int startRow_ = 0;
};

// The jump after the group tree: the first grid row from row 1 whose name column, without
// its row-kind character, trimmed and folded, equals the trimmed and folded caption; -1
// when none does.
int FindGroupRow(const StockGridModel& grid, const QString& caption);

} // namespace tallomir
