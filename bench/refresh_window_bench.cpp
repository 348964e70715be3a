// The same refresh as tallomir-bench-refresh, through the main window (offscreen): the
// button's command with the progress window, the rows swapped into the grid's model and
// the grid painted, after one balance changed and repeated unchanged; against cp of the
// same files in the same run, with peak memory.
//
//   tallomir-bench-refresh-window --dir PROGRAMDIR [--store N] [--repeat R]
//
// PROGRAMDIR holds tallomir.cfg and, as the window wants them, the two templates.

#include "common/EventLog.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "config/TaskTable.h"
#include "dialogs/gui/TGroupForm.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/TExportForm.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace tallomir;
using namespace tallomir::bench;

// Drives the real form without a user: it builds the window and its helper forms, lets the
// activation load the tasks, picks the store, then times pairs of refreshes against cp. Every
// timed refresh goes through one form and one session, so the second of a pair meets what the
// first left behind. Failures are looked for once, after the last run and before a median is
// printed.
int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is constructed, so it must be set before that; a
    // platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchArgs args;
    if (!ParseBenchArgs(app.arguments(), {}, "usage: tallomir-bench-refresh-window --dir PROGRAMDIR [--store N] [--repeat R]\n",
                        args))
        return 2;
    const QString& programDir = args.programDir;
    const int store = args.store, repeat = args.repeat;

    // The peak only ever rises, so the starting figure has to be taken before the window exists.
    const long rssBefore = PeakRssKib();
    MessageBoxes messages;
    messages.setRecording(true);
    EventLog log(programDir + QStringLiteral("bench.log"));
    TaskTable tasks;
    ExportSession session;
    TMainForm form(programDir, tasks, log, messages);
    // Declared after the form, so both are destroyed before it; a Qt parent that went first would
    // delete these stack objects itself.
    TExportForm exportForm(&form);
    TGroupForm groupForm(&form);
    MainFormWindows windows;
    windows.ExportForm = &exportForm;
    windows.GroupForm = &groupForm;
    windows.Session = &session;
    form.attachWindows(windows);
    form.FillLayoutTables();
    form.resize(1000, 700);
    form.show();
    QApplication::setActiveWindow(&form);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();   // the activation loads tallomir.cfg and refreshes store 1
    form.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    // The task table is filled by the events processed above, so the store number cannot be
    // checked earlier.
    if (store > tasks.taskCount()) {
        std::fprintf(stderr, "no task %d in %stallomir.cfg\n", store, qPrintable(programDir));
        return 1;
    }
    form.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(store - 1);
    form.ComboBox1Change();

    const QStringList files = SourceFiles(tasks.cell(TaskTable::ColPath, store), programDir, QDate::currentDate());
    QTemporaryDir scratch;
    std::vector<double> refreshTimes, unchangedTimes, cpTimes;
    // The clock covers the command, an immediate repaint and the events still pending. Timer1 is
    // stopped after the reading, so that it cannot start a refresh between the timed ones.
    const auto timedRefresh = [&](std::vector<double>& times) {
        QElapsedTimer timer;
        timer.start();
        form.RefreshBtnClick();
        form.findChild<QTableView*>(QStringLiteral("DataGrid"))->repaint();
        QApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e9);
        form.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    };
    // Untimed: it creates the targets, so that each timed cp overwrites existing files.
    CpSeconds(files, scratch.path());
    for (int run = 0; run < repeat; ++run) {
        // The order matters: the posting changes the table, the first refresh takes the change in,
        // and the second finds the sources as the first left them.
        if (!PostAndCp(files, run, scratch.path(), cpTimes))
            return 1;
        timedRefresh(refreshTimes);
        timedRefresh(unchangedTimes);
    }
    if (!messages.recordedTexts().isEmpty() || form.findChild<QTableView*>(QStringLiteral("DataGrid"))->isHidden()) {
        std::fprintf(stderr, "refresh failed: %s\n", qPrintable(messages.recordedTexts().join(u'\n')));
        return 1;
    }

    const double refreshSeconds = Median(refreshTimes), cpSeconds = Median(cpTimes);
    std::printf("grid rows of store %d:     %d\n", store, form.findChild<StockGridModel*>(QStringLiteral("DataGridModel"))->rows());
    const double unchangedSeconds = Median(unchangedTimes);
    std::printf("cp of the same files:     %.4f s (median of %d)\n", cpSeconds, repeat);
    std::printf("window refresh after one change: %.3f s = %.1f x cp\n", refreshSeconds, refreshSeconds / cpSeconds);
    std::printf("window refresh repeated:  %.3f s = %.1f x cp\n", unchangedSeconds, unchangedSeconds / cpSeconds);
    std::printf("peak RSS before window:   %.1f MB\n", rssBefore / 1024.0);
    std::printf("peak RSS:                 %.1f MB\n", PeakRssKib() / 1024.0);
    return 0;
}
