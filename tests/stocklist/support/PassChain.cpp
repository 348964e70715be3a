#include "stocklist/support/PassChain.h"

#include "config/TaskRow.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"

#include <stdexcept>

namespace tallomir::testing {

PassChain::PassChain(const TinyTree& tree)
    : programDir(temp.path() + QStringLiteral("/program/")),
      accountingDir(temp.path() + QStringLiteral("/finecko/")),
      log(temp.path() + QStringLiteral("/tallomir.log"))
{
    if (!temp.isValid())
        throw std::runtime_error("no temporary directory");
    QDir().mkpath(programDir);
    WriteTemplates(programDir);
    balanceFile = WriteTinyTree(accountingDir, tree, TreeMonth);
    tasks.setRows(2);
    tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Основной"));
    tasks.setCell(TaskTable::ColPath, 1, accountingDir);
    tasks.setCell(TaskTable::ColExcelFileName, 1, QStringLiteral("ost.xls"));
    tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("5"));
}

QString PassChain::snapshotDir() const
{
    return SnapshotDirOf(programDir, 0);
}

std::vector<StockGridModel::Row> PassChain::run(const PassOptions& options, RowWriter* workbook)
{
    tasks.setCell(TaskTable::ColStore, 1, options.store);
    tasks.setCell(TaskTable::ColPriceKind, 1, options.priceKind);
    tasks.setCell(TaskTable::ColBalanceKind, 1, options.balanceKind);
    tasks.setCell(TaskTable::ColHiddenGroups, 1, options.hiddenGroups);

    const QString dir = PrepareSnapshotDir(snapshotDir(), programDir, log);
    if (!CopySourceTables(accountingDir, dir, programDir, TreeMonth, log, messages))
        throw std::runtime_error("the snapshot copy failed");
    session.connectTo(dir);
    session.ToAlxConvertClick();
    const StoreTask task = StoreTaskOf(tasks, 1);
    const StockQuery query = BuildStockQuery(task, options.showHidden, options.view, options.showZero);
    session.setStockQuery(query.sql);
    ExportJob& job = session.job();
    job.HiddenGroupsFilter = query.hiddenGroupsFilter;
    job.FillGrid = true;
    job.View = options.view;
    job.SetKindsOf(task);
    if (workbook)
        job.Output = OutputTarget::Shown(OutputFormat::Workbook);
    else
        job.Output.reset();

    GridRowWriter grid;
    outcome = session.ConvertButtonClick(PassTargets{&grid, workbook});
    session.disconnect();
    return grid.takeRows();
}

} // namespace tallomir::testing
