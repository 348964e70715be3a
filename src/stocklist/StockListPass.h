#pragma once
// The stock list pass: one forward walk over the open stock query, in its order (group
// number, subgroup number, name), writing captions, group and subgroup headers, items
// and totals to every row-writer target that takes part.

#include "stocklist/ExportJob.h"
#include "stocklist/RowWriter.h"

#include <QString>
#include <functional>
#include <vector>

namespace tallomir {

class GroupDirectory;

namespace dbase {
class Query;
}

// Called before every record with (records done, record count); a window throttles it.
using PassProgress = std::function<void(int position, int maximum)>;

// A pass as a function of its progress callback. A runner calls it once, possibly
// inside a progress window or on a worker thread, and lets its exceptions through.
using PassFunction = std::function<void(const PassProgress& progress)>;

struct PassOutcome {
    QString BalanceDate;        // "dd.mm.yyyy"
    int recordCount = 0;
};

// "Остатки на " + the balance date: the main window's Label2 after a pass.
QString BalanceDateLabel(const QString& balanceDate);

// The date of the balances: the last-write date of the snapshot's ost.dbf, which the
// snapshot copy carries over from the accounting file. Throws tallomir::Error naming the
// file when it cannot be opened for reading.
QString BalanceDateOf(const QString& snapshotDir);

// Runs the pass over `query1`, which must be open on the stock query; `groups` names the
// rows' groups and subgroups (loaded before the query was opened). Each writer's begin()
// decides whether it takes part. Throws tallomir::Error (a Russian text) when the query
// does not hold the stock query's fields at their positions or the balance date cannot
// be read; errors of the SQL layer and of a writer pass through. On any error the
// writers that began get abandon(), not finish().
PassOutcome RunStockListPass(dbase::Query& query1, const GroupDirectory& groups,
                             const ExportJob& job, const QString& snapshotDir,
                             const std::vector<RowWriter*>& writers,
                             const PassProgress& progress = {});

} // namespace tallomir
