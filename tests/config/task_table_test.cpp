/*
 * Exercises the task table both as plain storage and as a Qt item model: setCell and setRows
 * change it, cell and data read it back, and lambdas record the signals raised on the way. Tasks
 * start at row 1, and two rows remain even when fewer are asked for.
 */
#include "config/TaskTable.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tallomir;

TEST(TaskTable, StartsWithTwoEmptyRowsAndNoTasks)
{
    TaskTable table;
    EXPECT_EQ(table.rows(), 2);
    // One less than the number of rows, whether or not anything is filled in, so a count of 1 does
    // not mean that there is a task; holdsTasks answers that.
    EXPECT_EQ(table.taskCount(), 1);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 9);
    EXPECT_FALSE(table.holdsTasks());
    EXPECT_EQ(table.cell(TaskTable::ColName, 1), QString());
}

TEST(TaskTable, HoldsTasksExactlyWhenRowOneHasAName)
{
    TaskTable table;
    table.setCell(TaskTable::ColPath, 1, QStringLiteral("/db/"));
    table.setRows(3);
    table.setCell(TaskTable::ColName, 2, QStringLiteral("Второй"));
    EXPECT_FALSE(table.holdsTasks());
    table.setCell(TaskTable::ColName, 1, QStringLiteral("Первый"));
    EXPECT_TRUE(table.holdsTasks());
}

TEST(TaskTable, CellsOutsideTheTableReadEmptyAndIgnoreWrites)
{
    TaskTable table;
    // Columns run from 0 to 8 and rows from 0 to 1 here, so these writes miss by one: past the
    // last column, past the last row and before the first column. The second must not make the
    // table grow.
    table.setCell(9, 1, QStringLiteral("x"));
    table.setCell(1, 2, QStringLiteral("x"));
    table.setCell(-1, 0, QStringLiteral("x"));
    EXPECT_EQ(table.rows(), 2);
    EXPECT_EQ(table.cell(9, 1), QString());
    EXPECT_EQ(table.cell(1, 2), QString());
    EXPECT_EQ(table.cell(-1, 0), QString());
}

TEST(TaskTable, ModelShowsCellsAndReportsChanges)
{
    TaskTable table;
    std::vector<QModelIndex> changed;
    QObject::connect(&table, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         EXPECT_EQ(first, last);
                         changed.push_back(first);
                     });
    table.setCell(TaskTable::ColStore, 1, QStringLiteral("7"));
    table.setCell(TaskTable::ColStore, 1, QStringLiteral("7")); // unchanged: no signal
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].row(), 1);
    EXPECT_EQ(changed[0].column(), TaskTable::ColStore);
    EXPECT_EQ(table.data(table.index(1, TaskTable::ColStore)).toString(), QStringLiteral("7"));
    EXPECT_EQ(table.data(table.index(1, TaskTable::ColStore), Qt::EditRole).toString(), QStringLiteral("7"));
    EXPECT_FALSE(table.data(table.index(1, TaskTable::ColStore), Qt::DecorationRole).isValid());
    // A cell has no children: in a flat model, a valid parent must give no rows, or views would
    // see a tree.
    EXPECT_EQ(table.rowCount(table.index(0, 0)), 0);
}

TEST(TaskTable, SetRowsInsertsEmptyRowsRemovesFromTheEndAndKeepsTwo)
{
    TaskTable table;
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<int, int>> removed;
    QObject::connect(&table, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    QObject::connect(&table, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    table.setCell(TaskTable::ColName, 1, QStringLiteral("A"));
    table.setRows(5);
    EXPECT_EQ(table.rows(), 5);
    EXPECT_EQ(table.cell(TaskTable::ColName, 4), QString());
    table.setCell(TaskTable::ColName, 4, QStringLiteral("D"));
    table.setRows(3);
    // Taken as 2, so row 2 goes; the next call then finds nothing to change and raises no signal.
    table.setRows(0);
    table.setRows(2);
    EXPECT_EQ(table.rows(), 2);
    EXPECT_EQ(table.cell(TaskTable::ColName, 1), QStringLiteral("A"));
    table.setRows(3);
    EXPECT_EQ(table.cell(TaskTable::ColName, 2), QString()); // a removed row comes back empty
    // Going from 2 to 5 rows inserts 2 to 4, and from 2 to 3 inserts row 2. Going from 5 to 3
    // removes 3 to 4, and from 3 to 2 removes row 2.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{2, 4}, {2, 2}}));
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{3, 4}, {2, 2}}));
}
