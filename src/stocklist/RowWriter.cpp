#include "stocklist/RowWriter.h"

namespace tallomir {

RunningSums& RunningSums::operator+=(const RunningSums& other)
{
    quantity += other.quantity;
    writtenOut += other.writtenOut;
    freeBalance += other.freeBalance;
    averagePrice += other.averagePrice;
    listPrice += other.listPrice;
    manufacturerPrice += other.manufacturerPrice;
    return *this;
}

QString PriceText(const ItemTexts& item, int priceKind)
{
    switch (priceKind) {
    case PriceList: return item.listPrice;
    case PriceManufacturer: return item.manufacturerPrice;
    case PriceAverage: return item.averagePrice;
    default: return {};
    }
}

QString BalanceText(const ItemTexts& item, int balanceKind)
{
    switch (balanceKind) {
    case BalanceCurrent: return item.quantity;
    case BalanceFree: return item.freeBalance;
    default: return {};
    }
}

double PriceSum(const RunningSums& sums, int priceKind)
{
    switch (priceKind) {
    case PriceList: return sums.listPrice;
    case PriceManufacturer: return sums.manufacturerPrice;
    case PriceAverage: return sums.averagePrice;
    default: return 0;
    }
}

double BalanceSum(const RunningSums& sums, int balanceKind)
{
    switch (balanceKind) {
    case BalanceCurrent: return sums.quantity;
    case BalanceFree: return sums.freeBalance;
    default: return 0;
    }
}

QString SubgroupTotalCaption(const QString& subgroupName)
{
    return QStringLiteral("Итого по подгруппе: \"") + subgroupName + u'"';
}

QString GroupTotalCaption(const QString& groupName)
{
    return QStringLiteral("Итого по группе: \"") + groupName + u'"';
}

} // namespace tallomir
