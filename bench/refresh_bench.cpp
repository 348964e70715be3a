// One store's refresh end to end (snapshot, conversion, query, pass into the grid model)
// against `cp` of the same source files in the same run, and the process's peak memory.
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
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace tallomir;
using namespace tallomir::bench;

namespace {

class QuietMessages : public UserMessages {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
};

} // namespace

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
    std::vector<double> refreshTimes, cpTimes, beforePassTimes, queryTimes, walkTimes;
    std::size_t rows = 0;
    for (int run = 0; run < repeat; ++run) {
        cpTimes.push_back(CpSeconds(files, scratch.path()));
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
        RefreshResult result = refresh.RefreshBtnClick({store - 1, true, ViewMode::Simple, false}, hooks);
        if (!result.done()) {
            std::fprintf(stderr, "refresh failed: %s\n", qPrintable(result.message));
            return 1;
        }
        rows = result.rows.size();
        model.replaceAll(std::move(result.rows), result.view);
        refreshTimes.push_back(timer.nsecsElapsed() / 1e9);
        beforePassTimes.push_back(passStart);
        queryTimes.push_back(walkStart - passStart);
        walkTimes.push_back(passEnd - walkStart);
    }

    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    const double refreshSeconds = Median(refreshTimes), cpSeconds = Median(cpTimes);
    std::printf("source files copied:      %.1f MB\n", bytes / 1e6);
    std::printf("grid rows of store %d:     %zu\n", store, rows);
    std::printf("refresh (median of %d):   %.3f s\n", repeat, refreshSeconds);
    std::printf("  snapshot and conversion: %.3f s\n", Median(beforePassTimes));
    std::printf("  directory and query:     %.3f s\n", Median(queryTimes));
    std::printf("  walk into grid rows:     %.3f s\n", Median(walkTimes));
    std::printf("cp of the same files:     %.4f s\n", cpSeconds);
    std::printf("ratio refresh / cp:       %.1f\n", refreshSeconds / cpSeconds);
    std::printf("peak RSS before refresh:  %.1f MB\n", rssBefore / 1024.0);
    std::printf("peak RSS:                 %.1f MB\n", PeakRssKib() / 1024.0);
    return 0;
}
