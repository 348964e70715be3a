#include "stocklist/SheetRowWriter.h"

#include "common/StoreTask.h"
#include "workbook/Worksheet.h"

namespace tallomir {

namespace {

const QString Arial = QStringLiteral("Arial");

QString SheetPriceCaption(int priceKind)
{
    switch (priceKind) {
    case PriceList: return QStringLiteral("Прейск.цена");
    case PriceManufacturer: return QStringLiteral("Цена изгот.");
    case PriceAverage: return QStringLiteral("Сред. цена");
    default: return {};
    }
}

QString SheetBalanceCaption(int balanceKind)
{
    switch (balanceKind) {
    case BalanceCurrent: return QStringLiteral("Текущее кол-во");
    case BalanceFree: return QStringLiteral("Свободный остаток");
    default: return {};
    }
}

bool IsPriceKind(int kind) { return kind >= PriceList && kind <= PriceAverage; }
bool IsBalanceKind(int kind) { return kind == BalanceCurrent || kind == BalanceFree; }

} // namespace

SheetRowWriter::SheetRowWriter(Worksheet& sheet, ViewMode view, int priceKind, int balanceKind)
    : sheet_(sheet), view_(view), priceKind_(priceKind), balanceKind_(balanceKind)
{
}

void SheetRowWriter::setText(std::uint32_t row, int column, const QString& text)
{
    if (!text.isEmpty())
        sheet_.setCellText(row, column, text);
}

void SheetRowWriter::WriteReportHeader()
{
    sheet_.setColumnWidth(1, 1.5);
    sheet_.setColumnWidth(2, 1.5);
    sheet_.setColumnWidth(3, 41);
    if (view_ == ViewMode::Simple) {
        sheet_.setColumnWidth(4, 22);
        sheet_.setCellText(1, 3, QStringLiteral("Наименование"));
        setText(1, 4, SheetBalanceCaption(balanceKind_));
    } else {
        const double widths[] = {14, 9, 11, 10, 13};
        for (int column = 4; column <= 8; ++column)
            sheet_.setColumnWidth(column, widths[column - 4]);
        setText(1, 4, SheetPriceCaption(priceKind_));
        sheet_.setCellText(1, 5, QStringLiteral("Норма"));
        sheet_.setCellText(1, 6, QStringLiteral("Кол-во"));
        sheet_.setCellText(1, 7, QStringLiteral("Выписано"));
        sheet_.setCellText(1, 8, QStringLiteral("Свобод.ост."));
    }
    CellRange band = sheet_.range(CellRect{1, 1, 1, lastColumn()});
    band.setFillColor(SheetDarkBlue);
    band.setHorizontalAlignment(HorizontalAlignment::Center);
    band.setFontName(Arial);
    band.setFontSize(11);
    band.setFontBold(true);
    band.setFontColor(SheetWhite);
}

void SheetRowWriter::bandFrom(std::uint32_t row, int firstColumn)
{
    CellRange band = sheet_.range(CellRect{row, firstColumn, row, lastColumn()});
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
    writeHeader(1, groupName);
}

void SheetRowWriter::WriteSubgroupHeader(const QString& subgroupName)
{
    writeHeader(2, subgroupName);
}

void SheetRowWriter::WriteItemRow(bool shaded, const ItemTexts& item)
{
    const std::uint32_t r = excelRow_;
    setText(r, 3, item.name);
    if (view_ == ViewMode::Simple) {
        setText(r, 4, BalanceText(item, balanceKind_));
    } else {
        setText(r, 4, PriceText(item, priceKind_));
        setText(r, 5, item.norm);
        setText(r, 6, item.quantity);
        setText(r, 7, item.writtenOut);
        setText(r, 8, item.freeBalance);
    }
    if (shaded)
        sheet_.range(CellRect{r, 3, r, lastColumn()}).setFillColor(SheetLightBlue);
    ++excelRow_;
}

void SheetRowWriter::writeTotal(int column, const QString& caption, const RunningSums& sums)
{
    const std::uint32_t r = excelRow_;
    sheet_.setCellText(r, column, caption);
    if (view_ == ViewMode::Simple) {
        if (IsBalanceKind(balanceKind_))
            sheet_.setCellNumber(r, 4, BalanceSum(sums, balanceKind_));
    } else {
        if (IsPriceKind(priceKind_))
            sheet_.setCellNumber(r, 4, PriceSum(sums, priceKind_));
        sheet_.setCellNumber(r, 6, sums.quantity);
        sheet_.setCellNumber(r, 7, sums.writtenOut);
        sheet_.setCellNumber(r, 8, sums.freeBalance);
    }
    bandFrom(r, column);
    ++excelRow_;
}

void SheetRowWriter::WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums)
{
    writeTotal(2, SubgroupTotalCaption(subgroupName), sums);
}

void SheetRowWriter::WriteGroupTotal(const QString& groupName, const RunningSums& sums)
{
    writeTotal(1, GroupTotalCaption(groupName), sums);
}

void SheetRowWriter::formatNumberColumns()
{
    if (excelRow_ <= 2)
        return;   // no row below the captions
    sheet_.range(CellRect{2, 4, excelRow_ - 1, lastColumn()}).setNumberFormatLocal(QStringLiteral("0,000"));
}

} // namespace tallomir
