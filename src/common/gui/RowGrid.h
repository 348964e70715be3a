#pragma once
// The program's read-only grids of whole rows (tasks, stores, hidden groups): fixed rows
// of the height the windows were drawn for, no row numbers, one row chosen at a time,
// and Tab leaves them.

class QTableView;

namespace tallomir {

inline constexpr int RowGridHeight = 18;

void SetUpRowGrid(QTableView& grid);

} // namespace tallomir
