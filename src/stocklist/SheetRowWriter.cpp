/*
 * Turns the calls of one pass into cells of a worksheet. The constructor reduces the view's column
 * table to the columns that have a place on the sheet, and the caption, item and total rows all
 * walk that list. Group, subgroup, item and total rows are written at excelRow_, which then moves
 * on by one, so the calls must come in the order the rows are to stand in. The captions have row 1
 * to themselves and leave the counter alone. formatNumberColumns takes its last row from the
 * counter, so it has to follow the last row written.
 */
#include "stocklist/SheetRowWriter.h"

#include "common/TextHelpers.h"
#include "workbook/Worksheet.h"

#include <algorithm>

namespace tallomir {

namespace {

const QString Arial = QStringLiteral("Arial");

} // namespace

SheetRowWriter::SheetRowWriter(Worksheet& sheet, ViewMode view, int priceKind, int balanceKind)
    : sheet_(sheet), table_(ColumnTableOf(view)), lastColumn_(table_.sheetLastColumn())
{
    // The kinds are settled here once: showsFor picks what a price or balance column shows, and
    // the rows later read only that choice.
    const StockKinds kinds{priceKind, balanceKind};
    for (const StockColumn& column : table_.columns)
        if (column.sheetColumn > 0)
            columns_.push_back(SheetColumn{column.sheetColumn, column.sheetWidth, column.numeric, column.showsFor(kinds)});
    // The table is in grid order, which need not be the order of the sheet's columns.
    std::sort(columns_.begin(), columns_.end(),
              [](const SheetColumn& a, const SheetColumn& b) { return a.column < b.column; });
    // The view must have a name column: nameColumn() gives -1 without one, and at() does not check
    // its index.
    nameColumn_ = table_.at(table_.nameColumn()).sheetColumn;
}

bool SheetRowWriter::Shows(StockValue value) const
{
    // Number columns don't count, because WriteItemRow fills them from the item's numbers; asking
    // for a value that only such a column shows gives false, and the pass then skips formatting
    // its text.
    return std::any_of(columns_.begin(), columns_.end(), [value](const SheetColumn& column) {
        return !column.numeric && column.shows.value == value;
    });
}

void SheetRowWriter::setText(std::uint32_t row, int column, const QString& text)
{
    if (!text.isEmpty())
        sheet_.setCellText(row, column, text);
}

void SheetRowWriter::WriteReportHeader()
{
    sheet_.setColumnWidth(table_.sheetGroupColumn, table_.sheetIndentWidth);
    sheet_.setColumnWidth(table_.sheetSubgroupColumn, table_.sheetIndentWidth);
    for (const SheetColumn& column : columns_)
        sheet_.setColumnWidth(column.column, column.width);
    for (const SheetColumn& column : columns_)
        setText(1, column.column, column.shows.sheetCaption);
    CellRange band = sheet_.range(CellRect{1, table_.sheetFirstColumn(), 1, lastColumn_});
    band.setFillColor(SheetDarkBlue);
    band.setHorizontalAlignment(HorizontalAlignment::Center);
    band.setFontName(Arial);
    band.setFontSize(11);
    band.setFontBold(true);
    band.setFontColor(SheetWhite);
}

void SheetRowWriter::bandFrom(std::uint32_t row, int firstColumn)
{
    // Cells left of firstColumn keep their look, so a subgroup's band starts one step in from its
    // group's.
    CellRange band = sheet_.range(CellRect{row, firstColumn, row, lastColumn_});
    band.setFillColor(SheetDarkBlue);
    band.setFontName(Arial);
    band.setFontBold(true);
    band.setFontColor(SheetWhite);
}

void SheetRowWriter::writeHeader(int column, const QString& name)
{
    setText(excelRow_, column, name);
    bandFrom(excelRow_, column);
    ++excelRow_;
}

void SheetRowWriter::WriteGroupHeader(const QString& groupName)
{
    writeHeader(table_.sheetGroupColumn, groupName);
}

void SheetRowWriter::WriteSubgroupHeader(const QString& subgroupName)
{
    writeHeader(table_.sheetSubgroupColumn, subgroupName);
}

void SheetRowWriter::WriteItemRow(bool shaded, const ItemTexts& item)
{
    const std::uint32_t r = excelRow_;
    for (const SheetColumn& column : columns_) {
        const std::optional<double> value = column.numeric ? ValueOf(item, column.shows.value) : std::nullopt;
        if (!value) {
            setText(r, column.column, ItemText(item, column.shows.value));
            continue;
        }
        // The number the grid's text shows, so that a sum over the items is the total and
        // the sheet reads digit for digit as the grid; a value whose text is no number
        // ("inf") goes in as that text.
        if (const std::optional<double> shown = ThreeDecimalValue(*value))
            sheet_.setCellNumber(r, column.column, *shown);
        else
            setText(r, column.column, FormatThreeDecimals(*value));
    }
    // Shading starts at the names, leaving the narrow indent columns plain.
    if (shaded)
        sheet_.range(CellRect{r, nameColumn_, r, lastColumn_}).setFillColor(SheetLightBlue);
    ++excelRow_;
}

void SheetRowWriter::writeTotal(int column, const QString& caption, const RunningSums& sums)
{
    const std::uint32_t r = excelRow_;
    sheet_.setCellText(r, column, caption);
    // Columns whose value TotalOf has no sum for get no number, but still lie under the band.
    for (const SheetColumn& sheetColumn : columns_)
        if (const std::optional<double> total = TotalOf(sums, sheetColumn.shows.value))
            sheet_.setCellNumber(r, sheetColumn.column, *total);
    bandFrom(r, column);
    ++excelRow_;
}

void SheetRowWriter::WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums)
{
    writeTotal(table_.sheetSubgroupColumn, SubgroupTotalCaption(subgroupName), sums);
}

void SheetRowWriter::WriteGroupTotal(const QString& groupName, const RunningSums& sums)
{
    writeTotal(table_.sheetGroupColumn, GroupTotalCaption(groupName), sums);
}

void SheetRowWriter::formatNumberColumns()
{
    const int first = table_.sheetFirstNumericColumn();
    // The counter starts at 2 and points past the last row: after three rows it is 5, and the
    // range ends at row 4.
    if (excelRow_ <= 2 || first == 0)
        return;   // no row below the captions, or no numbers
    sheet_.range(CellRect{2, first, excelRow_ - 1, lastColumn_}).setNumberFormatLocal(QStringLiteral("0,000"));
}

} // namespace tallomir
