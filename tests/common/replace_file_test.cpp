/*
 * Checks that a file is replaced whole or not at all, and that file names survive the way between
 * raw bytes and QString. ReplaceFile does the replacement in one call; ReplacingFile shows its
 * steps: open, then writes, seeks and copies, then commit, with the old contents in place until
 * then and kept if commit is not reached. Most checks end by reading the target back and listing
 * the directory, where a leftover temporary file would show. The name tests use byte strings that
 * are not valid UTF-8, since Linux allows them.
 */
#include "support/FileSizeLimit.h"
#include "common/FileName.h"
#include "common/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tallomir;

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, so a missing target fails
// the comparison with a readable value.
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
    // The first text is the longer one, so writing over it without cutting the file would leave
    // its tail behind "second".
    ASSERT_TRUE(ReplaceFile(path, QByteArray("first version, rather long\r\n")));
    ASSERT_TRUE(ReplaceFile(path, QByteArray("second\r\n")));
    EXPECT_EQ(ReadAll(path), QByteArray("second\r\n"));
    // QDir::Hidden is needed to list names that begin with a dot, which a temporary file may have.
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
            // The old 100 bytes fit under the limit and the new 100000 do not, so the write breaks
            // off after it has begun. The block ends the limit's life before the results are read.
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
        // The parent directory is not made on the way; its absence is an error with a reason in
        // both modes.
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
        // Going back changes one byte in place: "new, longer" becomes "New, longer" and its length
        // stays 11.
        ASSERT_TRUE(file.seek(0));
        ASSERT_TRUE(file.write("N", 1));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("New, longer"));
    // A temporary file readable by its owner alone must not pass that mode on to the finished
    // file.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("table.dbf")});

    // Each object leaves its scope without commit, which has to drop the written bytes and the
    // temporary file in both modes.
    for (const FileSync sync : {FileSync::None, FileSync::ToDisk}) {
        ReplacingFile abandoned(path, sync);
        ASSERT_TRUE(abandoned.open());
        ASSERT_TRUE(abandoned.write("lost", 4));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("New, longer"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("table.dbf")});
}

TEST(ReplacingFile, ALinkStaysALinkAndAReplacedFileKeepsItsMode)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(ReplaceFile(real, QByteArray("old")));
    // 0640 differs from the 0644 a new file gets under the common umask of 022, so a lost mode
    // shows.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    // A rename onto the link's own name would put a plain file there and leave real.txt with
    // "old"; the link has to be followed first.
    ASSERT_TRUE(ReplaceFile(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray("new"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(ReplacingFile, CopiesADescriptorAndSaysWhichSideFailed)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    QByteArray bytes(3 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(ReplaceFile(source, bytes));
    const QString target = dir.filePath(QStringLiteral("copy.bin"));
    {
        QFile input(source);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        ReplacingFile copy(target, FileSync::None);
        // Starts as true, so the check below proves that a successful copy clears it; the failing
        // case further down starts from false for the same reason.
        bool readFailed = true;
        ASSERT_TRUE(copy.open());
        ASSERT_TRUE(copy.copyFrom(input.handle(), &readFailed));
        EXPECT_FALSE(readFailed);
        ASSERT_TRUE(copy.commit());
    }
    EXPECT_EQ(ReadAll(target), bytes);
    {
        // A directory cannot be read as a file.
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        ReplacingFile copy(target, FileSync::None);
        bool readFailed = false;
        ASSERT_TRUE(copy.open());
        EXPECT_FALSE(copy.copyFrom(fd, &readFailed));
        EXPECT_TRUE(readFailed);
        // The code the system gives for read() on a directory comes through unchanged.
        EXPECT_EQ(copy.error(), EISDIR);
        ::close(fd);
    }
    EXPECT_EQ(ReadAll(target), bytes);
    // entryList sorts by name unless told otherwise, hence this order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("copy.bin"), QStringLiteral("source.bin")}));
}

TEST(ReplacingFile, CopiesARangeWritesOverWhatItWroteAndStartsItsWritingToDisk)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    QByteArray bytes(3 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    ASSERT_TRUE(ReplaceFile(source, bytes));
    const QString target = dir.filePath(QStringLiteral("copy.bin"));
    QFile input(source);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    {
        // Two ranges out of order, a piece written over the first, the rest after them.
        ReplacingFile copy(target, FileSync::None);
        ASSERT_TRUE(copy.open());
        // The arguments are offset and length: the last of the source's three MiB becomes the
        // first of the target. The next range, 1000 bytes from offset 5, goes after it at 1048576,
        // so writeBehind in between must not move the position.
        ASSERT_TRUE(copy.copyRangeFrom(input.handle(), 2 << 20, 1 << 20));
        ASSERT_TRUE(copy.writeBehind());
        ASSERT_TRUE(copy.copyRangeFrom(input.handle(), 5, 1000));
        ASSERT_TRUE(copy.seek(10));
        ASSERT_TRUE(copy.write("xyz", 3));
        // Back from byte 13 to the end of what was copied, 1048576 + 1000 = 1049576; without this
        // "end" would land inside the first range.
        ASSERT_TRUE(copy.seek((1 << 20) + 1000));
        ASSERT_TRUE(copy.write("end", 3));
        ASSERT_TRUE(copy.writeBehind());
        ASSERT_TRUE(copy.commit());
    }
    QByteArray expected = bytes.mid(2 << 20, 1 << 20) + bytes.mid(5, 1000) + "end";
    expected.replace(10, 3, "xyz");
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(input.pos(), 0) << "the source's own offset stays";
    {
        // A range past the source's end is a failed read, and the old file stays.
        ReplacingFile copy(target, FileSync::None);
        bool readFailed = false;
        ASSERT_TRUE(copy.open());
        // Ten bytes are left at this offset and eleven are asked for, so being one byte short
        // already counts as a failure.
        EXPECT_FALSE(copy.copyRangeFrom(input.handle(), (3 << 20) - 10, 11, &readFailed));
        EXPECT_TRUE(readFailed);
        // Reading at the end of a file sets no errno, so the short range is reported with a code
        // of its own.
        EXPECT_EQ(copy.error(), EIO);
        EXPECT_TRUE(copy.errorString().startsWith(QStringLiteral("ошибка чтения")));
    }
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("copy.bin"), QStringLiteral("source.bin")}));
}

TEST(FileName, EveryByteStringRoundTripsAndTooLongNamesAreCut)
{
    const QByteArray names[] = {
        QByteArray("plain.xlsx"),
        QByteArray("остатки.xlsx"),
        QByteArray("\xee\xf1\xf2\xe0\xf2\xea\xe8.xlsx"),                  // Windows-1251
        QByteArray("\xed\xa0\x80 surrogate, \xc0\xaf overlong, \xff"),     // never UTF-8
        QByteArray("mixed \xd0\xbe\xee.xlsx"),
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(NativeFileName(FileNameFromNative(name)), name);
        // U+FFFD in place of a byte would lose its value, and the way back could not restore it.
        EXPECT_FALSE(FileNameFromNative(name).contains(QChar(0xFFFD)));
    }
    EXPECT_EQ(FileNameFromNative("остатки.xlsx"), QStringLiteral("остатки.xlsx"));

    const QByteArray longName = QString(120, QChar(u'ж')).toUtf8() + ".xlsx";   // 245 bytes
    const QByteArray fitted = FittedFileName(".", longName, ".XXXXXX");
    EXPECT_LE(fitted.size(), MaxFileNameBytes);
    EXPECT_TRUE(fitted.startsWith(".жжж"));
    EXPECT_TRUE(fitted.endsWith(".XXXXXX"));
    // The letter ж is the bytes D0 B6. A cut between them would leave a lone D0, which must show
    // neither as U+FFFD here nor as U+DCD0 in the next check.
    EXPECT_EQ(FileNameFromNative(fitted).count(QChar(0xFFFD)), 0);   // cut between characters
    EXPECT_FALSE(FileNameFromNative(fitted).contains(QChar(0xDCD0)));
}

TEST(FileName, ADialogsDecodedNameIsTakenBackToTheBytesOfTheOneFileItCanBe)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray name = "\xee\xf1\xf2\xe0\xf2\xea\xe8.xlsx";   // Windows-1251
    const QByteArray path = folder + '/' + name;
    // Made with the system call and raw bytes, so that no conversion of the name by Qt comes into
    // it.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // What Qt's dialog gives for it: the bytes decoded, each non-UTF-8 byte a U+FFFD.
    const QString shown = dir.path() + u'/' + QString::fromUtf8(name);
    ASSERT_TRUE(shown.contains(QChar(0xFFFD)));
    EXPECT_EQ(NativeFileName(ResolveDecodedFileName(shown)), path);
    // Without a U+FFFD there is nothing to resolve: the name comes back as it is, though no such
    // file exists.
    EXPECT_EQ(ResolveDecodedFileName(dir.path() + QStringLiteral("/обычное.xlsx")), dir.path() + QStringLiteral("/обычное.xlsx"));
    // Two names it could be: left as it is, rather than guessed.
    const int other = ::open(QByteArray(folder + "/\xef\xf1\xf2\xe0\xf2\xea\xe8.xlsx").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(other, 0);
    ::close(other);
    EXPECT_EQ(ResolveDecodedFileName(shown), shown);
    ::unlink(path.constData());
    ::unlink(QByteArray(folder + "/\xef\xf1\xf2\xe0\xf2\xea\xe8.xlsx").constData());
}
