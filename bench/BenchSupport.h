#pragma once
// What the refresh benchmarks share: the files a refresh copies, cp of them as the
// yardstick, medians and the process's peak memory.

#include "source/WorkingTables.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace tallomir::bench {

struct BenchArgs {
    QString programDir;    // "/"-terminated; empty when --dir was not given
    QString templateDir;   // "/"-terminated
    int store = 1;
    int repeat = 5;
};

// --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]; the templates default to
// `defaultTemplateDir`. Returns false (after printing `usage`) when the arguments do not do.
inline bool ParseBenchArgs(const QStringList& args, const QString& defaultTemplateDir, const char* usage,
                           BenchArgs& out)
{
    out.templateDir = defaultTemplateDir;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dir")
            out.programDir = QDir(args[i + 1]).absolutePath() + u'/';
        else if (args[i] == u"--store")
            out.store = args[i + 1].toInt();
        else if (args[i] == u"--repeat")
            out.repeat = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--templates")
            out.templateDir = QDir(args[i + 1]).absolutePath() + u'/';
    }
    if (out.programDir.isEmpty() || out.store < 1) {
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

inline long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The files a refresh copies, as the snapshot finds them for `today`.
inline QStringList SourceFiles(const QString& accountingDir, const QString& templateDir, const QDate& today)
{
    const QString ck = QDir(accountingDir).filePath(QStringLiteral("dbf_ck/"));
    const QString s = QDir(accountingDir).filePath(QStringLiteral("dbf_s/"));
    return {ck + QStringLiteral("ost_") + today.toString(QStringLiteral("MMyy")) + QStringLiteral(".dbf"),
            s + QStringLiteral("sc_pdr.dbf"), s + QStringLiteral("mc_gr.dbf"), s + QStringLiteral("mc_pgr.dbf"),
            ck + QStringLiteral("ck_nspr.dbf"), templateDir + QString::fromLatin1(StockTemplateName),
            templateDir + QString::fromLatin1(UnitTemplateName)};
}

inline double CpSeconds(const QStringList& files, const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), QStringList(files) << target);
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0) {
        std::fprintf(stderr, "cp failed: %s\n", cp.readAllStandardError().constData());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace tallomir::bench
