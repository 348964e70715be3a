#include "app/SnapshotWork.h"

#include "common/Error.h"
#include "common/EventLog.h"
#include "common/StoreTask.h"
#include "source/FileCopy.h"
#include "source/SourceSnapshot.h"
#include "stocklist/ExportSession.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace tallomir {

namespace {

// Where each part of the work starts on the progress bar, in thousandths: the copy is
// quick, the conversion and the query take the most time, the walk the rest.
constexpr int ConversionStarts = 150;
constexpr int QueryStarts = 500;
constexpr int ListStarts = 850;

void Report(const PassProgress& progress, int position)
{
    if (progress)
        progress(position, RefreshProgressMaximum);
}

// The connection is open only while the work needs it, whatever way the work ends.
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

// Removes the files handed over on a thread of its own; waits for it when destroyed.
// Those it cannot take (no thread to be had) stay with the caller.
class FreeBeside {
public:
    explicit FreeBeside(std::vector<std::filesystem::path>& files)
    {
        try {
            remover_ = std::thread([taken = files] { RemoveRetired(taken); });
            files.clear();
        } catch (const std::system_error&) {
        }
    }
    ~FreeBeside()
    {
        if (remover_.joinable())
            remover_.join();
    }
    FreeBeside(const FreeBeside&) = delete;
    FreeBeside& operator=(const FreeBeside&) = delete;

private:
    std::thread remover_;
};

} // namespace

QString SourceCopyFailure(const QString& accountingDir)
{
    return QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + accountingDir
           + QStringLiteral("\"! Обновление данных не произведено!");
}

PassOutcome RunSessionPass(ExportSession& session, const PassTargets& targets, const PassRunner& runner,
                           const QString& notRun, const PassProgress& work)
{
    PassOutcome outcome;
    bool passed = false;
    const PassFunction pass = [&](const PassProgress& passProgress) {
        const PassProgress walk = [&](int position, int maximum) {
            if (passProgress)
                passProgress(position, maximum);
            if (maximum > 0)
                Report(work, ListStarts + int(qint64(RefreshProgressMaximum - ListStarts) * position / maximum));
        };
        outcome = session.ConvertButtonClick(targets, walk);
        passed = true;
    };
    if (runner)
        runner(pass);
    else
        pass({});
    if (!passed)
        throw Error(notRun);
    return outcome;
}

void RunInSnapshot(const RefreshContext& context, const StoreTask& task, const QString& snapshotDir,
                   std::optional<SnapshotLock> lock, const PassProgress& progress,
                   std::vector<std::filesystem::path>& retired, const std::function<void()>& pass)
{
    ExportSession& session = context.session;
    Report(progress, 0);
    if (!lock)
        lock = SnapshotLock::Acquire(snapshotDir, context.lockWait);

    const QDate today = context.today ? context.today() : QDate::currentDate();
    SnapshotCopy copy = CopySourceTablesReusing(
        task.accountingDir, snapshotDir, context.templateDir, today, context.log, context.messages,
        [&](int done, int total) { Report(progress, ConversionStarts * done / std::max(total, 1)); });
    retired.insert(retired.end(), copy.retired.begin(), copy.retired.end());
    if (!copy.copied)
        throw Error(copy.failure.isEmpty() ? SourceCopyFailure(task.accountingDir) : copy.failure);

    // Once the working tables are made, the copies they replaced are read no more: their
    // space is freed beside the pass (tens of milliseconds for the big ones), before the
    // list is shown.
    std::optional<FreeBeside> freeing;
    try {
        Disconnect disconnectAtEnd(session);
        Report(progress, ConversionStarts);
        session.connectTo(snapshotDir);
        for (const QString& table : copy.trustedTables)
            session.Database1.trustNumbers(table);
        if (!copy.unchanged) {
            // A table copied anew: the last pass cannot be the one of these tables, and
            // its rows would only add to the conversion's peak of memory.
            session.lastPass().forget();
            if (copy.earlierStock)
                session.Database1.convertedBefore(QStringLiteral("alx_ost"), copy.earlierStock->stockTable,
                                                  copy.earlierStock->balance, std::move(copy.earlierStock->begun));
            session.ToAlxConvertClick();
            if (const QString unrecorded = NoteWorkingTablesWritten(snapshotDir); !unrecorded.isEmpty())
                context.log.WriteLog(unrecorded);
            freeing.emplace(retired);
        }
        Report(progress, QueryStarts);
        pass();
    } catch (...) {
        // Kept working tables may be what failed (cut short by a power loss, say): the
        // next run makes them again.
        session.lastPass().forget();
        if (const QString unrecorded = ForgetWorkingTables(snapshotDir); !unrecorded.isEmpty())
            context.log.WriteLog(unrecorded);
        // A fault of a copied table is the accounting table's: named so.
        try {
            throw;
        } catch (const Error& error) {
            const QString named = NamedAfterSources(error.text(), snapshotDir, copy.tables);
            if (named != error.text())
                throw Error(named);
            throw;
        }
    }
    Report(progress, RefreshProgressMaximum);
}

} // namespace tallomir
