#pragma once
// The main window of a test as the program builds it: over a program directory (a
// TinyProgram's, or the places given), with every window the program creates after it,
// message boxes and file choosers recorded instead of shown. A test shows it and lets the
// window system activate it as at start-up, when the activation reads tallomir.cfg and
// refreshes the first store.

#include "app/gui/MessageBoxes.h"
#include "app/support/SampleTask.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/TMainForm.h"
#include "common/ProgramPlaces.h"
#include "common/gui/FileDialogs.h"
#include "config/TaskTable.h"
#include "source/support/TinyProgram.h"
#include "stocklist/ExportSession.h"

#include <QSize>
#include <memory>

namespace tallomir::testing {

struct MainWindowOptions {
    // The stock list window's session is attached, so a refresh runs; without it a
    // refresh stops after its checks.
    bool refreshes = true;
    // The refresh timer stays as the window starts it (ticking every second until the
    // first refresh sets the task's interval).
    bool timer = true;
};

class MainWindow {
public:
    using Options = MainWindowOptions;

    explicit MainWindow(const TinyProgram& program, const Options& options = {});
    MainWindow(const ProgramPlaces& places, EventLog& log, const Options& options = {});
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window at `size` without activating it.
    void show(const QSize& size = QSize(760, 540));
    // Shows it and lets the window system activate it (offscreen: at once).
    void showAndActivate(const QSize& size = QSize(760, 540));

    TMainForm& form() { return *form_; }
    ProgramWindows& windows() { return *windows_; }

    TaskTable tasks;
    MessageBoxes messages;
    FileDialogs fileDialogs;
    ExportSession session;

private:
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<ProgramWindows> windows_;   // the main window's children: gone first
};

} // namespace tallomir::testing
