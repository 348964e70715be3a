#pragma once
// The refresh of the selected store's stock list: snapshot, conversion, stock query and
// the pass into grid rows, shared by the main window (button, timer, view change,
// start-up) and the command-line view. Nothing here touches a widget: the caller gets
// the finished rows and swaps them into its grid model.

#include "common/ViewMode.h"
#include "source/GroupDirectory.h"
#include "stocklist/ListChanges.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/StockListPass.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tallomir {

class EventLog;
class ExportSession;
struct StoreTask;
class TaskTable;
class UserMessages;

struct RefreshContext {
    QString snapshotBase;          // ends with "/"; the snapshot directories Temp<N> are made here
    QString templateDir;           // holds alx_ost.alx and alx_edizm.alx
    TaskTable& tasks;
    EventLog& log;
    UserMessages& messages;
    ExportSession& session;
    std::function<QDate()> today;  // the month to copy; the current date when empty
    // How long a refresh or an export waits while another one (another process) has the
    // task's snapshot directory, before it gives up with a message.
    std::chrono::milliseconds lockWait = std::chrono::seconds(60);
    // The time a list is taken at, for its record of changes; the current time when empty.
    std::function<QDateTime()> now = {};
};

// The main window's state a refresh reads.
struct RefreshRequest {
    int currentStoreIndex = -1;    // task row - 1; negative (or past the last task) = no store chosen
    bool showHidden = false;       // ShowHiddenCheckBox
    ViewMode view = ViewMode::Simple;   // RadioButton1 / RadioButton2
    bool showZero = false;         // ShowZeroCheckBox
    // A timer's tick: when another process is refreshing the same snapshot directory the
    // tick does nothing at all, as it does while this program's own refresh runs.
    bool skipWhenTaken = false;
    // Compare the list with the previous one of the store and view (RefreshResult::changes)
    // and make it the previous one: the window and tallomir-cli show --changes do.
    bool recordChanges = false;
    // Keep the pass's rows in the session, so that the next refresh over the same inputs
    // gives them without a walk (the window's timer); a command that refreshes once and
    // ends has no use for the copy.
    bool keepPass = true;
};

// The work of a refresh runs from the snapshot to the end of the pass and reports its
// progress as (done, RefreshProgressMaximum): the copy, the conversion, the query and
// the list each move the bar through a part of the way.
inline constexpr int RefreshProgressMaximum = 1000;

using PassRunner = std::function<void(const PassFunction& pass)>;

struct RefreshHooks {
    std::function<void()> hideGrid;   // once the checks have passed, before the copy
    PassRunner runPass;                // runs the pass directly when empty
    // With the task's interval in milliseconds (0 = stop), as soon as it is read and
    // before the copy, so a failed copy has set the timer too.
    std::function<void(int milliseconds)> setTimerInterval;
    // Runs the work after the checks (snapshot under the directory's lock, conversion,
    // query, pass), on any thread, and lets its exceptions through; directly when empty.
    // A window runs it on a worker thread inside its progress window. The work reaches
    // the context's UserMessages and EventLog from that thread.
    PassRunner runWork;
};

struct RefreshResult {
    enum class Outcome {
        NotStarted,   // a refresh was running, no tasks, or no store chosen: nothing changed
        Failed,       // the grid is to stay hidden; `message` says why (already shown)
        Done
    };
    Outcome outcome = Outcome::NotStarted;
    // Milliseconds for the refresh timer, 0 = stop it; set once the refresh got past its
    // checks and read the task's interval, even if a later step failed.
    std::optional<int> timerInterval;
    QString message;
    QString balanceDate;               // "dd.mm.yyyy"
    QString balanceLabel;              // Label2: "Остатки на " + balanceDate
    std::vector<StockGridModel::Row> rows;   // caption row first, for StockGridModel::replaceAll
    ViewMode view = ViewMode::Simple;  // the view the rows were laid out for
    GroupTree groupTree;               // for the group tree viewer
    // The old copies the snapshot replaced that still take their space (those a conversion
    // replaced are freed beside the pass): free them with RemoveRetired once the list is
    // shown (nothing in this refresh reads them). Empty after a failure, which has freed
    // them itself.
    std::vector<std::filesystem::path> retiredCopies;
    // With RefreshRequest::recordChanges: what changed since the previous list of the
    // store and view (nothing compared when there was none, or its record was not whole).
    ListChanges changes;
    // The list compared with, freed with the result rather than in the refresh.
    BalanceList previousList;
    // The record of this list could not be written (already in the log): the next refresh
    // compares with the older one. The list itself is shown all the same.
    QString changesFailure;

    bool done() const { return outcome == Outcome::Done; }
};

// The task's interval in minutes as timer milliseconds (0 stops the timer); nullopt for a
// text that is not a whole number of minutes a timer can hold.
std::optional<int> TimerIntervalOf(const QString& minutesText);

class StockRefresh {
public:
    explicit StockRefresh(RefreshContext context);

    // The one guard of a refresh: nothing happens while another refresh runs or when the
    // table holds no tasks; a missing store choice is said once and nothing else changes.
    // Every message goes through the context's UserMessages exactly once, failures
    // included; `result.message` repeats the failure's text for callers that log or exit
    // on it. Never throws. The database connection is closed at the end, also on failure.
    // The snapshot directory is locked against other processes from the copy to the end
    // of the pass. Sources that have not changed are not copied again, working tables
    // still made from them are not converted again, and a pass over the same query and
    // the same tables as the session's last one gives that pass's rows again.
    RefreshResult RefreshBtnClick(const RefreshRequest& request, const RefreshHooks& hooks = {});

    // Steps 2 and 3 of the guard, which need no session: the table holds tasks and
    // `currentStoreIndex` names one of them ("Необходимо выбрать склад!" otherwise).
    static bool StoreChosen(const TaskTable& tasks, int currentStoreIndex, UserMessages& messages);

    // True while a refresh runs on the context's session, through this object or another
    // one (a timer tick then starts no second one).
    bool busy() const;

private:
    struct Started;
    void run(Started& started, const RefreshRequest& request, const RefreshHooks& hooks, RefreshResult& result,
             const PassProgress& progress);
    void runPass(const QString& snapshotDir, bool keepPass, const RefreshHooks& hooks, RefreshResult& result,
                 const PassProgress& progress);
    // Under the snapshot directory's lock, after the pass.
    void recordChanges(const Started& started, RefreshResult& result);

    RefreshContext context_;
};

} // namespace tallomir
