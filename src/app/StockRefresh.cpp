/*
 * Refreshes the stock list of one store: checks the request, claims the session, takes the
 * snapshot and fills a result with rows, group tree and changes since the recorded list.
 * RefreshBtnClick does the caller-side steps and hands the rest to run(), on another thread if a
 * hook wants it. Inside RunInSnapshot the order is fixed: the query and job are set first,
 * runPass() builds its key from them, and recordChanges() compares the rows that runPass()
 * delivered. The session carries the busy flag, the last pass and the earlier lists from one
 * refresh to the next.
 */
#include "app/StockRefresh.h"

#include "app/SnapshotWork.h"

#include "common/Error.h"
#include "common/ErrorText.h"
#include "common/EventLog.h"
#include "config/TaskRow.h"
#include "common/UserMessages.h"
#include "config/TaskTable.h"
#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"
#include "stocklist/ExportSession.h"
#include "stocklist/GridRowWriter.h"
#include "stocklist/PreviousList.h"

#include <climits>
#include <exception>
#include <optional>

namespace tallomir {

namespace {

constexpr int MillisecondsPerMinute = 60000;

// Holds the session's busy flag for a scope. The destructor clears it without asking who set it,
// so create one only after busy() was found false.
class Busy {
public:
    explicit Busy(ExportSession& session) : session_(session) { session_.setBusy(true); }
    ~Busy() { session_.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ExportSession& session_;
};

// The stock query of `task` and the job that fills the grid.
void SetGridPass(ExportSession& session, const StoreTask& task, const RefreshRequest& request)
{
    const StockQuery query = BuildStockQuery(task, request.showHidden, request.view, request.showZero);
    session.setStockQuery(query.sql);

    ExportJob& job = session.job();
    job.HiddenGroupsFilter = query.hiddenGroupsFilter;
    job.FillGrid = true;
    // An earlier export may have left its target in the session's job.
    job.Output.reset();
    job.View = request.view;
    job.SetKindsOf(task);
}

// What the pass over the session's query and job in `snapshotDir` reads.
PassKey PassKeyOf(ExportSession& session, const QString& snapshotDir)
{
    // Reads the session's current query and job, so the pass must be set up before this is called,
    // and the directory's tables must already be the ones to be read. A change in the SQL, the
    // view, a kind, the filter or the tables' identities gives another key and so a new pass.
    const ExportJob& job = session.job();
    return PassKey{snapshotDir,     session.Query1.sql().join(u'\n'), job.View, job.PriceKind, job.BalanceKind,
                   job.HiddenGroupsFilter, SnapshotIdentities(snapshotDir)};
}

} // namespace

struct StockRefresh::Started {
    StoreTask task;
    QString snapshotDir;
    std::optional<SnapshotLock> lock;   // taken before the work when a tick may not wait
};

std::optional<int> TimerIntervalOf(const QString& minutesText)
{
    bool ok = false;
    const qlonglong minutes = minutesText.toLongLong(&ok);
    // The limit is tested before multiplying, so the product fits an int: 35791 minutes give
    // 2147460000, while 35792 would pass INT_MAX. Empty or non-numeric text leaves ok false; 0 is
    // accepted and gives 0.
    if (!ok || minutes < 0 || minutes > INT_MAX / MillisecondsPerMinute)
        return std::nullopt;
    return static_cast<int>(minutes * MillisecondsPerMinute);
}

StockRefresh::StockRefresh(RefreshContext context) : context_(std::move(context)) {}

bool StockRefresh::busy() const
{
    return context_.session.busy();
}

bool StockRefresh::StoreChosen(const TaskTable& tasks, int currentStoreIndex, UserMessages& messages)
{
    // Without tasks the answer is a silent false; only a bad index brings the message. With 3
    // tasks the indexes 0 to 2 are valid.
    if (!tasks.holdsTasks())
        return false;
    // An index saved in the configuration may point past the last task: no store then.
    if (currentStoreIndex < 0 || currentStoreIndex >= tasks.taskCount()) {
        messages.showMessage(QStringLiteral("Необходимо выбрать склад!"));
        return false;
    }
    return true;
}

RefreshResult StockRefresh::RefreshBtnClick(const RefreshRequest& request, const RefreshHooks& hooks)
{
    RefreshResult result;
    if (busy() || !StoreChosen(context_.tasks, request.currentStoreIndex, context_.messages))
        return result;

    // Declared outside the try block, so the session still counts as busy while the handler's
    // message is shown, and a timer tick arriving then starts no second refresh.
    Busy inUse(context_.session);
    try {
        Started started{StoreTaskOf(context_.tasks, request.currentStoreIndex + 1), {}, {}};
        started.snapshotDir = PrepareSnapshotDir(SnapshotDirOf(context_.snapshotBase, request.currentStoreIndex),
                                                 context_.snapshotBase, context_.log);
        if (request.skipWhenTaken) {
            // A taken directory ends the refresh here without a message, before the grid is hidden
            // or the timer touched, so the window keeps its list.
            started.lock = SnapshotLock::TryAcquire(started.snapshotDir);
            if (!started.lock)
                return result;
        }
        // What the window shows and its timer happen here, on the caller's thread.
        if (hooks.hideGrid)
            hooks.hideGrid();
        result.timerInterval = TimerIntervalOf(started.task.interval);
        if (!result.timerInterval)
            throw Error(QStringLiteral("ОШИБКА! Интервал обновления \"") + started.task.interval
                        + QStringLiteral("\" склада \"") + started.task.name
                        + QStringLiteral("\" не является допустимым числом минут (от 0 до ")
                        + QString::number(INT_MAX / MillisecondsPerMinute)
                        + QStringLiteral(")! Обновление данных не произведено!"));
        if (hooks.setTimerInterval)
            hooks.setTimerInterval(*result.timerInterval);

        // The work captures this function's locals by reference: a runWork hook must not return
        // before the work has ended.
        const PassFunction work = [&](const PassProgress& progress) { run(started, request, hooks, result, progress); };
        if (hooks.runWork)
            hooks.runWork(work);
        else
            work({});
        result.outcome = RefreshResult::Outcome::Done;
        return result;
    } catch (...) {
        result.message = CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при обновлении данных!"));
    }
    result.outcome = RefreshResult::Outcome::Failed;
    // The rows may be complete already when a later step throws, such as recording the changes;
    // they are dropped so that a failed result carries no list.
    RemoveRetired(result.retiredCopies);
    result.retiredCopies.clear();
    result.rows.clear();
    result.groupTree.clear();
    result.changes = {};
    context_.messages.showMessage(result.message);
    return result;
}

void StockRefresh::run(Started& started, const RefreshRequest& request, const RefreshHooks& hooks,
                       RefreshResult& result, const PassProgress& progress)
{
    RunInSnapshot(context_, started.task, started.snapshotDir, std::move(started.lock), progress,
                  result.retiredCopies, [&] {
                      // All three steps run under the directory's lock. An exception from any of
                      // them, recordChanges() included, makes RunInSnapshot forget the last pass
                      // and the kept working tables, so the next refresh converts again.
                      SetGridPass(context_.session, started.task, request);
                      runPass(started.snapshotDir, request.keepPass, hooks, result, progress);
                      if (request.recordChanges)
                          recordChanges(started, result);
                  });
}

void StockRefresh::runPass(const QString& snapshotDir, bool keepPass, const RefreshHooks& hooks,
                           RefreshResult& result, const PassProgress& progress)
{
    ExportSession& session = context_.session;
    PassKey key = PassKeyOf(session, snapshotDir);
    // On a match the remembered rows are copied into the result and no pass runs, so hooks.runPass
    // is not called. RunInSnapshot forgets the last pass when a table was copied anew, so a match
    // needs unchanged sources.
    if (const RememberedPass* last = session.lastPass().find(key)) {
        result.balanceDate = last->outcome.BalanceDate;
        result.balanceLabel = BalanceDateLabel(last->outcome.BalanceDate);
        result.view = last->view;
        result.rows = last->rows;
        result.groupTree = last->groupTree;
        return;
    }

    GridRowWriter grid;
    const PassOutcome outcome = RunSessionPass(session, PassTargets{&grid, nullptr}, hooks.runPass,
                                               QStringLiteral("ОШИБКА! Список остатков не построен! Обновление данных не произведено!"),
                                               progress);

    result.balanceDate = outcome.BalanceDate;
    result.balanceLabel = BalanceDateLabel(outcome.BalanceDate);
    result.view = grid.view();
    result.rows = grid.takeRows();
    result.groupTree = session.groups().tree();
    // The pass read only the tables of the key, which no one replaces while the lock is held.
    if (keepPass)
        session.lastPass().remember(std::move(key), RememberedPass{outcome, result.rows, result.view, result.groupTree});
    else
        session.lastPass().forget();
}

// Needs the view and rows that runPass() put into the result. With no earlier record there is
// nothing to compare: the changes stay at their default and the list is written as the first
// record.
void StockRefresh::recordChanges(const Started& started, RefreshResult& result)
{
    ExportSession& session = context_.session;
    PreviousListMemory& records = session.previousLists();
    // The same directory and store with the same balance kind: otherwise every balance
    // would seem to have moved.
    ListOrigin origin{session.lastPass().passNumber(),
                      started.task.accountingDir + u'\t' + started.task.store + u'\t'
                          + QString::number(session.job().BalanceKind),
                      session.Query1.sql().join(u'\n')};
    const BalanceList* previous = records.read(started.snapshotDir, result.view);
    // The rows of the pass the record was found to hold, or was written from: the
    // comparison would find every item the same, as it did then.
    if (previous && records.holds(started.snapshotDir, result.view, origin)) {
        result.changes = ListChanges{true, previous->taken, {}};
        return;
    }

    BalanceList current = BalancesOf(result.rows, result.view, session.job().kinds());
    current.taken = context_.now ? context_.now() : QDateTime::currentDateTime();
    current.source = origin.source;
    current.query = origin.query;
    if (previous) {
        result.changes = CompareLists(*previous, current);
        // The record holds this very list already: what changes a later list shows since
        // its time are those since now, and nothing need be written.
        if (result.changes.compared && result.changes.items.empty() && previous->query == current.query
            && previous->items == current.items) {
            records.noteHolds(started.snapshotDir, result.view, std::move(origin));
            return;
        }
    }

    // A failed write does not fail the refresh: the list stands, and the reason goes into the
    // result and the log. Since noteHolds is skipped, the next refresh compares with the record
    // again.
    QString reason;
    if (!records.write(started.snapshotDir, std::move(current), &reason, &result.previousList)) {
        result.changesFailure = QStringLiteral("ОШИБКА! Не удалось записать список остатков для сравнения \"")
                                + started.snapshotDir + PreviousListFileName(result.view) + QStringLiteral("\": ")
                                + reason + u'!';
        context_.log.WriteLog(result.changesFailure);
        return;
    }
    records.noteHolds(started.snapshotDir, result.view, std::move(origin));
}

} // namespace tallomir
