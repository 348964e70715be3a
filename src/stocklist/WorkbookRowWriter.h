#pragma once
// The workbook target of the stock list pass, the writer of the job's Output when its
// format is OutputFormat::Workbook. To a file, the rows become a new first sheet, named by
// the balance date, of the file the target names (created when missing); a file that
// already holds that date's sheet is left exactly as it was. Shown, they go into a new
// workbook that is saved beside the snapshot and opened in the desktop's spreadsheet
// program.
//
// The user's file is never lost: it keeps its name the whole time, a verified backup of
// it lies beside it while the export runs, the new workbook is written under a temporary
// name and renamed over it, and a failure after that rename puts the original back under
// its own name. The backup goes once the workbook is whole again, old or new.

#include "stocklist/RowWriter.h"
#include "stocklist/WorkbookBackup.h"
#include "stocklist/WorkbookLock.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace tallomir {

class UserMessages;

// Opens a saved workbook in the desktop's spreadsheet program; false when nothing did.
using WorkbookOpener = std::function<bool(const QString& path)>;

struct WorkbookExportResult {
    QString path;              // the workbook written, or left as it was
    bool sheetAdded = false;   // a sheet for the balance date was written into `path`
    bool dateFound = false;    // `path` already had that sheet and was not touched
    bool opened = false;       // shown: the spreadsheet program took the file
};

class WorkbookRowWriter : public RowWriter {
public:
    // `storeName` names a workbook left open for the user, saved in `openDir` (the
    // store's snapshot directory); `messages` gets the warnings of the export.
    WorkbookRowWriter(UserMessages& messages, QString storeName, QString openDir, WorkbookOpener opener = {});
    ~WorkbookRowWriter() override;

    bool begin(const PassStart& start) override;
    bool Shows(StockValue value) const override;
    void WriteReportHeader() override;
    void WriteGroupHeader(const QString& groupName) override;
    void WriteSubgroupHeader(const QString& subgroupName) override;
    void WriteItemRow(bool shaded, const ItemTexts& item) override;
    void WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums) override;
    void WriteGroupTotal(const QString& groupName, const RunningSums& sums) override;
    void finish() override;
    void abandon() override;

    // What the last pass did; `path` is set from begin() on.
    const WorkbookExportResult& result() const { return result_; }

    // How long begin() waits while another export (another process) extends the same
    // workbook, before it gives up with a message. The workbook is this export's from
    // before it is read until the new one is in its place.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

private:
    struct Open;
    void beginFile(const PassStart& start);
    // The original back under its own name (when anything replaced it) and no backup
    // left; *told gets the sentence for the user, if there is one.
    void restoreOriginal(QString* told = nullptr) noexcept;

    UserMessages& messages_;
    QString storeName_;
    QString openDir_;
    WorkbookOpener opener_;
    bool toFile_ = false;
    QString original_;         // the file result_.path names (a link's target)
    std::chrono::milliseconds lockWait_ = std::chrono::seconds(60);
    WorkbookLock lock_;        // from reading the workbook to its rename; outlives backup_
    WorkbookBackup backup_;    // while a backup of original_ lies beside it
    std::unique_ptr<Open> open_;
    WorkbookExportResult result_;
};

} // namespace tallomir
