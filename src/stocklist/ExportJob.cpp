/*
 * Turns a task's Russian words for price and balance into their kinds by exact match; an empty or
 * unknown word returns `previous`, so the caller's current choice stands.
 */
#include "stocklist/ExportJob.h"

namespace tallomir {

int PriceKindOf(const QString& taskText, int previous)
{
    if (taskText == u"Прейскурантская")
        return PriceList;
    if (taskText == u"Изготовителя")
        return PriceManufacturer;
    if (taskText == u"Средняя")
        return PriceAverage;
    return previous;
}

int BalanceKindOf(const QString& taskText, int previous)
{
    if (taskText == u"Текущее")
        return BalanceCurrent;
    if (taskText == u"Свободное")
        return BalanceFree;
    return previous;
}

} // namespace tallomir
