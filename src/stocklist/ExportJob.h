#pragma once
// What a caller asks of the next stock list pass. The fields keep their values from one
// pass to the next; each caller sets only what it needs.

#include "common/ViewMode.h"
#include "common/StoreTask.h"
#include "stocklist/OutputTarget.h"
#include "stocklist/StockColumns.h"

#include <QString>
#include <optional>

namespace tallomir {

struct ExportJob {
    bool FillGrid = false;       // build the rows of the main window's stock grid
    // Write the list there too: the export's target (a workbook file, or a new workbook
    // shown to the user); none for a refresh.
    std::optional<OutputTarget> Output;
    ViewMode View = ViewMode::Simple;
    int PriceKind = PriceNone;       // PriceNone .. PriceAverage: the extended layout's price
    int BalanceKind = BalanceNone;   // BalanceNone .. BalanceFree: the simple layout's quantity
    QString HiddenGroupsFilter;  // hidden-groups list the group directory load leaves out

    StockKinds kinds() const { return StockKinds{PriceKind, BalanceKind}; }

    // The task's kinds; a kind whose word the task does not know keeps its value.
    void SetKindsOf(const StoreTask& task)
    {
        PriceKind = task.priceKind.value_or(PriceKind);
        BalanceKind = task.balanceKind.value_or(BalanceKind);
    }

    // An export's part of the job: its target, the grid left alone; a workbook always in
    // the simple layout, a list as shown in the target's view.
    void SetOutput(const OutputTarget& target)
    {
        FillGrid = false;
        Output = target;
        View = target.holdsShownList() ? target.list.view : ViewMode::Simple;
    }
};

} // namespace tallomir
