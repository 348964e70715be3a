/*
 * Copies one table row into a StoreTask, turning the two kind words into codes by exact
 * comparison, so a different case or an extra blank gives nullopt. The result is a copy: later
 * edits of the row do not reach it. Rows outside the table need no check here, since cell()
 * returns empty text for them, which also gives nullopt kinds.
 */
#include "config/TaskRow.h"

#include "config/TaskTable.h"

namespace tallomir {

std::optional<int> PriceKindOf(const QString& word)
{
    if (word == u"Прейскурантская")
        return PriceList;
    if (word == u"Изготовителя")
        return PriceManufacturer;
    if (word == u"Средняя")
        return PriceAverage;
    return std::nullopt;
}

std::optional<int> BalanceKindOf(const QString& word)
{
    if (word == u"Текущее")
        return BalanceCurrent;
    if (word == u"Свободное")
        return BalanceFree;
    return std::nullopt;
}

StoreTask StoreTaskOf(const TaskTable& tasks, int row)
{
    StoreTask task;
    task.row = row;
    task.name = tasks.cell(TaskTable::ColName, row);
    task.accountingDir = tasks.cell(TaskTable::ColPath, row);
    task.excelFileName = tasks.cell(TaskTable::ColExcelFileName, row);
    task.interval = tasks.cell(TaskTable::ColInterval, row);
    task.store = tasks.cell(TaskTable::ColStore, row);
    task.priceKind = PriceKindOf(tasks.cell(TaskTable::ColPriceKind, row));
    task.balanceKind = BalanceKindOf(tasks.cell(TaskTable::ColBalanceKind, row));
    task.hiddenGroups = tasks.cell(TaskTable::ColHiddenGroups, row);
    return task;
}

} // namespace tallomir
