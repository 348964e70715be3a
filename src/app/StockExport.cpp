#include "app/StockExport.h"

#include "common/Error.h"
#include "common/ErrorText.h"
#include "common/UserMessages.h"
#include "config/TaskTable.h"
#include "source/SourceSnapshot.h"
#include "stocklist/ExportSession.h"

namespace tallomir {

StockExport::StockExport(RefreshContext context) : context_(std::move(context)) {}

StockExport::~StockExport()
{
    if (prepared_) {
        try {
            context_.session.disconnect();
        } catch (...) {
        }
    }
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
        task_ = StoreTaskOf(context_.tasks, currentStoreIndex + 1);
        if (hooks.hideGrid)
            hooks.hideGrid();
        snapshotDir_ = PrepareSnapshotDir(SnapshotDirOf(context_.programDir, currentStoreIndex),
                                          context_.programDir, context_.log);
        const QDate today = context_.today ? context_.today() : QDate::currentDate();
        // A click that ends without a word would look like a finished export.
        if (!CopySourceTables(task_.accountingDir, snapshotDir_, context_.templateDir, today, context_.log,
                              context_.messages))
            throw Error(SourceCopyFailure(task_.accountingDir));
        prepared_ = true;
        // Every group and every row of the store, whatever the window shows.
        PrepareStockPass(session, task_, snapshotDir_,
                         RefreshRequest{currentStoreIndex, true, ViewMode::Extended, true});
        ExportJob& job = session.job();
        job.HiddenGroupsFilter.clear();
        job.FillGrid = false;
        job.ExcelToFile = true;
        return true;
    } catch (...) {
        context_.messages.showMessage(
            CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при подготовке выгрузки данных!")));
    }
    return false;
}

ExportResult StockExport::run(const ExcelChoice& choice, const ExportHooks& hooks)
{
    ExportResult result;
    if (!prepared_)
        return result;
    ExportSession& session = context_.session;
    try {
        session.job().SetExcelChoice(choice);
        WorkbookRowWriter workbook(context_.messages, task_.name, snapshotDir_, hooks.openWorkbook);
        result.balanceDate = RunSessionPass(session, PassTargets{nullptr, &workbook}, hooks.runPass,
                                            QStringLiteral("ОШИБКА! Выгрузка данных не произведена!"))
                                 .BalanceDate;
        result.workbook = workbook.result();
        result.done = true;
        return result;
    } catch (...) {
        result.message = CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при выгрузке данных!"));
    }
    context_.messages.showMessage(result.message);
    return result;
}

} // namespace tallomir
