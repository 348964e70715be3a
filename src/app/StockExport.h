#pragma once
// The export of the selected store's stock list to an output target, shared by the main
// window's export command and tallomir-cli export: the same snapshot step as a refresh
// (the directory's lock, kept sources and working tables), the stock query with every
// group and every row (or, for a list as shown, those of the target's view), then a pass
// into the writer of the target the export dialog chose: a workbook, a CSV or a PDF file.
// Nothing here touches a widget.

#include "app/StockRefresh.h"
#include "common/StoreTask.h"
#include "stocklist/ExportJob.h"
#include "stocklist/WorkbookRowWriter.h"

#include <filesystem>
#include <vector>

namespace tallomir {

struct ExportHooks {
    std::function<void()> hideGrid;   // once the checks have passed, before the dialog
    PassRunner runPass;                // runs the pass directly when empty
    WorkbookOpener openWorkbook;       // shows a workbook left open for the user
    // Runs the work of the export (snapshot under the directory's lock, conversion, query,
    // pass), on any thread, and lets its exceptions through; directly when empty. The
    // work reaches the context's UserMessages and EventLog and `openWorkbook` from there.
    PassRunner runWork;
};

struct ExportResult {
    bool done = false;
    QString message;                   // why not, already shown
    QString balanceDate;               // "dd.mm.yyyy"
    WorkbookExportResult workbook;     // what a workbook target did
    QString path;                      // the file a CSV or PDF target wrote
    // The old copies the snapshot replaced: free them with RemoveRetired when nothing
    // waits for that any more. Empty after a failure, which has freed them itself.
    std::vector<std::filesystem::path> retiredCopies;
};

// Lives for one export command. While it lives the session counts as busy, so neither a
// timer's refresh nor a second export of this program starts; another process waits for
// the snapshot directory only while run() works in it, not while the dialog is up.
class StockExport {
public:
    explicit StockExport(RefreshContext context);
    ~StockExport();
    StockExport(const StockExport&) = delete;
    StockExport& operator=(const StockExport&) = delete;

    // Up to the export dialog: the refresh's checks, the task and its snapshot directory.
    // False when there is nothing to export; every message has been shown through the
    // context's UserMessages. Never throws.
    bool prepare(int currentStoreIndex, const ExportHooks& hooks = {});
    // The task prepare() read.
    const StoreTask& task() const { return task_; }

    // After a prepare() that returned true: under the snapshot directory's lock, the
    // snapshot (a failed copy says what the refresh says), the conversion when a source
    // changed, the stock query of every group and row, and the pass into the writer of
    // `target`. A failure is shown and returned; the user's file is then as it was. Never
    // throws.
    ExportResult run(const OutputTarget& target, const ExportHooks& hooks = {});

private:
    RefreshContext context_;
    StoreTask task_;
    QString snapshotDir_;
    bool prepared_ = false;
    bool busy_ = false;
};

} // namespace tallomir
