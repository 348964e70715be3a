// The main window's export command: the checks of a refresh, then the export dialog,
// whose "Экспорт" takes the store's snapshot and runs the pass into the workbook, as a
// refresh does, on the worker thread of the progress window.

#include "app/gui/TMainForm.h"

#include "app/gui/MessageBoxes.h"
#include "app/StockExport.h"
#include "common/Error.h"
#include "dialogs/gui/TExcelForm.h"
#include "source/FileCopy.h"
#include "stocklist/gui/TExportForm.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTableView>
#include <QThread>

namespace tallomir {

void TMainForm::ExportBtnClick()
{
    // Without the stock list window's session (a window under test) only the checks run.
    if (!Windows.Session) {
        StockRefresh::StoreChosen(Tasks, CurrentStoreIndex, Messages);
        return;
    }
    // A grid that a failed refresh left hidden stays hidden: its rows are not the store's now.
    const bool gridShown = !DataGrid->isHidden();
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
            Windows.ExcelForm->run([&](const OutputTarget& target) {
                ExportResult result = exporter.run(target, hooks);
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
    FocusGrid();
}

} // namespace tallomir
