// The main window's export command: the checks of a refresh, then the export dialog,
// whose "Экспорт" takes the store's snapshot and runs the pass into the workbook, as a
// refresh does, on the worker thread of the progress window.

#include "app/gui/TMainForm.h"

#include "app/gui/MessageBoxes.h"
#include "app/StockExport.h"
#include "common/Error.h"
#include "common/TextHelpers.h"
#include "dialogs/gui/TExcelForm.h"
#include "source/FileCopy.h"
#include "stocklist/gui/TExportForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QMetaObject>
#include <QTableView>
#include <QThread>

namespace tallomir {

namespace {

// What an export into a file did, said once the dialog has closed: which sheet went into
// which file, or that the file already had it. A workbook opened for the user shows
// itself; a failure has been told already.
QString ExportOutcomeText(const OutputTarget& target, const ExportResult& result)
{
    if (!result.done || target.shown)
        return {};
    if (target.holdsShownList())
        return QStringLiteral("Остатки выгружены: список на %1 записан в файл %2.")
            .arg(result.balanceDate, InQuotes(result.path));
    if (result.workbook.dateFound)
        return QStringLiteral("ВНИМАНИЕ! Лист %1 уже есть в книге Excel %2: остатки на эту дату в нее уже выгружены. "
                              "Книга оставлена без изменений.")
            .arg(InQuotes(result.balanceDate), InQuotes(result.workbook.path));
    if (result.workbook.sheetAdded)
        return QStringLiteral("Остатки выгружены: в книгу Excel %1 записан лист %2.")
            .arg(InQuotes(result.workbook.path), InQuotes(result.balanceDate));
    return {};
}

} // namespace

void TMainForm::ExportBtnClick()
{
    // Without the stock list window's session (a window under test) only the checks run.
    if (!Windows.Session) {
        StockRefresh::StoreChosen(Tasks, CurrentStoreIndex, Messages);
        return;
    }
    // A grid that a failed refresh left hidden stays hidden: its rows are not the store's now.
    const bool gridShown = !DataGrid->isHidden();
    QString outcome;
    {
        StockExport exporter(
            RefreshContext{Places.snapshotBase, Places.templateDir, Tasks, LogMemo, Messages, *Windows.Session, {}});
        ExportHooks hooks;
        hooks.hideGrid = [this] { DataGrid->hide(); };
        // The snapshot, conversion and pass wait for another process's refresh of the
        // store and take their time: off the interface thread, as a refresh's work.
        hooks.runWork = [this](const PassFunction& work) {
            QString error;
            if (!Windows.ExportForm)
                work({});
            else if (!Windows.ExportForm->runInBackground(work, &error))
                throw Error(error);
        };
        // The desktop is asked from the interface thread, the work waiting for its answer.
        hooks.openWorkbook = [this](const QString& path) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread())
                return OpenWorkbook(path);
            bool opened = false;
            QMetaObject::invokeMethod(app, [&] { opened = OpenWorkbook(path); }, Qt::BlockingQueuedConnection);
            return opened;
        };
        if (exporter.prepare(CurrentStoreIndex, hooks) && Windows.ExcelForm) {
            // The detailed report's name: the last three characters of the task's file
            // name replaced by "rar".
            const QString file = exporter.task().excelFileName;
            Windows.ExcelForm->setFiles(file, file.left(std::max<qsizetype>(0, file.size() - 3)) + QStringLiteral("rar"));
            Windows.ExcelForm->run([&](OutputTarget target) {
                // A list goes out as the window shows it.
                target.list = ListView{RadioButton1->isChecked() ? ViewMode::Simple : ViewMode::Extended,
                                       ShowHiddenCheckBox->isChecked(), ShowZeroCheckBox->isChecked()};
                ExportResult result = exporter.run(target, hooks);
                outcome = ExportOutcomeText(target, result);
                // The space of the replaced copies is freed behind the export.
                if (Windows.ExportForm)
                    TExportForm::runLater([retired = std::move(result.retiredCopies)] { RemoveRetired(retired); });
                else
                    RemoveRetired(result.retiredCopies);
            });
        }
    }
    if (gridShown)
        DataGrid->show();
    UpdatePrintBtn();
    if (!outcome.isEmpty())
        Messages.showMessage(outcome);
    FocusGrid();
}

} // namespace tallomir
