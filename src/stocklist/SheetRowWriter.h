#pragma once
// The worksheet side of the row writers: which cells, widths, colours and fonts each row
// of the stock list gets on a sheet, in the worksheet columns of the view's column table.
// Item values go in as the numbers the grid's three-decimal texts show, made from the
// item's numbers without those texts; totals go in as numbers too, so that a user can
// calculate with both.

#include "common/ViewMode.h"
#include "stocklist/RowWriter.h"
#include "stocklist/StockColumns.h"

#include <cstdint>

namespace tallomir {

class Worksheet;

// Colour values as red + 256 * green + 65536 * blue.
inline constexpr int SheetDarkBlue = 10040064;    // caption band, headers and totals
inline constexpr int SheetLightBlue = 16764057;   // shaded items
inline constexpr int SheetWhite = 16777215;       // text on dark blue

class SheetRowWriter {
public:
    // Starts on an empty sheet; its rows are written from row 2 on.
    SheetRowWriter(Worksheet& sheet, ViewMode view, int priceKind, int balanceKind);

    // Whether an item's `value` goes on the sheet as its text: the pass makes the texts of
    // those alone (the numbers are taken from ItemTexts::numbers).
    bool Shows(StockValue value) const;

    void WriteReportHeader();
    void WriteGroupHeader(const QString& groupName);
    void WriteSubgroupHeader(const QString& subgroupName);
    void WriteItemRow(bool shaded, const ItemTexts& item);
    void WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums);
    void WriteGroupTotal(const QString& groupName, const RunningSums& sums);
    // The three-decimal number format from the first number column of row 2 to the last
    // column of the last row written: the number columns of every row, headers and
    // totals included.
    void formatNumberColumns();

    // The row the next writer fills.
    std::uint32_t ExcelRow() const { return excelRow_; }

private:
    // A column of the layout on the sheet, with what it shows in this pass.
    struct SheetColumn {
        int column;
        double width;
        bool numeric;
        ColumnShows shows;
    };

    // Excel's Value = "": the cell stays empty.
    void setText(std::uint32_t row, int column, const QString& text);
    // Dark blue, white bold Arial from `firstColumn` to the last column of `row`.
    void bandFrom(std::uint32_t row, int firstColumn);
    void writeHeader(int column, const QString& name);
    void writeTotal(int column, const QString& caption, const RunningSums& sums);

    Worksheet& sheet_;
    const ColumnTable& table_;
    std::vector<SheetColumn> columns_;   // from left to right
    int nameColumn_ = 0;
    int lastColumn_ = 0;
    std::uint32_t excelRow_ = 2;
};

} // namespace tallomir
