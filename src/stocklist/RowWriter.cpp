/*
 * Lets a writer fill a column knowing only the StockValue it shows: the value selects an item's
 * text, its number or its running sum. The switches name every value and have no default, so
 * compilers that check enum switches can point out a newly added one; the return after each covers
 * a number outside the enum.
 */
#include "stocklist/RowWriter.h"

namespace tallomir {

// Prices are added without regard to quantity: averages of 10 and 15 give 25. A new sum needs a
// line here and a case in TotalOf.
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

// Text the pass did not make, because no target shows it, comes back empty here too.
QString ItemText(const ItemTexts& item, StockValue value)
{
    switch (value) {
    case StockValue::None: return {};
    case StockValue::ItemNumber: return item.number;
    case StockValue::Name: return item.name;
    case StockValue::Unit: return item.unit;
    case StockValue::ListPrice: return item.listPrice;
    case StockValue::ManufacturerPrice: return item.manufacturerPrice;
    case StockValue::AveragePrice: return item.averagePrice;
    case StockValue::Norm: return item.norm;
    case StockValue::Quantity: return item.quantity;
    case StockValue::WrittenOut: return item.writtenOut;
    case StockValue::FreeBalance: return item.freeBalance;
    }
    return {};
}

// No value differs from 0, which is a real number and is returned as such.
std::optional<double> ValueOf(const ItemTexts& item, StockValue value)
{
    const ItemNumbers& n = item.numbers;
    switch (value) {
    case StockValue::ListPrice: return n.listPrice;
    case StockValue::ManufacturerPrice: return n.manufacturerPrice;
    case StockValue::AveragePrice: return n.averagePrice;
    case StockValue::Norm: return n.norm;
    case StockValue::Quantity: return n.quantity;
    case StockValue::WrittenOut: return n.writtenOut;
    case StockValue::FreeBalance: return n.freeBalance;
    case StockValue::None:
    case StockValue::ItemNumber:
    case StockValue::Name:
    case StockValue::Unit: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> TotalOf(const RunningSums& sums, StockValue value)
{
    switch (value) {
    case StockValue::ListPrice: return sums.listPrice;
    case StockValue::ManufacturerPrice: return sums.manufacturerPrice;
    case StockValue::AveragePrice: return sums.averagePrice;
    case StockValue::Quantity: return sums.quantity;
    case StockValue::WrittenOut: return sums.writtenOut;
    case StockValue::FreeBalance: return sums.freeBalance;
    case StockValue::None:
    case StockValue::ItemNumber:
    case StockValue::Name:
    case StockValue::Unit:
    // The norm has a number for an item but no field in RunningSums, so it stands with the texts
    // here.
    case StockValue::Norm: return std::nullopt;
    }
    return std::nullopt;
}

// The name goes between the quotes unchanged; quotes inside it are not doubled.
QString SubgroupTotalCaption(const QString& subgroupName)
{
    return QStringLiteral("Итого по подгруппе: \"") + subgroupName + u'"';
}

QString GroupTotalCaption(const QString& groupName)
{
    return QStringLiteral("Итого по группе: \"") + groupName + u'"';
}

} // namespace tallomir
