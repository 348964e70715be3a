// The main window's print command: the list exactly as the grid shows it (view, hidden
// groups and zero rows as chosen, the same rows and texts) in Qt's print preview, laid out
// by the same pages as a PDF export; the preview prints it, or saves it as PDF through
// its printer's output file.

#include "app/gui/TMainForm.h"

#include "config/TaskRow.h"
#include "config/TaskTable.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/StockListDocument.h"
#include "stocklist/print/StockPages.h"

#include <QAction>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>

namespace tallomir {

void TMainForm::buildGridPrint()
{
    auto* print = new QAction(QStringLiteral("Печать..."), DataGrid);
    print->setObjectName(QStringLiteral("PrintAction"));
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WidgetShortcut);
    connect(print, &QAction::triggered, this, [this] { RunCommand([this] { PrintBtnClick(); }); });
    DataGrid->addAction(print);
}

void TMainForm::UpdatePrintBtn()
{
    const bool shown = shownStoreIndex_ >= 0 && !DataGrid->isHidden() && Tasks.holdsTasks();
    PrintBtn->setEnabled(shown);
    for (QAction* action : DataGrid->actions())
        if (action->objectName() == QStringLiteral("PrintAction"))
            action->setEnabled(shown);
}

void TMainForm::PrintBtnClick()
{
    UpdatePrintBtn();
    if (!PrintBtn->isEnabled())
        return;
    StockListDocument list;
    if (shownStoreIndex_ < Tasks.taskCount())
        list.taskName = StoreTaskOf(Tasks, shownStoreIndex_ + 1).name;
    list.balanceDate = shownBalanceDate_;
    list.view = DataGridModel->view();
    list.refreshed = shownRefreshed_;
    list.rows = DataGridModel->allRows();

    QPrinter printer(QPrinter::HighResolution);
    // The printer's own paper; A4 where the system has no printer to ask.
    if (QPrinterInfo::defaultPrinter().isNull())
        printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(PageOrientationOf(list.view));
    printer.setDocName(list.taskName + QStringLiteral(": остатки на ") + list.balanceDate);
    printer.setCreator(QStringLiteral("Tallomir"));

    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Печать: ") + list.taskName);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&list](QPrinter* target) { PrintStockList(*target, list); });
    if (ShowPrintPreview)
        ShowPrintPreview(preview);
    else
        preview.exec();
    FocusGrid();
}

} // namespace tallomir
