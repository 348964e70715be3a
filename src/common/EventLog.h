#pragma once
// The event log: every line of this run, time-stamped, rewritten whole to tallomir.log.

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace tallomir {

class EventLog {
public:
    using Clock = std::function<QDateTime()>;
    // Called once per run when the file cannot be written, with a Russian text naming it.
    using FailureReport = std::function<void(const QString&)>;

    explicit EventLog(QString filePath, Clock clock = {}, FailureReport onFailure = {});

    // Appends "yyyy-MM-dd  hh:mm:ss   " + text and rewrites the whole file in
    // Windows-1251 with CR LF through a temporary name. Never throws. A refresh's worker
    // thread writes here too: one line at a time.
    void WriteLog(const QString& text);

    // LogMemo is emptied at every activation of the main window.
    void clear();
    const QStringList& lines() const { return lines_; }
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& filePath) { filePath_ = filePath; }

private:
    QString filePath_;
    Clock clock_;
    FailureReport onFailure_;
    QStringList lines_;
    bool failureReported_ = false;
    QMutex mutex_;
};

} // namespace tallomir
