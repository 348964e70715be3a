/*
 * Exports one store's stock list in two steps around the caller's dialog: prepare() makes the
 * checks, marks the session busy and settles the task and its snapshot directory, then run() works
 * in that directory. There the work goes through nested callbacks: RunInSnapshot calls back once
 * the tables are ready, and that callback sets the query and the job, picks the writer and drives
 * the session's pass into it. What is thrown inside ends in run()'s handler, which turns it into a
 * message.
 */
#include "app/StockExport.h"

#include "app/SnapshotWork.h"
#include "common/ErrorText.h"
#include "common/UserMessages.h"
#include "config/TaskRow.h"
#include "config/TaskTable.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"
#include "stocklist/ExportSession.h"
#include "stocklist/ListFileRowWriter.h"
#include "stocklist/StockCsv.h"
#include "stocklist/print/StockPdf.h"

namespace tallomir {

namespace {

// A workbook gets every group and every row of the store, whatever the window shows; a
// list as shown gets the rows of the target's view and check boxes, as a refresh does.
void SetExportPass(ExportSession& session, const StoreTask& task, const OutputTarget& target)
{
    ExportJob& job = session.job();
    // The job is the session's, shared with the grid refresh, so both branches set the hidden
    // groups filter: one left by an earlier pass would otherwise still stand for a workbook.
    if (target.holdsShownList()) {
        const StockQuery query = BuildStockQuery(task, target.list.showHidden, target.list.view, target.list.showZero);
        session.setStockQuery(query.sql);
        job.HiddenGroupsFilter = query.hiddenGroupsFilter;
    } else {
        session.setStockQuery(BuildStockQuery(task, true, ViewMode::Extended, true).sql);
        job.HiddenGroupsFilter.clear();
    }
    job.SetKindsOf(task);
    job.SetOutput(target);
}

ListRenderer ListRendererOf(OutputFormat format)
{
    // Whatever is not Pdf gets the CSV renderer, so a further list format needs a branch here as
    // well as a case in run().
    if (format == OutputFormat::Pdf)
        return [](const StockListDocument& list) { return StockPdf(list); };
    return [](const StockListDocument& list) { return StockCsv(list.rows, list.view); };
}

} // namespace

StockExport::StockExport(RefreshContext context) : context_(std::move(context)) {}

StockExport::~StockExport()
{
    // Only the object that set the flag clears it: when prepare() was refused because the session
    // was busy, busy_ is false and the other holder's flag stays.
    if (busy_)
        context_.session.setBusy(false);
}

bool StockExport::prepare(int currentStoreIndex, const ExportHooks& hooks)
{
    ExportSession& session = context_.session;
    if (busy_ || session.busy() || !StockRefresh::StoreChosen(context_.tasks, currentStoreIndex, context_.messages))
        return false;
    session.setBusy(true);
    busy_ = true;
    try {
        // The index counts stores from 0, StoreTaskOf from 1: index 2 reads task 3, while the
        // directory below is still derived from 2.
        task_ = StoreTaskOf(context_.tasks, currentStoreIndex + 1);
        if (hooks.hideGrid)
            hooks.hideGrid();
        snapshotDir_ = PrepareSnapshotDir(SnapshotDirOf(context_.snapshotBase, currentStoreIndex),
                                          context_.snapshotBase, context_.log);
        prepared_ = true;
        return true;
    } catch (...) {
        context_.messages.showMessage(
            CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при подготовке выгрузки данных!")));
    }
    return false;
}

ExportResult StockExport::run(const OutputTarget& target, const ExportHooks& hooks)
{
    ExportResult result;
    if (!prepared_)
        return result;
    ExportSession& session = context_.session;
    try {
        // A failed copy says so (SourceCopyFailure): a click that ends without a word
        // would look like a finished export.
        const PassFunction work = [&](const PassProgress& progress) {
            RunInSnapshot(context_, task_, snapshotDir_, {}, progress, result.retiredCopies, [&] {
                SetExportPass(session, task_, target);
                const auto pass = [&](RowWriter& writer) {
                    return RunSessionPass(session, PassTargets{nullptr, &writer}, hooks.runPass,
                                          QStringLiteral("ОШИБКА! Выгрузка данных не произведена!"), progress)
                        .BalanceDate;
                };
                // The writer of each format.
                switch (target.format) {
                case OutputFormat::Workbook: {
                    WorkbookRowWriter workbook(context_.messages, task_.name, snapshotDir_, hooks.openWorkbook);
                    workbook.setLockWait(context_.lockWait);
                    // The writer's result, like the list's path below, is read only after the pass
                    // has returned; a pass that throws leaves both fields empty.
                    result.balanceDate = pass(workbook);
                    result.workbook = workbook.result();
                    break;
                }
                case OutputFormat::Csv:
                case OutputFormat::Pdf: {
                    ListFileRowWriter list(target.format, ListRendererOf(target.format), task_.name);
                    result.balanceDate = pass(list);
                    result.path = list.path();
                    break;
                }
                }
            });
        };
        if (hooks.runWork)
            hooks.runWork(work);
        else
            work({});
        result.done = true;
        return result;
    } catch (...) {
        result.message = CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при выгрузке данных!"));
    }
    // Only the handler leads here. The retired files are removed before the message is shown, so
    // their space is not held for as long as the message stays up.
    RemoveRetired(result.retiredCopies);
    result.retiredCopies.clear();
    context_.messages.showMessage(result.message);
    return result;
}

} // namespace tallomir
