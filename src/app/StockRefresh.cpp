#include "app/StockRefresh.h"

#include "common/Error.h"
#include "common/ErrorText.h"
#include "config/StoreTask.h"
#include "common/UserMessages.h"
#include "config/TaskTable.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"
#include "stocklist/ExportSession.h"
#include "stocklist/GridRowWriter.h"

#include <climits>
#include <exception>

namespace tallomir {

namespace {

constexpr int MillisecondsPerMinute = 60000;

class Busy {
public:
    explicit Busy(ExportSession& session) : session_(session) { session_.setBusy(true); }
    ~Busy() { session_.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ExportSession& session_;
};

// The connection is open only while a refresh needs it, whatever way the refresh ends.
class Disconnect {
public:
    explicit Disconnect(ExportSession& session) : session_(session) {}
    ~Disconnect()
    {
        try {
            session_.disconnect();
        } catch (...) {
        }
    }
    Disconnect(const Disconnect&) = delete;
    Disconnect& operator=(const Disconnect&) = delete;

private:
    ExportSession& session_;
};

} // namespace

std::optional<int> TimerIntervalOf(const QString& minutesText)
{
    bool ok = false;
    const qlonglong minutes = minutesText.toLongLong(&ok);
    if (!ok || minutes < 0 || minutes > INT_MAX / MillisecondsPerMinute)
        return std::nullopt;
    return static_cast<int>(minutes * MillisecondsPerMinute);
}

void PrepareStockPass(ExportSession& session, const StoreTask& task, const QString& snapshotDir,
                      const RefreshRequest& request)
{
    session.connectTo(snapshotDir);
    session.ToAlxConvertClick();

    const StockQuery query = BuildStockQuery(task, request.showHidden, request.view, request.showZero);
    session.setStockQuery(query.sql);

    ExportJob& job = session.job();
    job.HiddenGroupsFilter = query.hiddenGroupsFilter;
    job.FillGrid = true;
    job.ExcelToFile = false;
    job.ExcelVisible = false;
    job.View = request.view;
    job.SetKindsOf(task);
    job.ExcelFileName = QStringLiteral("Temp.xls");
}

StockRefresh::StockRefresh(RefreshContext context) : context_(std::move(context)) {}

bool StockRefresh::busy() const
{
    return context_.session.busy();
}

bool StockRefresh::StoreChosen(const TaskTable& tasks, int currentStoreIndex, UserMessages& messages)
{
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

    Busy inUse(context_.session);
    try {
        run(request, hooks, result);
        result.outcome = RefreshResult::Outcome::Done;
        return result;
    } catch (...) {
        result.message = CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка при обновлении данных!"));
    }
    result.outcome = RefreshResult::Outcome::Failed;
    result.rows.clear();
    result.groupTree.clear();
    context_.messages.showMessage(result.message);
    return result;
}

void StockRefresh::run(const RefreshRequest& request, const RefreshHooks& hooks, RefreshResult& result)
{
    ExportSession& session = context_.session;
    const StoreTask task = StoreTaskOf(context_.tasks, request.currentStoreIndex + 1);

    if (hooks.hideGrid)
        hooks.hideGrid();
    const QString snapshotDir = PrepareSnapshotDir(
        SnapshotDirOf(context_.programDir, request.currentStoreIndex), context_.programDir, context_.log);

    result.timerInterval = TimerIntervalOf(task.interval);
    if (!result.timerInterval)
        throw Error(QStringLiteral("ОШИБКА! Интервал обновления \"") + task.interval
                             + QStringLiteral("\" склада \"") + task.name
                             + QStringLiteral("\" не является допустимым числом минут (от 0 до ")
                             + QString::number(INT_MAX / MillisecondsPerMinute)
                             + QStringLiteral(")! Обновление данных не произведено!"));
    if (hooks.setTimerInterval)
        hooks.setTimerInterval(*result.timerInterval);

    const QString& accountingDir = task.accountingDir;
    const QDate today = context_.today ? context_.today() : QDate::currentDate();
    if (!CopySourceTables(accountingDir, snapshotDir, context_.templateDir, today, context_.log,
                          context_.messages))
        throw Error(QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"")
                             + accountingDir + QStringLiteral("\"! Обновление данных не произведено!"));

    Disconnect disconnectAtEnd(session);
    PrepareStockPass(session, task, snapshotDir, request);

    GridRowWriter grid;
    PassOutcome outcome;
    bool passed = false;
    const PassFunction pass = [&](const PassProgress& progress) {
        outcome = session.ConvertButtonClick(PassTargets{&grid, nullptr}, progress);
        passed = true;
    };
    if (hooks.runPass)
        hooks.runPass(pass);
    else
        pass({});
    if (!passed)
        throw Error(QStringLiteral("ОШИБКА! Список остатков не построен! Обновление данных не произведено!"));

    result.balanceDate = outcome.BalanceDate;
    result.balanceLabel = BalanceDateLabel(outcome.BalanceDate);
    result.view = grid.view();
    result.rows = grid.takeRows();
    result.groupTree = session.groups().tree();
}

} // namespace tallomir
