#include "stocklist/gui/TExportForm.h"
#include "common/gui/CentreOnScreen.h"

#include "common/ErrorText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>

namespace tallomir {

namespace {

// Events are let through this often while a pass runs; more often costs the pass
// more time than the progress bar is worth.
constexpr qint64 EventIntervalMs = 30;

// One thread for every pass of the program's life: the memory a pass frees is there for
// the next one, where threads that come and go would each keep their own store of it.
class OneWorker : public QThreadPool {
public:
    OneWorker()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
};

QThreadPool& WorkerThread()
{
    static OneWorker pool;
    return pool;
}

} // namespace

TExportForm::TExportForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Выгрузка данных об остатках"));
    setModal(true);
    setFixedSize(438, 91);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Ход выгрузки данных"));
    ProgressBar1->setGeometry(9, 41, 417, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

bool TExportForm::startPass(QString* error)
{
    if (passRunning_) {
        if (error)
            *error = QStringLiteral("Выгрузка данных уже выполняется.");
        return false;
    }
    passRunning_ = true;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    return true;
}

bool TExportForm::runPass(const PassFunction& pass, QString* error)
{
    if (!startPass(error))
        return false;

    bool ok = false;
    QString failure;
    QTimer::singleShot(0, this, [&] {
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const PassProgress progress = [&](int position, int maximum) {
            showProgress(position, maximum);
            if (sinceEvents.elapsed() >= EventIntervalMs) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        };
        try {
            pass(progress);
            ok = true;
        } catch (...) {
            failure = CurrentErrorText(QStringLiteral("ОШИБКА! Выгрузка данных прервана непредвиденной ошибкой."));
        }
        passRunning_ = false;
        done(ok ? QDialog::Accepted : QDialog::Rejected);
    });
    exec();
    passRunning_ = false;
    if (!ok && error)
        *error = failure;
    return ok;
}

bool TExportForm::runInBackground(const PassFunction& work, QString* error)
{
    if (!startPass(error))
        return false;

    // The worker only stores its progress; the bar reads it at the pace of a display.
    std::atomic<int> position{0}, maximum{100};
    bool ok = false;
    QString failure;
    QTimer poll;
    poll.setInterval(int(EventIntervalMs));
    connect(&poll, &QTimer::timeout, this, [&] { showProgress(position.load(), maximum.load()); });
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, this, [&] {
        poll.stop();
        showProgress(position.load(), maximum.load());
        passRunning_ = false;
        done(ok ? QDialog::Accepted : QDialog::Rejected);
    });
    watcher.setFuture(QtConcurrent::run(&WorkerThread(), [&] {
        try {
            work([&](int done, int of) {
                maximum.store(of);
                position.store(done);
            });
            ok = true;
        } catch (...) {
            failure = CurrentErrorText(QStringLiteral("ОШИБКА! Выгрузка данных прервана непредвиденной ошибкой."));
        }
    }));
    poll.start();
    exec();
    // exec() normally ends through the watcher; when something else ended it, the work
    // still runs and may be waiting for a message box: events go on until it is over.
    while (!watcher.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    passRunning_ = false;
    if (!ok && error)
        *error = failure;
    return ok;
}

void TExportForm::runLater(std::function<void()> work)
{
    // The pool's only thread takes its tasks in order; its destructor, at the end of the
    // program, waits for the last one.
    WorkerThread().start(std::move(work));
}

void TExportForm::showProgress(int position, int maximum)
{
    maximum = std::max(maximum, 0);
    if (ProgressBar1->maximum() != maximum)
        ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(std::clamp(position, 0, maximum));
}

void TExportForm::showEvent(QShowEvent* event)
{
    // In the middle of the screen, not over the main window: that may sit in a corner,
    // or be hidden in the notification area when the timer starts a refresh.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

void TExportForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0.0, QColor(24, 64, 128));
    gradient.setColorAt(1.0, QColor(96, 150, 210));
    p.fillRect(rect(), gradient);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.15);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(9, 8, width() - 18, 28), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
    QFont note = font();
    note.setPointSizeF(note.pointSizeF() * 0.9);
    p.setFont(note);
    p.setPen(QColor(230, 238, 250));
    p.drawText(QRect(9, 60, width() - 18, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Подождите, идет обработка данных..."));
}

void TExportForm::closeEvent(QCloseEvent* event)
{
    // The window goes away only when the pass is over.
    if (passRunning_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TExportForm::reject()
{
    if (!passRunning_)
        QDialog::reject();
}

} // namespace tallomir
