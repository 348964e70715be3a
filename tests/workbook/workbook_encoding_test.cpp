// Workbooks whose parts other writers stored in UTF-16 (or UTF-8 with a byte-order mark):
// every part the export rewrites is read in its own encoding and written back as UTF-8
// whose declaration says so, so both reference readers still open the file. A part in an
// encoding we cannot read is refused, naming it, before anything is written.

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "workbook/Package.h"
#include "workbook/XmlPart.h"


#include <QJsonArray>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Each fixture test takes a workbook generated by a script, has a second script rework chosen
// parts of the copy, and passes that copy to Workbook::open. Where opening succeeds, a sheet is
// added, the book is saved over the same path, and an outside reader or the raw package shows the
// result. Where it must fail, the error text is checked and the file's bytes are compared with
// those taken before. The last test uses no workbook file and gives byte strings straight to
// EncodingOfPart.
const QStringList RewrittenParts = {QStringLiteral("xl/workbook.xml"), QStringLiteral("[Content_Types].xml"),
                                    QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/styles.xml")};

class RecodedWorkbook : public ::testing::Test {
protected:
    void SetUp() override { RunScript(QStringLiteral("make_workbook.py"), {original}); }

    // The copy is named after the encoding, so a second call with the same encoding in one test
    // writes to the same path. The Windows-1251 test does this, and therefore finishes with its
    // first file before making the next.
    QString recoded(const QString& encoding, const QStringList& parts)
    {
        const QString path = dir.filePath(encoding + QStringLiteral(".xlsx"));
        RunScript(QStringLiteral("recode_parts.py"), QStringList{original, path, encoding} + parts);
        return path;
    }

    // Must stay above `original`: members are initialised in declaration order, and the path of
    // `original` is built from `dir`.
    QTemporaryDir dir;
    QString original = dir.filePath(QStringLiteral("user.xlsx"));
};

TEST_F(RecodedWorkbook, EveryRewrittenPartInUtf16OrWithAMarkIsExtendedAndStaysReadable)
{
    const QJsonObject before = ReadWithOpenpyxl(original);
    for (const QString& encoding :
         {QStringLiteral("utf-16-le-bom"), QStringLiteral("utf-16-be-bom"), QStringLiteral("utf-16-le"),
          QStringLiteral("utf-8-bom")}) {
        SCOPED_TRACE(encoding.toStdString());
        const QString path = recoded(encoding, RewrittenParts);
        // Checks the input before the export touches it, so that a later mismatch points to the
        // export and not to the recoding script.
        ASSERT_EQ(ReadWithOpenpyxl(path)[u"sheets"], before[u"sheets"]) << "the reader takes the recoded file";
        Workbook book = Workbook::open(path);
        FillExportSheet(book.addFirstSheet(QStringLiteral("15.03.2026")), 1, 1, 3);
        book.saveAs(path);
        const QJsonObject after = ReadWithOpenpyxl(path);
        QJsonArray sheets = before[u"sheets"].toArray();
        sheets.prepend(QStringLiteral("15.03.2026"));
        EXPECT_EQ(after[u"sheets"].toArray(), sheets);
        EXPECT_EQ(after[u"names"], before[u"names"]);
        for (const QString& part : RewrittenParts) {
            const std::string text = Package::open(path).read(part.toStdString());
            // With a start position of 0, rfind can match only at the very beginning. A byte-order
            // mark left in front of the declaration therefore fails this check too.
            EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << part.toStdString() << ": " << text.substr(0, 80);
        }
    }
}

TEST_F(RecodedWorkbook, AUtf16WorkbookPartIsOpenedByLibreOfficeAfterTheExport)
{
    const QString path = recoded(QStringLiteral("utf-16-le-bom"), {QStringLiteral("xl/workbook.xml")});
    Workbook book = Workbook::open(path);
    FillExportSheet(book.addFirstSheet(QStringLiteral("15.03.2026")), 1, 1, 3);
    book.saveAs(path);
    const QStringList lines = ReadWithLibreOffice(path).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // The captions start in column 4, so the three empty cells A1 to C1 give the three leading
    // commas.
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral(",,,Прейск.цена,Норма,Кол-во,Выписано,Свобод.ост."));
}

TEST_F(RecodedWorkbook, APartInAnEncodingWeCannotReadIsRefusedBeforeAnythingIsWritten)
{
    // The sheet named "Лист" in Windows-1251 bytes: no reader of ours can take it.
    const QString path = recoded(QStringLiteral("windows-1251"), {QStringLiteral("xl/workbook.xml")});
    const QByteArray bytes = FileBytes(path);
    try {
        Workbook::open(path);
        ADD_FAILURE() << "a workbook part in Windows-1251 was taken";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(path)) << error.what();
        EXPECT_TRUE(error.text().contains(QStringLiteral("xl/workbook.xml"))) << error.what();
        EXPECT_TRUE(error.text().contains(QStringLiteral("windows-1251"))) << error.what();
    }
    EXPECT_EQ(FileBytes(path), bytes);
    // Parts in 7 bits read the same whatever encoding they declare.
    const QString ascii = recoded(QStringLiteral("windows-1251"),
                                  {QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/styles.xml")});
    Workbook book = Workbook::open(ascii);
    book.addFirstSheet(QStringLiteral("15.03.2026")).setCellText(1, 1, QStringLiteral("ж"));
    book.saveAs(ascii);
    // Three sheets from the generated workbook and the one added here.
    EXPECT_EQ(ReadWithOpenpyxl(ascii)[u"sheets"].toArray().size(), 4);
}

// Not an encoding but a compression no reader of ours takes: said so, naming the part.
TEST_F(RecodedWorkbook, APartCompressedWithLzmaIsNamedAsSuchNotAsDamage)
{
    const QString path = dir.filePath(QStringLiteral("lzma.xlsx"));
    RunScript(QStringLiteral("lzma_part.py"), {original, path, QStringLiteral("xl/workbook.xml")});
    const QByteArray bytes = FileBytes(path);
    try {
        Workbook::open(path);
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(path)) << error.what();
        // The message must give the compression method as the reason, so a general complaint about
        // a damaged file would not pass.
        EXPECT_TRUE(error.text().contains(QStringLiteral("«xl/workbook.xml»: сжата методом, который программа не поддерживает")))
            << error.what();
    }
    EXPECT_EQ(FileBytes(path), bytes);
}

TEST(PartEncoding, TheBytesAndTheDeclarationDecide)
{
    struct Case {
        std::string content;
        PartEncoding encoding;
    };
    // Contents with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero: the first UTF-16 case would keep 3 of its 10 bytes. The UTF-32 case
    // starts with the same FF FE as little-endian UTF-16, so only the two zeros after it tell them
    // apart. The ISO-8859-1 case counts as UTF-8 because its bytes are all 7-bit.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a/>", PartEncoding::Utf8},
        {"\xEF\xBB\xBF<a>ж</a>", PartEncoding::Utf8},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>plain</a>", PartEncoding::Utf8},
        {"<?xml version=\"1.0\" encoding='windows-1251'?><a>\xe6</a>", PartEncoding::Unreadable},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", PartEncoding::Unreadable},   // says 16, is 8
        {"<a>\xff\xfe</a>", PartEncoding::Unreadable},                                  // not UTF-8
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), PartEncoding::Utf16LittleEndian},
        {std::string("<\0?\0x\0m\0l\0", 10), PartEncoding::Utf16LittleEndian},
        {std::string("\xFE\xFF\0<\0a\0/\0>", 10), PartEncoding::Utf16BigEndian},
        {std::string("\xFF\xFE\0\0<\0\0\0", 8), PartEncoding::Unreadable},               // UTF-32
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_EQ(EncodingOfPart(c.content, &problem), c.encoding) << c.content;
        // A problem text is given exactly when the part is unreadable; readable parts must leave
        // it empty.
        EXPECT_EQ(problem.isEmpty(), c.encoding != PartEncoding::Unreadable) << c.content;
    }
}

} // namespace
