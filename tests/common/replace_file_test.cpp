#include "common/FileSizeLimit.h"
#include "common/ReplaceFile.h"

#include <QDir>
#include <QFile>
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
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    const QByteArray old(100, 'o');
    ASSERT_TRUE(ReplaceFile(path, old));

    QString reason;
    bool replaced = true;
    {
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        replaced = ReplaceFile(path, QByteArray(100000, 'n'), &reason);
    }
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
}

TEST(ReplaceFile, MissingDirectoryFailsWithAReason)
{
    QTemporaryDir dir;
    QString reason;
    EXPECT_FALSE(ReplaceFile(dir.filePath(QStringLiteral("absent/out.txt")), QByteArray("x"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}
