// The main window's print command: the list exactly as the grid shows it (view, hidden
// groups and zero rows as chosen, the same rows and texts) in Qt's print preview, laid out
// by the same pages as a PDF export; the preview prints it, or saves it as PDF, which goes
// through the same writer as a PDF export (Qt's own file would be cut on a full disk).

#include "app/gui/TMainForm.h"

#include "app/gui/MessageBoxes.h"
#include "common/Error.h"
#include "config/TaskRow.h"
#include "config/TaskTable.h"
#include "stocklist/ListFileRowWriter.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/StockListDocument.h"
#include "stocklist/print/StockPages.h"
#include "stocklist/print/StockPdf.h"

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
    PrintAction = new QAction(QStringLiteral("Печать..."), DataGrid);
    PrintAction->setObjectName(QStringLiteral("PrintAction"));
    PrintAction->setShortcut(QKeySequence::Print);
    PrintAction->setShortcutContext(Qt::WidgetShortcut);
    connect(PrintAction, &QAction::triggered, this, [this] { RunCommand([this] { PrintBtnClick(); }); });
    DataGrid->addAction(PrintAction);
}

void TMainForm::UpdatePrintBtn()
{
    const bool shown = shownStoreIndex_ >= 0 && !DataGrid->isHidden() && Tasks.holdsTasks();
    PrintBtn->setEnabled(shown);
    PrintAction->setEnabled(shown);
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
    printer.setDocName(DocumentTitle(list));
    printer.setCreator(QStringLiteral("Tallomir"));

    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("Печать: ") + list.taskName);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &list](QPrinter* target) {
        // The preview's "save as PDF" and a print to file: the program's own PDF of the same
        // pages, written whole or not at all, the old file kept when it fails.
        if (target->outputFormat() == QPrinter::PdfFormat && !target->outputFileName().isEmpty()) {
            try {
                WriteListFile(target->outputFileName(), OutputFormat::Pdf,
                              StockPdf(list, target->pageLayout().fullRect(QPageLayout::Point).size()));
            } catch (const Error& e) {
                Messages.showMessage(e.text());
            }
            return;
        }
        if (!PrintStockList(*target, list))
            Messages.showMessage(QStringLiteral("ОШИБКА! Список остатков не напечатан: принтер «%1» не принял страницы!")
                                     .arg(target->printerName()));
    });
    if (ShowPrintPreview)
        ShowPrintPreview(preview);
    else
        preview.exec();
    FocusGrid();
}

} // namespace tallomir
