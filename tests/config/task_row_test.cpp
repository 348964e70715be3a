/*
 * Checks that price and balance words become kinds only on an exact match, and that one table row
 * is gathered into a task with both words decoded.
 */
#include "config/TaskRow.h"
#include "config/TaskTable.h"

#include <gtest/gtest.h>

using namespace tallomir;

TEST(TaskRow, KindsAreReadFromTheirExactWordsOnly)
{
    EXPECT_EQ(PriceKindOf(QStringLiteral("Прейскурантская")).value_or(0), PriceList);
    EXPECT_EQ(PriceKindOf(QStringLiteral("Изготовителя")).value_or(0), PriceManufacturer);
    EXPECT_EQ(PriceKindOf(QStringLiteral("Средняя")).value_or(0), PriceAverage);
    // For a refused word the fallback itself comes back: a trailing blank is enough to refuse this
    // one, and capitals are enough for the balance word below.
    EXPECT_EQ(PriceKindOf(QStringLiteral("Средняя ")).value_or(2), 2);
    EXPECT_EQ(PriceKindOf(QString()).value_or(3), 3);
    EXPECT_EQ(BalanceKindOf(QStringLiteral("Текущее")).value_or(0), BalanceCurrent);
    EXPECT_EQ(BalanceKindOf(QStringLiteral("Свободное")).value_or(0), BalanceFree);
    EXPECT_EQ(BalanceKindOf(QStringLiteral("СВОБОДНОЕ")).value_or(1), 1);
}

TEST(TaskRow, ATaskIsItsRowWithTheKindsDecoded)
{
    TaskTable tasks;
    tasks.setRows(3);
    // A cell's position in the list is its column number; the first is a filler, since the loop
    // starts at column 1.
    const QStringList cells{"", "Склад", "/fin/", "ost.xls", "5", "7", "Средняя", "Нет такого", "3;"};
    for (int column = 1; column < TaskTable::ColumnCount; ++column)
        tasks.setCell(column, 2, cells[column]);
    const StoreTask task = StoreTaskOf(tasks, 2);
    EXPECT_EQ(task.row, 2);
    EXPECT_EQ(task.name, QStringLiteral("Склад"));
    EXPECT_EQ(task.accountingDir, QStringLiteral("/fin/"));
    EXPECT_EQ(task.excelFileName, QStringLiteral("ost.xls"));
    EXPECT_EQ(task.interval, QStringLiteral("5"));
    EXPECT_EQ(task.store, QStringLiteral("7"));
    EXPECT_EQ(task.priceKind, PriceAverage);
    // An unknown word leaves the kind unset, and the rest of the row is still read.
    EXPECT_EQ(task.balanceKind, std::nullopt);
    EXPECT_EQ(task.hiddenGroups, QStringLiteral("3;"));
    EXPECT_EQ(StoreTaskOf(tasks, 5).name, QString());
}
