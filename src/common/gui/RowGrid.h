#pragma once
// The program's read-only grids of whole rows (tasks, stores, hidden groups): fixed rows
// of the height the windows were drawn for, no row numbers, one row chosen at a time,
// and Tab leaves them.

#include <vector>

class QTableView;

namespace tallomir {

inline constexpr int RowGridHeight = 18;

void SetUpRowGrid(QTableView& grid);

// Keeps each column of `grid` as wide as its caption and its widest text, and never
// narrower than `least` (pixels by column, as the window was drawn): whenever the rows,
// the font or the grid's width change. `fillWidth`: the last column takes what the grid
// has left over. A grid too narrow for its columns scrolls sideways instead of cutting.
void FitColumnsToTexts(QTableView& grid, std::vector<int> least, bool fillWidth = false);

} // namespace tallomir
