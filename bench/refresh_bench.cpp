// One store's refresh end to end (snapshot, conversion, query, pass into the grid model)
// against `cp` of the same source files over their previous copies in the same run: a
// refresh after one balance of the month's table changed, a refresh repeated with the
// sources unchanged (in the same session, as the window's timer does it, and in a new
// one, as a new tallomir-cli run does); with the process's peak memory against the size
// of that table. The changed table gets a last-write time of a few seconds ago: a time
// of the last two seconds proves nothing on a share with coarse timestamps, so a table
// written that recently is always copied, and the timer's next refresh comes minutes
// after a posting, not within two seconds.
//
//   tallomir-bench-refresh --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]
//
// PROGRAMDIR holds tallomir.cfg (tallomir-demo --config writes one); the templates are
// taken from beside this program unless --templates says otherwise.

#include "common/EventLog.h"
#include "app/StockRefresh.h"
#include "common/UserMessages.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace tallomir;
using namespace tallomir::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchArgs args;
    if (!ParseBenchArgs(app.arguments(), QCoreApplication::applicationDirPath() + u'/',
                        "usage: tallomir-bench-refresh --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]\n",
                        args))
        return 2;
    const QString& programDir = args.programDir;
    const QString& templateDir = args.templateDir;
    const int store = args.store, repeat = args.repeat;

    TaskTable tasks;
    ViewSettings settings;
    EventLog log(programDir + QStringLiteral("bench.log"));
    QuietMessages messages;
    if (LoadConfiguration(programDir, tasks, settings, log) != LoadResult::Loaded || store > tasks.taskCount()) {
        std::fprintf(stderr, "no task %d in %stallomir.cfg\n", store, qPrintable(programDir));
        return 1;
    }
    const QDate today = QDate::currentDate();
    const QStringList files = SourceFiles(tasks.cell(TaskTable::ColPath, store), templateDir, today);
    QTemporaryDir scratch;

    const long rssBefore = PeakRssKib();
    ExportSession session;
    StockRefresh refresh(RefreshContext{programDir, templateDir, tasks, log, messages, session, {}});
    StockGridModel model;
    std::vector<double> changedTimes, unchangedTimes, newSessionTimes, cpTimes, beforePassTimes, queryTimes,
        walkTimes, freeTimes;
    std::size_t rows = 0;
    // One refresh; false when it failed. The stages are noted for a refresh after a change.
    const auto timedRefresh = [&](std::vector<double>& times, bool stages, ExportSession* newSession = nullptr) {
        QElapsedTimer timer;
        timer.start();
        // The pass's first progress report comes once the directory is loaded and the
        // query is open; what follows is the walk into the grid rows.
        double passStart = 0, walkStart = 0, passEnd = 0;
        RefreshHooks hooks;
        hooks.runPass = [&](const PassFunction& pass) {
            passStart = timer.nsecsElapsed() / 1e9;
            walkStart = -1;
            pass([&](int, int) {
                if (walkStart < 0)
                    walkStart = timer.nsecsElapsed() / 1e9;
            });
            passEnd = timer.nsecsElapsed() / 1e9;
        };
        RefreshResult result = (newSession ? StockRefresh(RefreshContext{programDir, templateDir, tasks, log,
                                                                         messages, *newSession, {}})
                                           : refresh)
                                   .RefreshBtnClick({store - 1, true, ViewMode::Simple, false}, hooks);
        if (!result.done()) {
            std::fprintf(stderr, "refresh failed: %s\n", qPrintable(result.message));
            return false;
        }
        rows = result.rows.size();
        model.replaceAll(std::move(result.rows), result.view);
        times.push_back(timer.nsecsElapsed() / 1e9);
        // As the window does it behind the grid it has shown.
        QElapsedTimer freeing;
        freeing.start();
        RemoveRetired(result.retiredCopies);
        if (stages)
            freeTimes.push_back(freeing.nsecsElapsed() / 1e9);
        if (stages) {
            beforePassTimes.push_back(passStart);
            queryTimes.push_back(walkStart - passStart);
            walkTimes.push_back(passEnd - walkStart);
        }
        return true;
    };
    // The first copies, for cp to copy over as the refresh copies over its snapshot.
    CpSeconds(files, scratch.path());
    for (int run = 0; run < repeat; ++run) {
        if (!PostAndCp(files, run, scratch.path(), cpTimes))
            return 1;
        if (!timedRefresh(changedTimes, true) || !timedRefresh(unchangedTimes, false))
            return 1;
    }
    // The peak of one session, as the window or a tallomir-cli run has it; the runs in a
    // second session come after it.
    const double peakMb = PeakRssKib() / 1024.0;
    for (int run = 0; run < repeat; ++run) {
        ExportSession another;
        if (!timedRefresh(newSessionTimes, false, &another))
            return 1;
    }

    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    const double balanceMb = QFileInfo(files[0]).size() / 1048576.0;
    const double changed = Median(changedTimes), unchanged = Median(unchangedTimes), cpSeconds = Median(cpTimes);
    std::printf("source files copied:         %.1f MB (balance table %.1f MiB)\n", bytes / 1e6, balanceMb);
    std::printf("grid rows of store %d:        %zu\n", store, rows);
    std::printf("cp over the previous copies: %.4f s (median of %d)\n", cpSeconds, repeat);
    std::printf("refresh after one change:    %.3f s  = %.1f x cp\n", changed, changed / cpSeconds);
    std::printf("  snapshot and conversion:   %.3f s\n", Median(beforePassTimes));
    std::printf("  directory and query:       %.3f s\n", Median(queryTimes));
    std::printf("  walk into grid rows:       %.3f s\n", Median(walkTimes));
    std::printf("  then, behind the grid, freeing the replaced copies: %.3f s\n", Median(freeTimes));
    std::printf("refresh repeated, unchanged: %.3f s  = %.1f x cp\n", unchanged, unchanged / cpSeconds);
    const double fresh = Median(newSessionTimes);
    std::printf("  the same in a new session: %.3f s  = %.1f x cp\n", fresh, fresh / cpSeconds);
    std::printf("peak RSS before refresh:     %.1f MiB\n", rssBefore / 1024.0);
    std::printf("peak RSS:                    %.1f MiB = %.2f x the balance table\n", peakMb, peakMb / balanceMb);
    return 0;
}
