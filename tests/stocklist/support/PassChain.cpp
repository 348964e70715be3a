/*
 * Builds a small source tree in a temporary directory and drives it through snapshot, conversion,
 * query and export pass. The constructor lays out templates and tables once; a run then fills a
 * task, copies the tables, and gives the session its query and job settings before the pass
 * starts. The runs of one chain share its session, log and messages.
 */
#include "stocklist/support/PassChain.h"

#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"

#include <stdexcept>

namespace tallomir::testing {

PassChain::PassChain(const TinyTree& tree)
    : programDir(temp.path() + QStringLiteral("/program/")),
      accountingDir(temp.path() + QStringLiteral("/finecko/")),
      log(temp.path() + QStringLiteral("/tallomir.log"))
{
    // Checked before the first write: an invalid QTemporaryDir has an empty path, which would turn
    // programDir into /program/ at the file system root.
    if (!temp.isValid())
        throw std::runtime_error("no temporary directory");
    QDir().mkpath(programDir);
    WriteTemplates(programDir);
    balanceFile = WriteTinyTree(accountingDir, tree, TreeMonth);
}

QString PassChain::snapshotDir() const
{
    return SnapshotDirOf(programDir, 0);
}

std::vector<StockGridModel::Row> PassChain::run(const PassOptions& options, RowWriter* workbook)
{
    StoreTask task;
    task.row = 1;
    task.name = QStringLiteral("Основной");
    task.accountingDir = accountingDir;
    task.excelFileName = QStringLiteral("ost.xls");
    task.interval = QStringLiteral("5");
    task.store = options.store;
    task.priceKind = options.priceKind;
    task.balanceKind = options.balanceKind;
    task.hiddenGroups = options.hiddenGroups;

    const QString dir = PrepareSnapshotDir(snapshotDir(), programDir, log);
    if (!CopySourceTables(accountingDir, dir, programDir, TreeMonth, log, messages))
        throw std::runtime_error("the snapshot copy failed");
    session.connectTo(dir);
    session.ToAlxConvertClick();
    const StockQuery query = BuildStockQuery(task, options.showHidden, options.view, options.showZero);
    session.setStockQuery(query.sql);
    ExportJob& job = session.job();
    job.HiddenGroupsFilter = query.hiddenGroupsFilter;
    job.FillGrid = options.fillGrid;
    job.View = options.view;
    job.SetKindsOf(task);
    // The job is the session's own, held by reference, so a run without a workbook clears the
    // target an earlier run may have set.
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
