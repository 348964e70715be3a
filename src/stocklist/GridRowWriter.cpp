#include "stocklist/GridRowWriter.h"

#include "common/TextHelpers.h"

#include <utility>

namespace tallomir {

namespace {

bool IsPriceKind(int kind) { return kind >= PriceList && kind <= PriceAverage; }
bool IsBalanceKind(int kind) { return kind == BalanceCurrent || kind == BalanceFree; }

QString PriceCaption(int priceKind)
{
    switch (priceKind) {
    case PriceList: return QStringLiteral("Прейск.цена");
    case PriceManufacturer: return QStringLiteral("Цена изг.");
    case PriceAverage: return QStringLiteral("Ср.цена");
    default: return {};
    }
}

QString BalanceCaption(int balanceKind)
{
    switch (balanceKind) {
    case BalanceCurrent: return QStringLiteral("Тек.кол-во");
    case BalanceFree: return QStringLiteral("Свободный остаток");
    default: return {};
    }
}

} // namespace

StockGridModel::Row CaptionRow(ViewMode view, int priceKind, int balanceKind)
{
    PassStart start;
    start.job.View = view;
    start.job.PriceKind = priceKind;
    start.job.BalanceKind = balanceKind;
    GridRowWriter writer;
    writer.begin(start);
    writer.WriteReportHeader();
    return writer.takeRows().front();
}

bool GridRowWriter::begin(const PassStart& start)
{
    view_ = start.job.View;
    priceKind_ = start.job.PriceKind;
    balanceKind_ = start.job.BalanceKind;
    rows_.clear();
    // Captions, items, and room for a few header and total rows without regrowing.
    rows_.reserve(static_cast<std::size_t>(start.recordCount) + start.recordCount / 8 + 8);
    return true;
}

StockGridModel::Row& GridRowWriter::newRow()
{
    return rows_.emplace_back(static_cast<std::size_t>(ColumnCountOf(view_)));
}

void GridRowWriter::WriteReportHeader()
{
    auto& row = newRow();
    row[0] = QStringLiteral("Номенкл.N");
    row[1] = QStringLiteral("Наименование");
    if (view_ == ViewMode::Simple) {
        row[2] = QStringLiteral("Ед.Изм.");
        row[3] = BalanceCaption(balanceKind_);
    } else {
        row[2] = PriceCaption(priceKind_);
        row[3] = QStringLiteral("Ед.Изм.");
        row[4] = QStringLiteral("Норма");
        row[5] = QStringLiteral("Кол-во");
        row[6] = QStringLiteral("Выписано");
        row[7] = QStringLiteral("Свободный остаток");
    }
}

void GridRowWriter::WriteGroupHeader(const QString& groupName)
{
    newRow()[1] = KindText(RowKind::GroupHeader, groupName);
}

void GridRowWriter::WriteSubgroupHeader(const QString& subgroupName)
{
    newRow()[1] = KindText(RowKind::SubgroupHeader, subgroupName);
}

void GridRowWriter::WriteItemRow(bool /*shaded: the grid draws every item alike*/, const ItemTexts& item)
{
    auto& row = newRow();
    row[0] = item.number;
    row[1] = KindText(RowKind::Item, item.name);
    if (view_ == ViewMode::Simple) {
        row[2] = item.unit;
        row[3] = BalanceText(item, balanceKind_);
    } else {
        row[2] = PriceText(item, priceKind_);
        row[3] = item.unit;
        row[4] = item.norm;
        row[5] = item.quantity;
        row[6] = item.writtenOut;
        row[7] = item.freeBalance;
    }
}

void GridRowWriter::writeTotal(RowKind kind, const QString& caption, const RunningSums& sums)
{
    auto& row = newRow();
    row[1] = KindText(kind, caption);
    if (view_ == ViewMode::Simple) {
        if (IsBalanceKind(balanceKind_))
            row[3] = FormatThreeDecimals(BalanceSum(sums, balanceKind_));
    } else {
        if (IsPriceKind(priceKind_))
            row[2] = FormatThreeDecimals(PriceSum(sums, priceKind_));
        row[5] = FormatThreeDecimals(sums.quantity);
        row[6] = FormatThreeDecimals(sums.writtenOut);
        row[7] = FormatThreeDecimals(sums.freeBalance);
    }
}

void GridRowWriter::WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums)
{
    writeTotal(RowKind::SubgroupTotal, QStringLiteral("Итого по подгруппе: \"") + subgroupName + u'"', sums);
}

void GridRowWriter::WriteGroupTotal(const QString& groupName, const RunningSums& sums)
{
    writeTotal(RowKind::GroupTotal, QStringLiteral("Итого по группе: \"") + groupName + u'"', sums);
}

void GridRowWriter::abandon()
{
    rows_.clear();
}

std::vector<StockGridModel::Row> GridRowWriter::takeRows()
{
    return std::exchange(rows_, {});
}

} // namespace tallomir
