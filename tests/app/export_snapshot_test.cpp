// The export beside a refresh of the same store in another process: both work in one
// snapshot directory, one at a time, so the list and every sheet come out as if each had
// run alone, and the workbook stays whole.

#include "DemoProgram.h"
#include "workbook/WorkbookTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

bool SetWritten(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

class ExportSnapshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    ExportSnapshot() { demo.ageSources(); }

    // The balance table as posted on `day`: its sheet is named by that date, and the
    // table is copied and converted again by whichever run comes first.
    QString postOn(const QDate& day)
    {
        EXPECT_TRUE(SetWritten(demo.balanceFile(), QDateTime(day, QTime(12, 0))));
        return day.toString(u"dd.MM.yyyy"_s);
    }

    static constexpr int Items = 600;
    DemoProgram demo{Items, 2};
    const QStringList show{"show", "--dir", demo.programDir, "--show-hidden"};
};

TEST_F(ExportSnapshot, AnExportAndAListOfOneStoreAtOnceAreEachThoseOfASingleRun)
{
    const CliRun single = RunCli(show);
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    ASSERT_GT(single.out.count(u'\n'), 100);
    const QString alone = demo.temp.path() + u"/alone.xlsx"_s;
    postOn(QDate(2025, 1, 1));
    const CliRun lone = RunCli({"export", "--dir", demo.programDir, alone});
    ASSERT_EQ(lone.exitCode, 0) << lone.err.toStdString();
    const QJsonObject reference = ReadWithOpenpyxl(alone);
    const QJsonValue sheet = reference[u"data"][u"01.01.2025"];
    ASSERT_GT(sheet[u"max_row"].toInt(), Items);

    const QString book = demo.temp.path() + u"/книга.xlsx"_s;
    QJsonArray dates;
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        const QString date = postOn(QDate(2025, 2, 1).addDays(round));
        dates.prepend(date);
        QProcess list, exporting;
        const QString cli = QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli");
        // Either may come first to the directory.
        if (round % 2 == 0)
            list.start(cli, show);
        exporting.start(cli, {"export", "--dir", demo.programDir, book});
        if (round % 2 != 0)
            list.start(cli, show);
        ASSERT_TRUE(list.waitForFinished(120000));
        ASSERT_TRUE(exporting.waitForFinished(120000));
        EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()), single.out) << "round " << round;
        EXPECT_EQ(exporting.exitCode(), 0) << exporting.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(exporting.readAllStandardOutput()), book + u"\nдобавлен лист "_s + date + u'\n')
            << "round " << round;
    }

    const QJsonObject written = ReadWithOpenpyxl(book);
    EXPECT_EQ(written[u"sheets"].toArray(), dates);
    for (const QJsonValue& date : dates)
        EXPECT_EQ(written[u"data"][date.toString()], sheet) << date.toString().toStdString();
    EXPECT_FALSE(QFile::exists(book + u"-old.xlsx"_s));
}

// Two stores exported into one workbook at once, each with a balance date of its own:
// the workbook is extended by one export after the other, so both sheets are in it.
TEST_F(ExportSnapshot, TwoStoresExportedIntoOneWorkbookAtOnceBothGetTheirSheet)
{
    // Store 2 comes from an accounting tree of its own, posted on another day.
    const QString otherTree = demo.temp.path() + u"/finecko2/"_s;
    const demo::DemoTreeSummary other = DemoProgram::generate(otherTree, 300, 2, 5);
    demo.tasks.setCell(TaskTable::ColPath, 2, otherTree);
    SaveConfiguration(demo.programDir, demo.tasks, demo.settings);
    const QString book = demo.temp.path() + u"/общая.xlsx"_s;
    const QString cli = QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli");
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        const QString first = postOn(QDate(2025, 3, 1).addDays(round));
        ASSERT_TRUE(SetWritten(other.currentBalanceFile, QDateTime(QDate(2025, 4, 1).addDays(round), QTime(12, 0))));
        const QString second = QDate(2025, 4, 1).addDays(round).toString(u"dd.MM.yyyy"_s);
        QFile::remove(book);
        QProcess one, two;
        one.start(cli, {"export", "--dir", demo.programDir, "--store", "1", book});
        two.start(cli, {"export", "--dir", demo.programDir, "--store", "2", book});
        ASSERT_TRUE(one.waitForFinished(120000));
        ASSERT_TRUE(two.waitForFinished(120000));
        EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
        EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(one.readAllStandardOutput()).contains(u"добавлен лист "_s + first));
        EXPECT_TRUE(QString::fromUtf8(two.readAllStandardOutput()).contains(u"добавлен лист "_s + second));
        QStringList sheets = Workbook::open(book).sheetNames();
        sheets.sort();
        EXPECT_EQ(sheets, (QStringList{first, second})) << "round " << round;
        const QStringList left = QDir(demo.temp.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter(u"общая"_s), QStringList{u"общая.xlsx"_s}) << "round " << round;
    }
    EXPECT_EQ(ReadWithOpenpyxl(book)[u"sheets"].toArray().size(), 2);
}

} // namespace
