/*
 * Keeps the log lines in memory and, at each write, encodes them all and replaces the file under
 * one mutex, so writes from two threads cannot overtake each other.
 */
#include "common/EventLog.h"

#include "common/CodePage.h"
#include "common/ReplaceFile.h"

namespace tallomir {

EventLog::EventLog(QString filePath, Clock clock, FailureReport onFailure)
    : filePath_(std::move(filePath)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      onFailure_(std::move(onFailure))
{
}

void EventLog::WriteLog(const QString& text)
{
    // Logging must never end the operation that logs: whatever goes wrong here is at
    // most reported, once per run.
    try {
        QMutexLocker locked(&mutex_);
        lines_.append(clock_().toString(QStringLiteral("yyyy-MM-dd  hh:mm:ss   ")) + text);

        QString content;
        for (const QString& line : std::as_const(lines_))
            content += line + QStringLiteral("\r\n");
        QString reason;
        if (ReplaceFile(filePath_, Encode(CodePage::Cp1251, content), &reason) || failureReported_)
            return;
        failureReported_ = true;
        // Released before the callback, which may then log or clear without blocking on this
        // mutex; the flag set under the lock keeps a second thread from reporting too.
        locked.unlock();
        if (onFailure_)
            onFailure_(QStringLiteral("ВНИМАНИЕ! Не удается записать журнал событий %1 (%2). "
                                      "Записи журнала в этом сеансе могут быть не сохранены.")
                           .arg(filePath_, reason));
    } catch (...) {
    }
}

// The file stays untouched until the next WriteLog, which writes only lines added since.
void EventLog::clear()
{
    QMutexLocker locked(&mutex_);
    lines_.clear();
}

} // namespace tallomir
