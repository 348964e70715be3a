/*
 * Builds the main form first, then the windows that need it, and attaches their handles before the
 * layout tables are filled. Recording is switched on before the form exists, so no message box can
 * block a test. With refreshes off, the session handle is cleared before attaching.
 */
#include "app/support/MainWindow.h"

#include <QApplication>
#include <QTimer>

namespace tallomir::testing {

MainWindow::MainWindow(const TinyProgram& program, const Options& options)
    : MainWindow(ProgramPlaces::Beside(program.programDir), *program.log, options)
{
}

MainWindow::MainWindow(const ProgramPlaces& places, EventLog& log, const Options& options)
{
    messages.setRecording(true);
    fileDialogs.setRecording(true);
    form_ = std::make_unique<TMainForm>(places, tasks, log, messages);
    if (!options.timer)
        form_->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    windows_ = std::make_unique<ProgramWindows>(ProgramWindowsContext{*form_, tasks, session, log, messages, fileDialogs});
    MainFormWindows handles = windows_->handles();
    if (!options.refreshes)
        handles.Session = nullptr;
    form_->attachWindows(handles);
    form_->FillLayoutTables();
}

MainWindow::~MainWindow() = default;

void MainWindow::show(const QSize& size)
{
    form_->resize(size);
    form_->show();
}

void MainWindow::showAndActivate(const QSize& size)
{
    show(size);
    QApplication::setActiveWindow(form_.get());
    // Activation can queue further events, so the queue is emptied several times and not once.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace tallomir::testing
