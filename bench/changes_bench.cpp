// What the changes since the previous list add to a refresh: the same store refreshed
// with and without the comparison and its record, in turns in one run, after a posting
// in the month's table (the timer's refresh on a working day) and with nothing posted
// (the pass remembered, where the comparison weighs most); then the comparison's own
// steps on the list of that store.
//
//   tallomir-bench-changes --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]

#include "app/StockRefresh.h"
#include "common/EventLog.h"
#include "common/UserMessages.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "common/ReplaceFile.h"
#include "source/FileCopy.h"
#include "source/SourceSnapshot.h"
#include "stocklist/ExportSession.h"
#include "stocklist/PreviousList.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tallomir;
using namespace tallomir::bench;

namespace {

template <typename F>
double Seconds(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* usage = "usage: tallomir-bench-changes --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]\n";
    BenchArgs args;
    if (!ParseBenchArgs(app.arguments(), QCoreApplication::applicationDirPath() + u'/', usage, args))
        return 2;
    TaskTable tasks;
    ViewSettings settings;
    EventLog log(args.programDir + QStringLiteral("bench.log"));
    QuietMessages messages;
    if (LoadConfiguration(args.programDir, tasks, settings, log) != LoadResult::Loaded || args.store > tasks.taskCount()) {
        std::fprintf(stderr, "no task %d in %stallomir.cfg\n", args.store, qPrintable(args.programDir));
        return 1;
    }
    const QStringList files = SourceFiles(tasks.cell(TaskTable::ColPath, args.store), args.templateDir,
                                          QDate::currentDate());
    const int storeNumber = tasks.cell(TaskTable::ColStore, args.store).toInt();
    ExportSession session;
    StockRefresh refresh(RefreshContext{args.programDir, args.templateDir, tasks, log, messages, session, {}});
    std::size_t rows = 0;
    int changed = 0;   // at the last refresh that found changes
    RefreshResult last;
    const auto timed = [&](bool record, std::vector<double>& times) {
        RefreshRequest request{args.store - 1, true, ViewMode::Simple, false};
        request.recordChanges = record;
        // The rows of the refresh before are freed outside the time, as the grid frees
        // them when it takes the new ones; every refresh frees one list either way.
        RefreshResult before = std::move(last);
        times.push_back(Seconds([&] { last = refresh.RefreshBtnClick(request); }));
        if (!last.done()) {
            std::fprintf(stderr, "refresh failed: %s\n", qPrintable(last.message));
            std::exit(1);
        }
        RemoveRetired(last.retiredCopies);
        rows = last.rows.size();
        if (record && !last.changes.items.empty())
            changed = last.changes.count();
    };

    std::vector<double> postedPlain, postedWith, samePlain, sameWith;
    timed(true, postedWith);   // a first record, and the tables copied once
    postedWith.clear();
    int posting = 0;
    for (int run = 0; run < args.repeat; ++run) {
        for (const bool record : {false, true}) {
            if (!ChangeOneBalance(files[0], posting++, storeNumber)) {
                std::fprintf(stderr, "cannot change a balance in %s\n", qPrintable(files[0]));
                return 1;
            }
            timed(record, record ? postedWith : postedPlain);
        }
        // Nothing posted since the list just recorded.
        timed(false, samePlain);
        timed(true, sameWith);
    }

    // The steps on their own, on the list of the last refresh.
    const QString snapshotDir = SnapshotDirOf(args.programDir, args.store - 1);
    const StockKinds kinds = session.job().kinds();
    std::vector<double> listing, reading, comparing, encoding, writing;
    std::size_t recordBytes = 0;
    for (int run = 0; run < args.repeat; ++run) {
        BalanceList current;
        listing.push_back(Seconds([&] { current = BalancesOf(last.rows, ViewMode::Simple, kinds); }));
        std::optional<BalanceList> previous;
        reading.push_back(Seconds([&] { previous = ReadPreviousList(snapshotDir, ViewMode::Simple); }));
        if (!previous) {
            std::fprintf(stderr, "no record in %s\n", qPrintable(snapshotDir));
            return 1;
        }
        current.taken = QDateTime::currentDateTime();
        current.source = previous->source;
        current.query = previous->query;
        comparing.push_back(Seconds([&] { (void)CompareLists(*previous, current); }));
        QByteArray bytes;
        encoding.push_back(Seconds([&] { bytes = EncodePreviousList(current); }));
        const QString file = snapshotDir + PreviousListFileName(ViewMode::Simple);
        writing.push_back(Seconds([&] { ReplaceFile(file, bytes, nullptr, FileSync::None); }));
        recordBytes = std::size_t(bytes.size());
    }

    const auto share = [](double with, double plain) { return 100.0 * (with - plain) / plain; };
    const double pp = Median(postedPlain), pw = Median(postedWith), sp = Median(samePlain), sw = Median(sameWith);
    std::printf("grid rows of task %d:                 %zu (changes found at a posting: %d)\n", args.store, rows,
                changed);
    std::printf("refresh after a posting, plain:       %.3f s (median of %d)\n", pp, args.repeat);
    std::printf("  the same with the changes:          %.3f s = %.3f x plain (%+.1f %%)\n", pw, pw / pp, share(pw, pp));
    std::printf("refresh with nothing posted, plain:   %.3f s (the pass remembered)\n", sp);
    std::printf("  the same with the changes:          %.3f s = %.3f x plain (%+.1f %%)\n", sw, sw / sp, share(sw, sp));
    std::printf("the comparison's steps, of the refresh after a posting:\n");
    std::printf("  items of the grid rows:             %.4f s = %.2f %%\n", Median(listing), 100 * Median(listing) / pp);
    std::printf("  reading the record (%.1f MB):        %.4f s = %.2f %%\n", recordBytes / 1e6, Median(reading),
                100 * Median(reading) / pp);
    std::printf("  comparing:                          %.4f s = %.2f %%\n", Median(comparing),
                100 * Median(comparing) / pp);
    std::printf("  encoding the record:                %.4f s = %.2f %%\n", Median(encoding),
                100 * Median(encoding) / pp);
    std::printf("  writing it (a rename over the old): %.4f s = %.2f %%\n", Median(writing), 100 * Median(writing) / pp);
    std::printf("  (the window's refreshes read the record they wrote from memory)\n");
    return 0;
}
