// The refresh's data side on a big tree: snapshot copy, conversion and one store's stock
// query, against `cp` of the same files in the same run.
//
//   tallomir-bench-snapshot --tree DIR --date YYYY-MM-DD [--store N] [--reps R] [--work DIR]
//                           [--templates DIR]

#include "common/EventLog.h"
#include "common/UserMessages.h"
#include "common/StoreTask.h"
#include "dbase/SqlDatabase.h"
#include "source/Conversion.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// Times the stages one after another with direct calls, without a window or a configuration file.
// Each repetition runs cp, then copies the tables into a snapshot, converts them there through a
// fresh database connection, and walks one store's query to its end. The stages depend on that
// order, since conversion and query both work on the snapshot just copied. The timings gather in
// vectors, whose medians are printed at the end.
struct Silent : UserMessages {
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the two middle
// values: 1, 2, 3, 4 gives 2.5. The vector must not be empty, which reps of at least 1 ensures
// here.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString tree, work = QDir::tempPath() + u"/tallomir-bench-snapshot"_s, templates = app.applicationDirPath();
    QDate date = QDate::currentDate();
    int store = 1, reps = 5;
    const QStringList args = app.arguments();
    // Arguments are read in pairs: an unknown key is skipped with its value, and a last key
    // without a value is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == u"--tree"_s) tree = value;
        else if (key == u"--work"_s) work = value;
        else if (key == u"--templates"_s) templates = value;
        else if (key == u"--date"_s) date = QDate::fromString(value, Qt::ISODate);
        else if (key == u"--store"_s) store = value.toInt();
        else if (key == u"--reps"_s) reps = std::max(1, value.toInt());
    }
    if (tree.isEmpty() || !date.isValid()) {
        std::fputs("usage: tallomir-bench-snapshot --tree DIR --date YYYY-MM-DD [--store N] [--reps R] [--work DIR]\n",
                   stderr);
        return 2;
    }
    const QString accounting = QDir(tree).absolutePath() + u'/';
    const QString program = QDir(work).absolutePath() + u'/';
    const QString templateDir = QDir(templates).absolutePath() + u'/';
    // The whole work directory is deleted here and again at the end, so --work must name one that
    // holds nothing to keep. This comes before the log is opened, because the log lives inside it.
    QDir(program).removeRecursively();
    QDir().mkpath(program + u"cp"_s);

    StoreTask task;
    task.row = 1;
    task.name = u"Склад "_s + QString::number(store);
    task.store = QString::number(store);
    task.balanceKind = BalanceFree;

    // The balance table is named by month and year: 2026-12-20 gives ost_1226.dbf.
    const QStringList cpSources{
        accounting + u"dbf_ck/ost_"_s + date.toString(u"MMyy"_s) + u".dbf"_s, accounting + u"dbf_s/sc_pdr.dbf"_s,
        accounting + u"dbf_s/mc_gr.dbf"_s, accounting + u"dbf_s/mc_pgr.dbf"_s, accounting + u"dbf_ck/ck_nspr.dbf"_s,
        templateDir + u"alx_ost.alx"_s, templateDir + u"alx_edizm.alx"_s};

    EventLog log(program + u"tallomir.log"_s);
    Silent messages;
    std::vector<double> cpTimes, copyTimes, convertTimes, queryTimes, totalTimes;
    int rows = 0;
    for (int rep = 0; rep < reps; ++rep) {
        QElapsedTimer t;
        t.start();
        // The call waits for cp to exit and returns a negative number if it could not start or
        // crashed, so the test catches those cases too. The first repetition creates the files,
        // later ones overwrite them.
        if (QProcess::execute(u"cp"_s, QStringList(cpSources) << program + u"cp/"_s) != 0) {
            std::fputs("cp failed\n", stderr);
            return 1;
        }
        cpTimes.push_back(Seconds(t));

        // From here one clock runs through all stages, and each stage's time is found by
        // subtraction. With readings of 0.4, 1.0 and 1.3 s, the copy took 0.4, the conversion 0.6
        // and the query 0.3.
        t.restart();
        const QString snapshot = PrepareSnapshotDir(SnapshotDirOf(program, 0), program, log);
        if (!CopySourceTables(accounting, snapshot, templateDir, date, log, messages)) {
            std::fputs("the snapshot copy failed\n", stderr);
            return 1;
        }
        const double copy = Seconds(t);

        dbase::Database database;
        // PATH names the snapshot, so conversion and query work on the copies and not on the
        // accounting tree.
        database.params() = QStringList{u"PATH="_s + snapshot, u"DEFAULT DRIVER=dBASE"_s, u"ENABLE BCD=FALSE"_s};
        database.connect();
        dbase::Query query3(database);
        ToAlxConvertClick(query3);
        const double convert = Seconds(t) - copy;

        const StockQuery stock = BuildStockQuery(task, true, ViewMode::Simple, false);
        dbase::Query query1(database);
        query1.sql().append(stock.sql);
        query1.open();
        // Reset in each repetition, so the printed count is that of one walk and not a sum.
        rows = 0;
        for (query1.first(); !query1.eof(); query1.next()) {
            // Every field is fetched and dropped, so that the query time includes reading the
            // values.
            for (int f = 0; f < query1.fieldCount(); ++f)
                (void)query1.field(f);
            ++rows;
        }
        // Disconnecting before the last reading counts its cost in the query stage.
        database.disconnect();
        const double total = Seconds(t);
        copyTimes.push_back(copy);
        convertTimes.push_back(convert);
        queryTimes.push_back(total - copy - convert);
        totalTimes.push_back(total);
        std::fprintf(stderr, "rep %d: cp %.3f s, ours %.3f s (copy %.3f, conversion %.3f, query %.3f)\n", rep + 1,
                     cpTimes.back(), total, copy, convert, total - copy - convert);
    }

    // RUSAGE_SELF leaves out the cp child processes. Linux gives the peak in KiB, hence the
    // division by 1024 below.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Each median is taken on its own, so the stage medians need not add up to the total. Copies
    // of 1, 2, 9 and conversions of 9, 2, 1 have medians of 2 and 2, but their sums 10, 4, 10 have
    // a median of 10.
    const double cp = Median(cpTimes), ours = Median(totalTimes);
    std::printf("snapshot bench: %d repetitions, store %d, %d stock rows\n", reps, store, rows);
    std::printf("  cp of the 7 files     %8.3f s (median)\n", cp);
    std::printf("  snapshot copy         %8.3f s\n", Median(copyTimes));
    std::printf("  conversion            %8.3f s\n", Median(convertTimes));
    std::printf("  stock query + walk    %8.3f s\n", Median(queryTimes));
    std::printf("  copy+conversion+query %8.3f s (median)\n", ours);
    std::printf("  ratio to cp           %8.1f x\n", ours / cp);
    std::printf("  peak memory (RSS)     %8.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    QDir(program).removeRecursively();
    return 0;
}
