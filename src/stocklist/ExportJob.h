#pragma once
// What a caller asks of the next stock list pass. The fields keep their values from one
// pass to the next; each caller sets only what it needs.

#include "common/ViewMode.h"
#include "common/StoreTask.h"
#include "stocklist/StockColumns.h"

#include <QString>

namespace tallomir {

// What the export dialog chose: a new workbook left open for the user, or the short form
// written into a file.
struct ExcelChoice {
    bool toFile = false;
    QString fileName;    // with toFile: the workbook file, never empty
};

struct ExportJob {
    bool FillGrid = false;       // build the rows of the main window's stock grid
    bool ExcelToFile = false;    // write the workbook file ExcelFileName
    bool ExcelVisible = false;   // fill a new workbook and leave it open for the user
    ViewMode View = ViewMode::Simple;
    int PriceKind = PriceNone;       // PriceNone .. PriceAverage: the extended layout's price
    int BalanceKind = BalanceNone;   // BalanceNone .. BalanceFree: the simple layout's quantity
    QString ExcelFileName;
    QString HiddenGroupsFilter;  // hidden-groups list the group directory load leaves out

    StockKinds kinds() const { return StockKinds{PriceKind, BalanceKind}; }

    // The task's kinds; a kind whose word the task does not know keeps its value.
    void SetKindsOf(const StoreTask& task)
    {
        PriceKind = task.priceKind.value_or(PriceKind);
        BalanceKind = task.balanceKind.value_or(BalanceKind);
    }

    // The dialog's part of the job: always the simple layout, the grid left alone.
    void SetExcelChoice(const ExcelChoice& choice)
    {
        FillGrid = false;
        ExcelVisible = !choice.toFile;
        ExcelToFile = choice.toFile;
        View = ViewMode::Simple;
        ExcelFileName = choice.toFile ? choice.fileName : QString();
    }
};

} // namespace tallomir
