// Files that are not workbooks we can extend, and saves that fail: the user's file is
// never changed and nothing is left behind.

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "support/FileSizeLimit.h"

#include <QJsonArray>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The tests hand Workbook::open files it has to refuse, and make saveAs fail through a file size
// limit or a folder without write permission. After each failure they compare the file's bytes
// with a copy taken before, and after failed saves they also list the folder. The listing includes
// hidden entries, so a temporary file with a leading dot would be noticed. The remaining tests
// cover saves that replace an existing file, through a link, over the book's own source or with
// special permissions, and requests that must be refused outright.
QStringList DirEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(UnreadableWorkbook, IsANamedErrorAndStaysAsItWas)
{
    QTemporaryDir dir;
    // Made before the loop because a script has to build it; its row in the table holds no bytes
    // and only refers to this file.
    const QString zipWithoutWorkbook = dir.filePath(QStringLiteral("архив.xlsx"));
    RunScript(QStringLiteral("make_zip.py"), {zipWithoutWorkbook});
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"text.xlsx", QByteArray("Наименование;Кол-во\r\n"), "не является книгой Excel"},
        {"empty.xlsx", QByteArray(), "не является книгой Excel"},
        {"old.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'), "старого формата"},
        {"cut.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'), "не читается"},
        {"архив.xlsx", {}, "не является книгой Excel"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        // Both empty.xlsx and архив.xlsx have null bytes here, so existence decides between them.
        // The archive is already on disk and is kept, while empty.xlsx does not exist yet and is
        // written with zero length.
        if (!c.bytes.isNull() || !QFile::exists(path))
            WriteBytes(path, c.bytes);
        const QByteArray before = FileBytes(path);
        try {
            Workbook::open(path);
            ADD_FAILURE() << "opened " << c.file;
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(path)) << error.what();
            EXPECT_TRUE(error.text().contains(QString::fromUtf8(c.reason))) << error.what();
        }
        EXPECT_EQ(FileBytes(path), before) << c.file;
    }
    EXPECT_THROW(Workbook::open(dir.filePath(QStringLiteral("missing.xlsx"))), Error);
}

TEST(FailedSave, FullDiskLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("остатки.xlsx"));
    {
        Workbook book = Workbook::createNew();
        book.addFirstSheet(QStringLiteral("14.03.2026")).setCellText(1, 1, QStringLiteral("old"));
        book.saveAs(path);
    }
    const QByteArray before = FileBytes(path);
    Workbook book = Workbook::open(path);
    // 20 groups of 5 subgroups with 40 items come to 4241 rows: the captions, plus 20 times 2 + 5
    // * 42. That is enough to push the new file well past the limit set below.
    FillExportSheet(book.addFirstSheet(QStringLiteral("15.03.2026")), 20, 5, 40);
    bool failed = false;
    {
        // The limit lives only as long as this block, so the checks after it and the second save
        // run without it.
        FileSizeLimit limit(before.size() + 2000);   // the new file is far larger
        ASSERT_TRUE(limit.active());
        try {
            book.saveAs(path);
        } catch (const Error& error) {
            failed = true;
            EXPECT_TRUE(error.text().contains(path)) << error.what();
            EXPECT_TRUE(error.text().contains(QStringLiteral("нет места на диске"))) << error.what();
        }
    }
    // The flag catches a save that returned normally, in which case no check inside the handler
    // would have run.
    EXPECT_TRUE(failed);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("остатки.xlsx")});
    // With room again the same workbook saves.
    book.saveAs(path);
    // The failed save must not have used up or damaged the open workbook: both sheets arrive, the
    // new one first.
    EXPECT_EQ(Workbook::open(path).sheetNames(), (QStringList{QStringLiteral("15.03.2026"), QStringLiteral("14.03.2026")}));
}

TEST(FailedSave, ReadOnlyFolderLeavesTheOldFile)
{
    // QTemporaryDir creates its folder for the owner alone. It is opened to 0755 so that the child
    // process, when it continues as another user, can still reach the folder inside.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/остатки.xlsx");
    {
        Workbook book = Workbook::createNew();
        book.addFirstSheet(QStringLiteral("14.03.2026"));
        book.saveAs(path);
    }
    // Next the file is made readable for everyone and its folder closed to new entries. Opening
    // then works, and it is the save that has to fail.
    const QByteArray before = FileBytes(path);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    // A death-test child drops root (which writes anywhere) before it tries.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(2);
            try {
                // Each outcome has its own exit code: 0 for the expected error, 2 if root could
                // not be dropped, 3 for an error with other text, 4 if the save went through.
                // _Exit runs no destructors, so the child does not delete the temporary folder
                // that the parent still needs.
                Workbook book = Workbook::open(path);
                book.addFirstSheet(QStringLiteral("15.03.2026")).setCellText(1, 1, QStringLiteral("x"));
                book.saveAs(path);
            } catch (const Error& error) {
                std::_Exit(error.text().contains(path) && error.text().contains(QStringLiteral("нет права записи")) ? 0 : 3);
            }
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder got its write permission back just before this, without which the temporary
    // directory could not be removed at the end.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(DirEntries(folder), QStringList{QStringLiteral("остатки.xlsx")});
}

TEST(Save, ThroughASymbolicLinkReplacesTheFileItNames)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.xlsx"));
    const QString link = dir.filePath(QStringLiteral("link.xlsx"));
    {
        Workbook book = Workbook::createNew();
        book.addFirstSheet(QStringLiteral("A"));
        book.saveAs(real);
    }
    ASSERT_TRUE(QFile::link(real, link));
    Workbook book = Workbook::open(link);
    book.addFirstSheet(QStringLiteral("B"));
    book.saveAs(link);
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave real.xlsx with its old content. The link must survive and the new sheet must be found
    // through the real name.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Workbook::open(real).sheetNames(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

TEST(Save, OverTheFileTheWorkbookWasOpenedFrom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("остатки.xlsx"));
    {
        Workbook book = Workbook::createNew();
        FillExportSheet(book.addFirstSheet(QStringLiteral("14.03.2026")), 2, 2, 5);
        book.saveAs(path);
    }
    Workbook book = Workbook::open(path);
    FillExportSheet(book.addFirstSheet(QStringLiteral("15.03.2026")), 2, 2, 5);
    book.saveAs(path);
    book.saveAs(path);   // again, after the file it reads from was replaced
    const QJsonObject read = ReadWithOpenpyxl(path);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray().size(), 2);
    // Both sheets were filled with the same arguments, so they must read back equal. This shows
    // that the older sheet came through two saves unharmed and that the new one got the same
    // styles.
    EXPECT_EQ(read[QStringLiteral("data")][QStringLiteral("14.03.2026")], read[QStringLiteral("data")][QStringLiteral("15.03.2026")]);
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("остатки.xlsx")});
}

TEST(Save, WorkbookWithoutSheetsAndHugeRangesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("пусто.xlsx"));
    EXPECT_THROW(Workbook::createNew().saveAs(path), Error);
    EXPECT_FALSE(QFile::exists(path));
    Workbook book = Workbook::createNew();
    Worksheet& sheet = book.addFirstSheet(QStringLiteral("A"));
    // The full sheet is 16384 columns by 1048576 rows, over 17 thousand million cells. The range
    // has to be refused before any cell is created, which the count of 0 confirms.
    EXPECT_THROW(sheet.range(u"A1:XFD1048576").setFontBold(true), Error);
    EXPECT_EQ(sheet.cellCount(), 0u);
    sheet.range(u"A1:H2").setFontBold(true);
    // Formatting alone creates the cells it covers, 8 columns by 2 rows.
    EXPECT_EQ(sheet.cellCount(), 16u);
}

TEST(Save, KeepsTheModeOfTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("остатки.xlsx"));
    const QByteArray name = QFile::encodeName(path);
    Workbook book = Workbook::createNew();
    book.addFirstSheet(QStringLiteral("A"));
    // The umask belongs to the whole process, so it is changed for this one save only and put back
    // at once. 0666 without the bits of 027 leaves 0640.
    const mode_t mask = ::umask(027);
    book.saveAs(path);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // a new file: 0666 less the umask, not mkstemp's 0600
    // 0604 differs from both 0640 and 0600, so it can only be found afterwards if the save carried
    // over the mode of the replaced file.
    ASSERT_EQ(::chmod(name.constData(), 0604), 0);
    book.saveAs(path);
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}
