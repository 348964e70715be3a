#pragma once
// The export of the selected store's stock list into a workbook, shared by the main
// window's export command and tallomir-cli export: the same snapshot, conversion and
// stock query as a refresh (every group and every row), then a pass into the workbook
// the export dialog chose. Nothing here touches a widget.

#include "app/StockRefresh.h"
#include "config/StoreTask.h"
#include "stocklist/ExportJob.h"
#include "stocklist/WorkbookRowWriter.h"

namespace tallomir {

struct ExportHooks {
    std::function<void()> hideGrid;   // once the checks have passed, before the copy
    PassRunner runPass;                // runs the pass directly when empty
    WorkbookOpener openWorkbook;       // shows a workbook left open for the user
};

struct ExportResult {
    bool done = false;
    QString message;                   // why not, already shown
    QString balanceDate;               // "dd.mm.yyyy"
    WorkbookExportResult workbook;
};

// Lives for one export command. While it lives the session counts as busy, so neither a
// timer's refresh nor a second export runs over the prepared connection and query.
class StockExport {
public:
    explicit StockExport(RefreshContext context);
    ~StockExport();
    StockExport(const StockExport&) = delete;
    StockExport& operator=(const StockExport&) = delete;

    // Up to the export dialog: the refresh's checks, the snapshot (a failed copy says what
    // the refresh says), conversion, the stock query with hidden groups and zero rows, the
    // job's kinds. False when there is nothing to export; every message has been shown
    // through the context's UserMessages. Never throws.
    bool prepare(int currentStoreIndex, const ExportHooks& hooks = {});
    // The task prepare() read.
    const StoreTask& task() const { return task_; }

    // The pass into the workbook of `choice`, after a prepare() that returned true. A
    // failure is shown and returned; the user's file is then as it was. Never throws.
    ExportResult run(const ExcelChoice& choice, const ExportHooks& hooks = {});

private:
    RefreshContext context_;
    StoreTask task_;
    QString snapshotDir_;
    bool prepared_ = false;
    bool busy_ = false;
};

} // namespace tallomir
