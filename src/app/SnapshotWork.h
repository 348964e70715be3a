#pragma once
// What a refresh and an export both do in a task's snapshot directory, from the copy to
// the end of their pass: one process at a time (the directory's lock), sources that have
// not changed kept, the conversion skipped over kept working tables, and one progress
// from the first copied table to the last record.

#include "app/StockRefresh.h"
#include "source/SnapshotLock.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace tallomir {

struct PassTargets;

// The message when the accounting tables could not be copied from `accountingDir`.
QString SourceCopyFailure(const QString& accountingDir);

// The session's pass into `targets`, through `runner` (directly when empty). Throws what
// the pass throws, and Error(notRun) when the runner came back without having run it.
// `work` hears the walk as the last stretch of the work's progress (see RunInSnapshot).
PassOutcome RunSessionPass(ExportSession& session, const PassTargets& targets, const PassRunner& runner,
                           const QString& notRun, const PassProgress& work = {});

// Under the lock of `snapshotDir` (`lock` when it holds it already; otherwise taken here,
// waiting up to context.lockWait, and what Acquire throws goes through): copies the task's
// tables, keeping those that have not changed (a failed copy throws SourceCopyFailure, or the line naming the snapshot directory or the changing table at fault),
// connects the context's session there, converts unless the working tables were kept,
// then runs `pass`, which sets the query and the job and runs the pass. The connection
// and the lock are given up on return, also when something threw; after a failure the
// next run converts again (kept working tables may be what failed). The old copies the
// snapshot replaced are put into `retired` as soon as they are known; once a conversion has
// replaced the working tables they are freed here, on a thread of their own beside the pass
// (waited for before returning), and what is left in `retired` the caller frees
// (RemoveRetired) once nothing it shows waits for that. `progress` hears (position,
// RefreshProgressMaximum) from 0 to the end.
void RunInSnapshot(const RefreshContext& context, const StoreTask& task, const QString& snapshotDir,
                   std::optional<SnapshotLock> lock, const PassProgress& progress,
                   std::vector<std::filesystem::path>& retired, const std::function<void()>& pass);

} // namespace tallomir
