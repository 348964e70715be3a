#pragma once
// A program directory with its tallomir.cfg over a generated accounting tree, the
// command-line view run as its own process, and the refresh run in this process.

#include "support/GridLines.h"
#include "stocklist/support/PassChain.h"

#include "DemoTree.h"
#include "app/StockRefresh.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace tallomir::testing {

// QProcess wants an application object.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "tallomir-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `stdoutFile`: where standard output goes instead of being read back ("" = read back).
inline CliRun RunCli(const QStringList& arguments, const QString& stdoutFile = {})
{
    QProcess process;
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"), arguments);
    CliRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Gives `file` the last-write time `secondsAgo` seconds before now, with `nanoseconds`.
inline bool SetAge(const QString& file, int secondsAgo, long nanoseconds = 0)
{
    const timespec times[2] = {{std::time(nullptr), 0}, {std::time(nullptr) - secondsAgo, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
}

class DemoProgram {
public:
    explicit DemoProgram(int items = 150, int stores = 3, std::uint64_t seed = 11)
    {
        programDir = temp.path() + QStringLiteral("/program/");
        accountingDir = temp.path() + QStringLiteral("/finecko/");
        summary = generate(accountingDir, items, stores, seed);
        demo::WriteDemoConfiguration(programDir, accountingDir, summary);
        LoadConfiguration(programDir, tasks, settings, log);
    }

    static demo::DemoTreeSummary generate(const QString& dir, int items, int stores, std::uint64_t seed)
    {
        demo::DemoTreeOptions options;
        options.outDir = dir;
        options.items = items;
        options.stores = stores;
        options.seed = seed;
        return demo::GenerateDemoTree(options);
    }

    QString balanceFile() const { return summary.currentBalanceFile; }

    // Every accounting table last written a minute ago: old enough to be trusted as unchanged.
    void ageSources()
    {
        for (QDirIterator it(accountingDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            SetAge(it.next(), 60);
    }

    RefreshContext context(ExportSession& session)
    {
        return RefreshContext{programDir, QStringLiteral(TALLOMIR_BIN_DIR "/"), tasks, log, messages, session, {}};
    }

    // The refresh of store 1 in a session of its own (or `session`), as grid lines.
    QStringList refreshLines(ExportSession* session = nullptr, const RefreshRequest& request = {0, true, ViewMode::Simple, false})
    {
        ExportSession own;
        StockRefresh refresh(context(session ? *session : own));
        const RefreshResult result = refresh.RefreshBtnClick(request);
        if (!result.done())
            return {QStringLiteral("failed: ") + result.message};
        return GridLines(result.rows);
    }

    QTemporaryDir temp;
    QString programDir;
    QString accountingDir;
    demo::DemoTreeSummary summary;
    TaskTable tasks;
    ViewSettings settings;
    EventLog log{temp.path() + QStringLiteral("/in-process.log")};
    RecordedMessages messages;
};

} // namespace tallomir::testing
