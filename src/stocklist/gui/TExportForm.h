#pragma once
// The stock list window: a small borderless modal window with a progress bar, shown
// for the length of one stock list pass and closed as soon as the pass ends.

#include "stocklist/StockListPass.h"

#include <QDialog>

class QProgressBar;

namespace tallomir {

class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(QWidget* parent = nullptr);

    // Shows the window modally, runs `pass` once the window is up and closes the window
    // when the pass returns or throws. false with the error's text in *error when the
    // pass threw (or a pass is already running).
    bool runPass(const PassFunction& pass, QString* error);
    // The same with `work` on a worker thread: the window opens at once and repaints, its
    // bar follows the work's progress (reported from that thread), and the window closes
    // when the work has returned or thrown. Everything else the work touches it must reach
    // in a way safe from that thread.
    bool runInBackground(const PassFunction& work, QString* error);
    // Runs `work` on the same worker thread without waiting for it: after the work of any
    // pass started before, before that of any pass started after, and before the program
    // ends. For work whose result nobody waits for (freeing space); it must not throw.
    static void runLater(std::function<void()> work);
    bool isPassRunning() const { return passRunning_; }

    // Escape does not end a pass.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // false (with the reason) when a pass is already running.
    bool startPass(QString* error);
    void showProgress(int position, int maximum);

    QProgressBar* ProgressBar1 = nullptr;   // objectName "ProgressBar1"
    bool passRunning_ = false;
};

} // namespace tallomir
