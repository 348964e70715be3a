// The workbook file's lifecycle where the folder turns read-only after the backup was
// made: the save fails with a message naming the file and the cause, and the user's
// workbook is still there under its own name, byte for byte.

#include "stocklist/support/PassChain.h"
#include "workbook/WorkbookTestSupport.h"

#include "common/Error.h"
#include "stocklist/WorkbookFileNames.h"
#include "stocklist/WorkbookLock.h"
#include "stocklist/WorkbookRowWriter.h"

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

constexpr uid_t Nobody = 65534;

TEST(WorkbookFile, AFolderMadeReadOnlyAfterTheBackupKeepsTheOriginal)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath(QStringLiteral("книги"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/остатки.xlsx");
    RunScript(QStringLiteral("make_workbook.py"), {path});
    const QByteArray before = FileBytes(path);
    // The folder belongs to the user the export runs as, who can take its write permission away.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    // A death-test child drops root (which writes anywhere) before it tries.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(Nobody) != 0)
                std::_Exit(2);
            RecordedMessages messages;
            WorkbookRowWriter writer(messages, QStringLiteral("Склад"), folder);
            PassStart start;
            start.job.Output = OutputTarget::File(OutputFormat::Workbook, path);
            start.job.BalanceKind = BalanceCurrent;
            start.balanceDate = QStringLiteral("15.03.2026");
            if (!writer.begin(start) || !QFile::exists(BackupFileName(path)))
                std::_Exit(3);
            ::chmod(QFile::encodeName(folder).constData(), 0555);
            writer.WriteReportHeader();
            writer.WriteGroupHeader(QStringLiteral("Краски"));
            writer.WriteSubgroupHeader(QStringLiteral("Белые"));
            try {
                writer.finish();
            } catch (const Error& error) {
                writer.abandon();
                std::_Exit(error.text().contains(path) && error.text().contains(QStringLiteral("нет права записи")) ? 0 : 4);
            }
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(FileBytes(path), before);
    // The backup could not be taken away in a read-only folder: it is the same file. Nor
    // could the empty lock file, whose lock went with the process.
    QDir(folder).remove(QFileInfo(BackupFileName(path)).fileName());
    QDir(folder).remove(QFileInfo(WorkbookLockFileName(path)).fileName());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("остатки.xlsx")});
}

TEST(WorkbookFile, Names)
{
    EXPECT_EQ(XlsxFileName(QStringLiteral("/d/ost.xls")), QStringLiteral("/d/ost.xlsx"));
    EXPECT_EQ(XlsxFileName(QStringLiteral("/d/OST.XLS")), QStringLiteral("/d/OST.xlsx"));
    EXPECT_EQ(XlsxFileName(QStringLiteral("/d/ost.xlsx")), QStringLiteral("/d/ost.xlsx"));
    EXPECT_EQ(XlsxFileName(QStringLiteral("/d/ost")), QStringLiteral("/d/ost"));
    EXPECT_EQ(BackupFileName(QStringLiteral("/d/остатки.xlsx")), QStringLiteral("/d/остатки.xlsx-old.xlsx"));
    EXPECT_EQ(OfficeLockFileName(QStringLiteral("/d/остатки.xlsx")), QStringLiteral("/d/.~lock.остатки.xlsx#"));
}

TEST(WorkbookFile, OneExportAtATimeAndNoLockFileLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("остатки.xlsx"));
    {
        const WorkbookLock held = WorkbookLock::Acquire(path, std::chrono::seconds(1));
        EXPECT_TRUE(held.held());
        EXPECT_TRUE(QFile::exists(WorkbookLockFileName(path)));
        try {
            WorkbookLock::Acquire(path, std::chrono::milliseconds(200));
            ADD_FAILURE() << "a second lock while the first is held";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(path)) << error.what();
            EXPECT_TRUE(error.text().contains(QStringLiteral("другая выгрузка"))) << error.what();
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A waiter gets the lock the moment it is given up, on the file then in place.
    auto first = std::make_unique<WorkbookLock>(WorkbookLock::Acquire(path, std::chrono::seconds(1)));
    std::thread giveUp([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.reset();
    });
    const WorkbookLock second = WorkbookLock::Acquire(path, std::chrono::seconds(10));
    giveUp.join();
    EXPECT_TRUE(second.held());
    EXPECT_TRUE(QFile::exists(WorkbookLockFileName(path)));
}

} // namespace
