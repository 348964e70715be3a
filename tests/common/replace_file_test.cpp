#include "support/FileSizeLimit.h"
#include "common/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomir;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(ReplaceFile, CreatesAndReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(ReplaceFile(path, QByteArray("first version, rather long\r\n")));
    ASSERT_TRUE(ReplaceFile(path, QByteArray("second\r\n")));
    EXPECT_EQ(ReadAll(path), QByteArray("second\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
}

TEST(ReplaceFile, WriteFailingMidwayLeavesTheOldFileWhole)
{
    for (const FileSync sync : {FileSync::ToDisk, FileSync::None}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        const QByteArray old(100, 'o');
        ASSERT_TRUE(ReplaceFile(path, old));

        QString reason;
        bool replaced = true;
        {
            tallomir::testing::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            replaced = ReplaceFile(path, QByteArray(100000, 'n'), &reason, sync);
        }
        EXPECT_FALSE(replaced);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }
}

TEST(ReplaceFile, MissingDirectoryFailsWithAReason)
{
    for (const FileSync sync : {FileSync::ToDisk, FileSync::None}) {
        QTemporaryDir dir;
        QString reason;
        EXPECT_FALSE(ReplaceFile(dir.filePath(QStringLiteral("absent/out.txt")), QByteArray("x"), &reason, sync));
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(ReplacingFile, WithoutSyncReplacesInOneRenameAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.dbf"));
    ASSERT_TRUE(ReplaceFile(path, QByteArray("old"), nullptr, FileSync::None));
    {
        ReplacingFile file(path, FileSync::None);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("new, longer", 11));
        // Until the rename the old file is what readers see.
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        ASSERT_TRUE(file.seek(0));
        ASSERT_TRUE(file.write("N", 1));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("New, longer"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("table.dbf")});

    for (const FileSync sync : {FileSync::None, FileSync::ToDisk}) {
        ReplacingFile abandoned(path, sync);
        ASSERT_TRUE(abandoned.open());
        ASSERT_TRUE(abandoned.write("lost", 4));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("New, longer"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("table.dbf")});
}
