#pragma once
// Rows of the stock grid as tab-separated text for the clipboard: the caption line first,
// then the rows from top to bottom, each cell as the grid shows it (the name without its
// row-kind character), so a few lines go into a letter or a spreadsheet as they look.

#include <QString>
#include <vector>

namespace tallomir {

class StockGridModel;

// `gridRows` are grid rows (1 = the first data row) in any order, as a selection gives
// them; each is written once, and rows outside the grid are skipped.
// Lines end with "\n". Tabs and line breaks inside a cell become blanks, so every row
// stays one line of as many fields as the captions.
QString RowsAsTabSeparatedText(const StockGridModel& grid, std::vector<int> gridRows);

} // namespace tallomir
