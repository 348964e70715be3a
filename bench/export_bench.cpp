// Export of one store of the demo tree into a workbook file, end to end (snapshot,
// conversion, query, pass, save): into a new file right after one balance of the month's
// table changed (the table is copied and converted again), and repeated over unchanged
// tables into a new file and into a file that already holds 30 sheets; against a
// /usr/bin/python3 script that does the same with dbfread and openpyxl (read, filter,
// join, sort, write the same cells and styles), in the same run; and the same refresh
// into the grid, repeated, so that the workbook's own share shows.
//
//   tallomir-bench-export --dir PROGRAMDIR --work DIR [--store N] [--repeat R]
//                         [--python-repeat P] [--templates DIR] [--only new|thirty]
//
// --only runs one export into a new file (or the 30-sheet one) after one balance changed,
// and nothing else, for the peak memory of the export alone, conversion included.

#include "app/StockExport.h"
#include "common/EventLog.h"
#include "common/UserMessages.h"
#include "config/Configuration.h"
#include "config/TaskRow.h"
#include "config/TaskTable.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace tallomir;
using namespace tallomir::bench;

namespace {

struct Bench {
    QString programDir, templateDir, work;
    int store = 1;
    TaskTable tasks;
    EventLog* log = nullptr;
    QuietMessages messages;

    RefreshContext context(ExportSession& session)
    {
        return RefreshContext{programDir, templateDir, tasks, *log, messages, session, {}};
    }

    // One export into `file`; seconds, or a negative number when it failed. `pass` gets
    // the seconds of the pass alone: directory, query, walk into the sheet and the save.
    double exportTo(const QString& file, double* pass = nullptr)
    {
        ExportSession session;
        QElapsedTimer timer;
        timer.start();
        StockExport exporter(context(session));
        if (!exporter.prepare(store - 1))
            return -1;
        ExportHooks hooks;
        hooks.runPass = [&](const PassFunction& run) {
            QElapsedTimer passTimer;
            passTimer.start();
            run({});
            if (pass)
                *pass = passTimer.nsecsElapsed() / 1e9;
        };
        const ExportResult result = exporter.run(OutputTarget::File(OutputFormat::Workbook, file), hooks);
        if (!result.done || !result.workbook.sheetAdded)
            return -1;
        const double seconds = timer.nsecsElapsed() / 1e9;
        // As the window does it behind the export.
        RemoveRetired(result.retiredCopies);
        return seconds;
    }

    double refresh()
    {
        ExportSession session;
        QElapsedTimer timer;
        timer.start();
        StockRefresh refresh(context(session));
        // The rows the export takes: every group, zero rows too.
        const RefreshResult result = refresh.RefreshBtnClick({store - 1, true, ViewMode::Simple, true});
        if (!result.done())
            return -1;
        const double seconds = timer.nsecsElapsed() / 1e9;
        RemoveRetired(result.retiredCopies);
        return seconds;
    }

    double python(const QString& out, const QString& in, const QString& sheetName)
    {
        QStringList args{QStringLiteral(TALLOMIR_BENCH_DIR "/data/export_reference.py"),
                         tasks.cell(TaskTable::ColPath, store), tasks.cell(TaskTable::ColStore, store),
                         QString::number(BalanceKindOf(tasks.cell(TaskTable::ColBalanceKind, store)).value_or(1)),
                         sheetName, out};
        if (!in.isEmpty())
            args << in;
        QElapsedTimer timer;
        timer.start();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), args);
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            std::fprintf(stderr, "python failed: %s\n", python.readAllStandardError().constData());
            return -1;
        }
        return timer.nsecsElapsed() / 1e9;
    }

    QString balanceFile() const
    {
        return SourceFiles(tasks.cell(TaskTable::ColPath, store), templateDir, QDate::currentDate()).front();
    }

    // A workbook of 30 export sheets of other balance dates, made once and kept in `work`.
    QString thirtySheets()
    {
        const QString path = work + QStringLiteral("thirty.xlsx");
        if (QFileInfo::exists(path))
            return path;
        QFile file(balanceFile());
        if (!file.open(QIODevice::ReadWrite))
            return {};
        const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
        const QString building = path + QStringLiteral(".part.xlsx");
        QFile::remove(building);
        for (int day = 0; day < 30; ++day) {
            file.setFileTime(QDateTime(QDate(2020, 1, 1).addDays(day), QTime(12, 0)), QFileDevice::FileModificationTime);
            if (exportTo(building) < 0)
                return {};
        }
        file.setFileTime(written, QFileDevice::FileModificationTime);
        return QFile::rename(building, path) ? path : QString();
    }
};

QString Option(const QStringList& args, const char* name, const QString& otherwise = {})
{
    const int at = args.indexOf(QString::fromLatin1(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : otherwise;
}

double Ratio(double slow, double fast)
{
    return fast > 0 ? slow / fast : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argList = app.arguments();
    BenchArgs args;
    const char* usage = "usage: tallomir-bench-export --dir PROGRAMDIR --work DIR [--store N] [--repeat R] "
                        "[--python-repeat P] [--templates DIR] [--only new|thirty]\n";
    if (!ParseBenchArgs(argList, QCoreApplication::applicationDirPath() + u'/', usage, args))
        return 2;
    Bench bench;
    bench.programDir = args.programDir;
    bench.templateDir = args.templateDir;
    bench.store = args.store;
    bench.work = QDir(Option(argList, "--work", QDir::tempPath())).absolutePath() + u'/';
    QDir().mkpath(bench.work);
    const int pythonRepeat = std::max(1, Option(argList, "--python-repeat", QStringLiteral("2")).toInt());
    const QString only = Option(argList, "--only");

    ViewSettings settings;
    EventLog log(bench.programDir + QStringLiteral("bench.log"));
    bench.log = &log;
    if (LoadConfiguration(bench.programDir, bench.tasks, settings, log) != LoadResult::Loaded
        || bench.store > bench.tasks.taskCount()) {
        std::fprintf(stderr, "no task %d in %stallomir.cfg\n", bench.store, qPrintable(bench.programDir));
        return 1;
    }

    const QString thirty = bench.thirtySheets();
    if (thirty.isEmpty()) {
        std::fprintf(stderr, "the 30-sheet workbook could not be made\n");
        return 1;
    }
    const QString newFile = bench.work + QStringLiteral("new.xlsx");
    const QString intoThirty = bench.work + QStringLiteral("into-thirty.xlsx");
    const auto copyThirty = [&] {
        QFile::remove(intoThirty);
        QFile::copy(thirty, intoThirty);
    };

    if (!only.isEmpty()) {
        const long before = PeakRssKib();
        QFile::remove(newFile);
        if (!ChangeOneBalance(bench.balanceFile(), 0)) {
            std::fprintf(stderr, "cannot change a balance in %s\n", qPrintable(bench.balanceFile()));
            return 1;
        }
        if (only == u"thirty")
            copyThirty();
        const double seconds = bench.exportTo(only == u"thirty" ? intoThirty : newFile);
        std::printf("export (%s): %.3f s, peak RSS %.1f MB (%.1f MB before)\n", qPrintable(only), seconds,
                    PeakRssKib() / 1024.0, before / 1024.0);
        return seconds < 0;
    }

    std::vector<double> refreshTimes, changedTimes, newTimes, thirtyTimes, pythonTimes, pythonThirtyTimes,
        changedPasses, newPasses, thirtyPasses;
    for (int run = 0; run < args.repeat; ++run) {
        if (!ChangeOneBalance(bench.balanceFile(), run)) {
            std::fprintf(stderr, "cannot change a balance in %s\n", qPrintable(bench.balanceFile()));
            return 1;
        }
        double pass = 0;
        QFile::remove(newFile);
        changedTimes.push_back(bench.exportTo(newFile, &pass));
        changedPasses.push_back(pass);
        QFile::remove(newFile);
        newTimes.push_back(bench.exportTo(newFile, &pass));
        newPasses.push_back(pass);
        copyThirty();
        thirtyTimes.push_back(bench.exportTo(intoThirty, &pass));
        thirtyPasses.push_back(pass);
        refreshTimes.push_back(bench.refresh());
        if (run < pythonRepeat)
            pythonTimes.push_back(bench.python(bench.work + QStringLiteral("python.xlsx"), {},
                                               QStringLiteral("20.12.2026")));
    }
    pythonThirtyTimes.push_back(bench.python(bench.work + QStringLiteral("python-thirty.xlsx"), thirty,
                                             QStringLiteral("20.12.2026")));
    for (const auto* times : {&refreshTimes, &changedTimes, &newTimes, &thirtyTimes, &pythonTimes, &pythonThirtyTimes})
        for (double t : *times)
            if (t < 0) {
                std::fprintf(stderr, "a run failed\n");
                return 1;
            }

    const double refresh = Median(refreshTimes), changed = Median(changedTimes), fresh = Median(newTimes),
                 full = Median(thirtyTimes);
    const double python = Median(pythonTimes), pythonFull = Median(pythonThirtyTimes);
    std::printf("store %d, workbook sizes: new %.1f MB, 30 sheets %.1f MB\n", bench.store,
                QFileInfo(newFile).size() / 1e6, QFileInfo(thirty).size() / 1e6);
    std::printf("export after one balance changed, new file (median of %d): %.3f s\n", args.repeat, changed);
    std::printf("repeated refresh into the grid (median of %d):      %.3f s\n", args.repeat, refresh);
    std::printf("repeated export into a new file (median of %d):     %.3f s (workbook share %.3f s)\n", args.repeat,
                fresh, fresh - refresh);
    std::printf("repeated export into a 30-sheet file (median of %d): %.3f s (workbook share %.3f s)\n", args.repeat,
                full, full - refresh);
    std::printf("  of it the pass (directory, query, walk, save): after a change %.3f s, new %.3f s, 30 sheets %.3f s\n",
                Median(changedPasses), Median(newPasses), Median(thirtyPasses));
    std::printf("python dbfread + openpyxl, new file (%d):   %.3f s\n", static_cast<int>(pythonTimes.size()), python);
    std::printf("python, into the 30-sheet file (1):        %.3f s\n", pythonFull);
    std::printf("ratio python / ours, after a change:       %.1f\n", Ratio(python, changed));
    std::printf("ratio python / ours, repeated, new file:   %.1f\n", Ratio(python, fresh));
    std::printf("ratio python / ours, repeated, 30 sheets:  %.1f\n", Ratio(pythonFull, full));
    std::printf("ratio 30-sheet / new file (ours):          %.2f\n", Ratio(full, fresh));
    return 0;
}
