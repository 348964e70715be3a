#pragma once
// The stock list window's working parts: the database connection that callers point at
// a snapshot directory, its three queries, the group directory, the export job, and the
// operations other parts run on them (conversion, directory load, the pass).

#include "dbase/SqlDatabase.h"
#include "source/GroupDirectory.h"
#include "stocklist/ExportJob.h"
#include "stocklist/PassMemory.h"
#include "stocklist/PreviousList.h"
#include "stocklist/StockListPass.h"

#include <QString>

namespace tallomir {

// The row writers a pass may fill; the job says which of them take part.
struct PassTargets {
    RowWriter* grid = nullptr;       // used when job.FillGrid
    RowWriter* output = nullptr;     // the writer of job.Output, used when the job has one
};

class ExportSession {
public:
    ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    // Disconnects, sets "PATH=" + dir, "DEFAULT DRIVER=dBASE", "ENABLE BCD=FALSE" and
    // connects again. Throws dbase::SqlError when the directory cannot be used.
    void connectTo(const QString& snapshotDir);
    // Closes every query on the connection; safe to call when not connected.
    void disconnect();
    const QString& snapshotDir() const { return snapshotDir_; }

    // Fills the working tables alx_edizm and alx_ost of the connected directory.
    void ToAlxConvertClick();
    // Loads the group directory (leaving out what job.HiddenGroupsFilter hides).
    void TakeGroupsButtonClick();
    // Puts the stock query's text into Query1 (closed).
    void setStockQuery(const QString& sql);

    // The pass: loads the group directory, opens Query1 and walks it into the targets
    // the job asks for. Errors pass through (tallomir::Error and the SQL layer's).
    PassOutcome ConvertButtonClick(const PassTargets& targets, const PassProgress& progress = {});

    // Set while a refresh or an export runs on the session. A timer tick that comes while
    // a month warning or the progress window is up must not start a second one on it.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    ExportJob& job() { return job_; }
    const ExportJob& job() const { return job_; }
    const GroupDirectory& groups() const { return groups_; }
    // The last refresh's pass into the grid, for a refresh over the same inputs.
    PassMemory& lastPass() { return lastPass_; }
    // The records of the lists the refreshes compare with (stores and views), as last seen.
    PreviousListMemory& previousLists() { return previousLists_; }

    dbase::Database Database1;
    dbase::Query Query1{Database1};   // the stock list
    dbase::Query Query2{Database1};   // the group directory
    dbase::Query Query3{Database1};   // the conversion

private:
    GroupDirectory groups_;
    ExportJob job_;
    PassMemory lastPass_;
    PreviousListMemory previousLists_;
    QString snapshotDir_;
    bool busy_ = false;
};

} // namespace tallomir
