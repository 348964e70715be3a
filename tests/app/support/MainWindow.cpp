#include "app/support/MainWindow.h"

#include "config/Configuration.h"

#include <QApplication>
#include <QFile>
#include <QStringEncoder>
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
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void SaveSampleTask(const QString& programDir, const QString& accountingDir, const QString& excelFileName,
                    const QString& interval)
{
    TaskTable tasks;
    tasks.setRows(2);
    tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Основной склад"));
    tasks.setCell(TaskTable::ColPath, 1, accountingDir);
    tasks.setCell(TaskTable::ColExcelFileName, 1, excelFileName);
    tasks.setCell(TaskTable::ColInterval, 1, interval);
    tasks.setCell(TaskTable::ColStore, 1, QStringLiteral("1"));
    tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Прейскурантская"));
    tasks.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("Текущее"));
    SaveConfiguration(programDir, tasks, ViewSettings{});
}

void WriteConfigText(const QString& programDir, const QString& text)
{
    QFile file(programDir + QString::fromLatin1(ConfigFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    file.write(QStringEncoder("windows-1251").encode(crlf));
}

} // namespace tallomir::testing
