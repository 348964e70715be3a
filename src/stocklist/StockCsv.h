#pragma once
// The stock list as a CSV file that a spreadsheet of a Russian desktop opens as it is:
// UTF-8 with a byte-order mark, ";" between fields, CR LF after every line, a field in
// double quotes (its quotes doubled) where it holds ";", a quote or a line break. The
// caption row comes first, then every row of the list in grid order, each cell as the
// grid shows it: numbers as their three-decimal texts ("410,000"), which such a
// spreadsheet reads as numbers, names without the row's kind letter. A text that a
// spreadsheet would take for a formula (one starting with "=", "+", "-", "@", a tab or a
// carriage return) gets a leading apostrophe; the cells of number columns are numbers,
// not texts, and are written as they are.

#include "common/ViewMode.h"
#include "stocklist/StockGridModel.h"

#include <QByteArray>
#include <vector>

namespace tallomir {

QByteArray StockCsv(const std::vector<StockGridModel::Row>& rows, ViewMode view);

// One field of a line: `text` neutralised when it is a text that would be a formula,
// then quoted where it must be.
QString CsvField(const QString& text, bool isNumber);

} // namespace tallomir
