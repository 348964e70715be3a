// The main window's export command: the store's snapshot and stock query as for a
// refresh, then the export dialog, whose "Экспорт" runs the pass into the workbook.

#include "app/gui/TMainForm.h"

#include "app/gui/MessageBoxes.h"
#include "app/StockExport.h"
#include "common/Error.h"
#include "dialogs/gui/TExcelForm.h"
#include "stocklist/gui/TExportForm.h"

#include <QTableView>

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
        hooks.runPass = [this](const PassFunction& pass) {
            QString error;
            if (!Windows.ExportForm)
                pass({});
            else if (!Windows.ExportForm->runPass(pass, &error))
                throw Error(error);
        };
        hooks.openWorkbook = OpenWorkbook;
        if (exporter.prepare(CurrentStoreIndex, hooks) && Windows.ExcelForm) {
            // The detailed report's name: the last three characters of the task's file
            // name replaced by "rar".
            const QString file = exporter.task().excelFileName;
            Windows.ExcelForm->setFiles(file, file.left(std::max<qsizetype>(0, file.size() - 3)) + QStringLiteral("rar"));
            Windows.ExcelForm->run([&](const ExcelChoice& choice) { exporter.run(choice, hooks); });
        }
    }
    if (gridShown)
        DataGrid->show();
    FocusGrid();
}

} // namespace tallomir
