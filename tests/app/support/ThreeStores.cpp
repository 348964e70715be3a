/*
 * Extends the sample tree with one item for each of two more stores, writes a task for each store,
 * and builds the main window over them. The configuration is saved before the window is made,
 * ready for the activation that reads it.
 */
#include "app/support/ThreeStores.h"

#include "config/Configuration.h"
#include "config/TaskTable.h"

namespace tallomir::testing {

TinyTree ThreeStoreTree()
{
    TinyTree tree = SampleTree();
    StockRow second;
    second.in = QStringLiteral("B001");
    second.np = 2;
    second.ng = 1;
    second.npg = 1;
    second.name = QStringLiteral("Только во втором");
    second.kolvs = 7;
    // A copy of the second item, so both share group and quantity 7; only code, store number and
    // name differ.
    StockRow third = second;
    third.in = QStringLiteral("C001");
    third.np = 3;
    third.name = QStringLiteral("Только в третьем");
    tree.rows.push_back(second);
    tree.rows.push_back(third);
    return tree;
}

// A namespace-scope const is local to its file by default; the header's extern declaration makes
// this one visible to the tests.
const QStringList StoreNames{QStringLiteral("Центральный склад"), QStringLiteral("Склад Северный"),
                             QStringLiteral("Склад Южный")};

void SaveThreeStoreTasks(const QString& programDir, const QString& accountingDir, const QString& workbookDir)
{
    TaskTable tasks;
    // Row 0 is not a task, so three tasks need four rows. Row 2, for instance, takes
    // `StoreNames[1]`, store 2 and ost2.xlsx.
    tasks.setRows(4);
    for (int row = 1; row <= 3; ++row) {
        tasks.setCell(TaskTable::ColName, row, StoreNames[row - 1]);
        tasks.setCell(TaskTable::ColPath, row, accountingDir);
        tasks.setCell(TaskTable::ColExcelFileName, row, workbookDir + QStringLiteral("/ost%1.xlsx").arg(row));
        tasks.setCell(TaskTable::ColInterval, row, QStringLiteral("60"));
        tasks.setCell(TaskTable::ColStore, row, QString::number(row));
        tasks.setCell(TaskTable::ColPriceKind, row, QStringLiteral("Прейскурантская"));
        tasks.setCell(TaskTable::ColBalanceKind, row, QStringLiteral("Текущее"));
    }
    SaveConfiguration(programDir, tasks, ViewSettings{});
}

void ThreeStoreWindow::SetUp()
{
    if (withTasks_)
        SaveThreeStoreTasks(program_.programDir, program_.accountingDir, program_.temp.path());
    window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.timer = false});
    form_ = &window_->form();
}

} // namespace tallomir::testing
