/*
 * Exercises the event log, which keeps its lines in memory and writes them to a file in
 * Windows-1251 with CR LF endings. The tests hand it a clock they control, write lines, and
 * compare lines() with the bytes on disk. They also pin down when the file is replaced, and that a
 * log which cannot be written goes on working in memory after a single report.
 */
#include "common/EventLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tallomir;

namespace {

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDateTime At(int hour, int minute, int second)
{
    return QDateTime(QDate(2004, 3, 1), QTime(hour, minute, second));
}

class EventLogTest : public ::testing::Test {
protected:
    QString logPath() const { return dir_.filePath(QStringLiteral("tallomir.log")); }
    // The clock reads through the pointer at each call, so a test moves time by assigning to its
    // own variable. That variable must outlive the log.
    EventLog makeLog(QDateTime* now)
    {
        return EventLog(logPath(), [now] { return *now; });
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(EventLogTest, LineStartsWithTheTimeStamp)
{
    QDateTime now = At(9, 5, 7);
    EventLog log = makeLog(&now);
    log.WriteLog(QStringLiteral("утро"));
    now = At(21, 0, 59);
    log.WriteLog(QStringLiteral("вечер"));
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("2004-03-01  09:05:07   утро"),
                                        QStringLiteral("2004-03-01  21:00:59   вечер")}));
}

TEST_F(EventLogTest, TwoLinesInOneSecondKeepTheirOrderAndLandOnDiskIn1251WithCrLf)
{
    QDateTime now = At(9, 5, 7);
    EventLog log = makeLog(&now);
    log.WriteLog(QStringLiteral("Ёж №1"));
    // The expected literal below is split after \xB9 because a hex escape takes in every hex digit
    // that follows; joined, \xB91 would be read as one number.
    log.WriteLog(QStringLiteral("второй"));
    // Ё = A8, ж = E6, № = B9; в т о р о й = E2 F2 EE F0 EE E9.
    EXPECT_EQ(ReadAll(logPath()), QByteArray("2004-03-01  09:05:07   \xA8\xE6 \xB9" "1\r\n"
                                             "2004-03-01  09:05:07   \xE2\xF2\xEE\xF0\xEE\xE9\r\n"));
}

TEST_F(EventLogTest, FileHoldsOnlyTheLinesSinceTheLastClear)
{
    QDateTime now = At(10, 0, 0);
    EventLog log = makeLog(&now);
    log.WriteLog(QStringLiteral("a"));
    // clear() empties the lines in memory at once, but the file changes only with the next
    // WriteLog, which then replaces the whole content.
    log.clear();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(ReadAll(logPath()), QByteArray("2004-03-01  10:00:00   a\r\n")); // untouched until the next line
    log.WriteLog(QStringLiteral("b"));
    EXPECT_EQ(ReadAll(logPath()), QByteArray("2004-03-01  10:00:00   b\r\n"));
}

TEST_F(EventLogTest, NewRunReplacesTheOldFileOnlyWhenItWrites)
{
    {
        QFile old(logPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old run\r\n");
    }
    QDateTime now = At(11, 0, 0);
    EventLog log = makeLog(&now);
    // Clearing before anything was written must not touch the file of the earlier run either.
    log.clear();
    EXPECT_EQ(ReadAll(logPath()), QByteArray("old run\r\n"));
    log.WriteLog(QStringLiteral("new"));
    EXPECT_EQ(ReadAll(logPath()), QByteArray("2004-03-01  11:00:00   new\r\n"));
    // Hidden files are listed too, so a temporary file left beside the log would show up.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tallomir.log")});
}

TEST_F(EventLogTest, UnwritableFileIsReportedOnceAndNeverThrows)
{
    QStringList reports;
    const QString path = dir_.filePath(QStringLiteral("absent/tallomir.log"));
    EventLog log(path, [] { return At(12, 0, 0); }, [&](const QString& text) { reports << text; });
    EXPECT_NO_THROW(log.WriteLog(QStringLiteral("one")));
    EXPECT_NO_THROW(log.WriteLog(QStringLiteral("two")));
    // Clearing does not arm the report again: three writes fail, yet only the first one is
    // reported.
    log.clear();
    EXPECT_NO_THROW(log.WriteLog(QStringLiteral("three")));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(path)) << reports.front().toStdString();
    // Lines are kept although the file fails; "one" and "two" are gone only because of the clear.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("2004-03-01  12:00:00   three")});
}

TEST_F(EventLogTest, ThrowingFailureReportDoesNotEscape)
{
    // The missing directory makes the write fail, which brings the throwing callback into play.
    EventLog log(dir_.filePath(QStringLiteral("absent/x.log")), {},
                 [](const QString&) { throw std::runtime_error("box failed"); });
    EXPECT_NO_THROW(log.WriteLog(QStringLiteral("x")));
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(EventLogTest, DefaultClockGivesTheStampPattern)
{
    EventLog log(logPath());
    log.WriteLog(QStringLiteral("x"));
    ASSERT_EQ(log.lines().size(), 1);
    const QString line = log.lines().front();
    // The real clock gives an unknown time, so only the shape is checked: 10 characters of date, 2
    // blanks and 8 of time make the 20 that are parsed, and 3 blanks come before the text.
    EXPECT_TRUE(QDateTime::fromString(line.left(20), QStringLiteral("yyyy-MM-dd  hh:mm:ss")).isValid());
    EXPECT_EQ(line.mid(20), QStringLiteral("   x"));
}

TEST_F(EventLogTest, CharacterOutside1251IsWrittenAsQuestionMark)
{
    QDateTime now = At(13, 0, 0);
    EventLog log = makeLog(&now);
    log.WriteLog(QStringLiteral("путь /tmp/\u4E2D"));
    EXPECT_EQ(ReadAll(logPath()), QByteArray("2004-03-01  13:00:00   \xEF\xF3\xF2\xFC /tmp/?\r\n"));
}
