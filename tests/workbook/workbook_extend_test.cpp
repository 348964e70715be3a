// A sheet added to a workbook the user already has: everything else stays as it was.

#include "WorkbookTestSupport.h"
#include "workbook/Package.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// name -> "crc size hash" of the stored bytes, per zip entry.
QMap<QString, QString> ZipEntries(const QString& path)
{
    QMap<QString, QString> entries;
    for (const QByteArray& line : RunScript(QStringLiteral("zip_entries.py"), {path}).split('\n')) {
        // The first space ends the name and the rest is kept as one value: "a.xml 1f 20 ab"
        // becomes "a.xml" with "1f 20 ab". The empty piece that split leaves after a final newline
        // has no space, so indexOf gives -1 and the piece is skipped.
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            entries.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    return entries;
}

// Counts plain text matches, not XML elements, so the caller has to pick a string that fits only
// what it means. The search resumes one character after each hit, which means overlapping matches
// count as well.
int CountOf(const std::string& text, const char* what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Every test gets a newly generated workbook in its own temporary folder. `originalBytes` is taken
// before any test code runs and serves as proof that the source file was left alone.
class UserWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = dir.filePath(QStringLiteral("user.xlsx"));
        RunScript(QStringLiteral("make_workbook.py"), {original});
        originalBytes = FileBytes(original);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an
        // empty workbook.
        ASSERT_FALSE(originalBytes.isEmpty());
    }
    // Opens, extends and saves in one go, and returns `to` so that one day's output can be the
    // next day's input. With 1 group, 1 subgroup and 3 items the sheet has the captions in row 1,
    // the group in row 2, the subgroup in row 3, items in rows 4 to 6, the subgroup total in row 7
    // and the group total in row 8. Tests that look at single cells rely on these rows.
    QString addSheet(const QString& from, const QString& name, const QString& to)
    {
        Workbook book = Workbook::open(from);
        FillExportSheet(book.addFirstSheet(name), 1, 1, 3);
        book.saveAs(to);
        return to;
    }

    QTemporaryDir dir;
    QString original;
    QByteArray originalBytes;
};

} // namespace

// Looks at the result in three ways: what openpyxl understands, which stored zip entries changed,
// and the raw XML of the workbook part. The last is needed for positions and ids, which are
// checked as they are written in the file.
TEST_F(UserWorkbook, KeepsSheetsStylesFormulasAndNames)
{
    const QString extended = addSheet(original, QStringLiteral("15.03.2026"), dir.filePath(QStringLiteral("out.xlsx")));
    // The export went to another path, so the file it was read from must still be identical byte
    // for byte.
    EXPECT_EQ(FileBytes(original), originalBytes);

    const QJsonObject before = ReadWithOpenpyxl(original);
    const QJsonObject after = ReadWithOpenpyxl(extended);
    QJsonArray sheets = before[QStringLiteral("sheets")].toArray();
    sheets.prepend(QStringLiteral("15.03.2026"));
    EXPECT_EQ(after[QStringLiteral("sheets")].toArray(), sheets);
    // The sheet the user had open stays the one shown; names keep their sheets.
    EXPECT_EQ(after[QStringLiteral("active")], before[QStringLiteral("active")]);
    EXPECT_EQ(after[QStringLiteral("names")], before[QStringLiteral("names")]);
    // Makes sure the comparison above did not merely match two empty lists. The key carries the
    // sheet's name, so a scoped name that slipped to a neighbouring sheet would show up as a
    // different key.
    EXPECT_TRUE(after[QStringLiteral("names")].toObject().contains(QStringLiteral("Local@02.03.2026")));
    // Walks the sheets of the original only, because the extended file has one more.
    for (const QString& name : before[QStringLiteral("data")].toObject().keys())
        EXPECT_EQ(after[QStringLiteral("data")][name], before[QStringLiteral("data")][name]) << name.toStdString();
    // The formula must survive as a formula and not be replaced by its computed value.
    EXPECT_EQ(after[QStringLiteral("data")][QStringLiteral("01.03.2026")][QStringLiteral("cells")][QStringLiteral("A4")]
                  [QStringLiteral("value")].toString(),
              QStringLiteral("=SUM(A2:A3)"));
    const QJsonObject added = after[QStringLiteral("data")][QStringLiteral("15.03.2026")][QStringLiteral("cells")].toObject();
    // DarkBlue is 10040064, or 0x993300, with red in the lowest byte: red 00, green 33, blue 99.
    // The file stores the colour as alpha, red, green, blue, which gives FF003399.
    EXPECT_EQ(added[QStringLiteral("D1")][QStringLiteral("fill")].toString(), QStringLiteral("FF003399"));
    // D7 is the subgroup total, inside the D2:H8 range that received the format. It was set as
    // "0,000" with a decimal comma, and the file has to hold the locale-independent "0.000".
    EXPECT_EQ(added[QStringLiteral("D7")][QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));

    // Only the parts that list sheets or styles changed; all others were copied as stored.
    const QMap<QString, QString> was = ZipEntries(original), now = ZipEntries(extended);
    const QStringList rewritten{QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"),
                                QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/styles.xml")};
    for (auto it = was.begin(); it != was.end(); ++it) {
        ASSERT_TRUE(now.contains(it.key())) << it.key().toStdString();
        if (!rewritten.contains(it.key())) {
            EXPECT_EQ(now[it.key()], it.value()) << it.key().toStdString();
        }
    }
    // Exactly one entry more, so the export may add the new sheet's part and nothing else.
    EXPECT_EQ(now.size(), was.size() + 1);
    EXPECT_TRUE(now.contains(QStringLiteral("xl/worksheets/sheet4.xml")));

    // Index-based references moved with the sheets; the new sheet's id is after the highest.
    const std::string workbook = Package::open(extended).read("xl/workbook.xml");
    // activeTab and localSheetId are zero-based positions in the sheet list. A sheet put in front
    // moves the others up by one, so what pointed at 1 must now say 2; left unchanged, both would
    // silently refer to the preceding sheet.
    EXPECT_NE(workbook.find("activeTab=\"2\""), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("name=\"Local\" localSheetId=\"2\""), std::string::npos) << workbook;
    // Having `<sheets>` directly before the new entry also proves that the sheet comes first.
    EXPECT_NE(workbook.find("<sheets><sheet name=\"15.03.2026\" sheetId=\"4\""), std::string::npos) << workbook;
}

TEST_F(UserWorkbook, DailyExportsReuseStyleEntries)
{
    const QString day1 = addSheet(original, QStringLiteral("15.03.2026"), dir.filePath(QStringLiteral("1.xlsx")));
    const QString day2 = addSheet(day1, QStringLiteral("16.03.2026"), dir.filePath(QStringLiteral("2.xlsx")));
    const QString day3 = addSheet(day2, QStringLiteral("17.03.2026"), dir.filePath(QStringLiteral("3.xlsx")));
    const std::string styles1 = Package::open(day1).read("xl/styles.xml");
    const std::string styles3 = Package::open(day3).read("xl/styles.xml");
    // The second and third exports use the same formatting as the first, so the styles part must
    // not change by a single byte. Appending fresh entries on each run would make the user's file
    // grow with every export.
    EXPECT_EQ(styles3, styles1);
    // Only the "0.000" format is new. The space at the end of the search text keeps the enclosing
    // `<numFmts` element out of the count.
    EXPECT_EQ(CountOf(styles1, "<numFmt "), CountOf(Package::open(original).read("xl/styles.xml"), "<numFmt ") + 1);
    EXPECT_EQ(ReadWithOpenpyxl(day3)[QStringLiteral("sheets")].toArray().first().toString(), QStringLiteral("17.03.2026"));
    // The three new sheets got distinct parts and relationship ids.
    const std::string rels = Package::open(day3).read("xl/_rels/workbook.xml.rels");
    // Three sheets from the original plus one for each of the three exports.
    EXPECT_EQ(CountOf(rels, "worksheets/sheet"), 6);
}

TEST_F(UserWorkbook, WorkbookSavedByLibreOfficeGetsASheetBothReadersSee)
{
    // A separate folder is needed because the converted file keeps the base name: user.xlsx
    // converted into `dir` would land on the path of `original`.
    QTemporaryDir out;
    const QString saved = ConvertWithLibreOffice(original, QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                                                 QStringLiteral("xlsx"), out.path());
    // The baseline is LibreOffice's own file and not `original`, since the conversion may itself
    // alter details that the export is not responsible for.
    const QJsonObject before = ReadWithOpenpyxl(saved);
    const QString extended = addSheet(saved, QStringLiteral("15.03.2026"), dir.filePath(QStringLiteral("lo.xlsx")));
    const QJsonObject after = ReadWithOpenpyxl(extended);
    QJsonArray sheets = before[QStringLiteral("sheets")].toArray();
    sheets.prepend(QStringLiteral("15.03.2026"));
    EXPECT_EQ(after[QStringLiteral("sheets")].toArray(), sheets);
    EXPECT_EQ(after[QStringLiteral("names")], before[QStringLiteral("names")]);
    for (const QString& name : before[QStringLiteral("data")].toObject().keys())
        EXPECT_EQ(after[QStringLiteral("data")][name], before[QStringLiteral("data")][name]) << name.toStdString();
    const QStringList lines = ReadWithLibreOffice(extended).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral(",,,Прейск.цена,Норма,Кол-во,Выписано,Свобод.ост."));
}

TEST(PrefixedWorkbook, SheetAddedInTheFilesOwnSpelling)
{
    // Some writers prefix the main namespace; the new sheet and styles must use it too.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("prefixed.xlsx"));
    // The smallest package that still tests the points below. The main namespace has the prefix
    // `x` and the relationships namespace `rel`; the only sheet has id 7, so an id derived from
    // the number of sheets would be wrong; rId1 and rId2 are taken; targets are absolute paths;
    // and the styles part has no numFmts element, so the export has to create one.
    Package package = Package::fromParts({
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets><x:sheet name="Old" sheetId="7" rel:id="rId1"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/></Relationships>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:fonts count="1"><x:font><x:sz val="10"/><x:name val="Verdana"/></x:font></x:fonts><x:fills count="2"><x:fill><x:patternFill patternType="none"/></x:fill><x:fill><x:patternFill patternType="gray125"/></x:fill></x:fills><x:borders count="1"><x:border/></x:borders><x:cellStyleXfs count="1"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></x:cellStyleXfs><x:cellXfs count="1"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></x:cellXfs></x:styleSheet>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
    });
    package.saveAs(source);
    Workbook book = Workbook::open(source);
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Old")});
    Worksheet& sheet = book.addFirstSheet(QStringLiteral("New"));
    sheet.setCellNumber(1, 1, 2.5);
    sheet.range(u"A1").setFontBold(true);
    // Set after bold on the same cell. The checks below expect both, so the second setting must
    // add to the cell's style and not replace it.
    sheet.range(u"A1").setNumberFormatLocal(QStringLiteral("0,000"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    book.saveAs(out);

    const QJsonObject read = ReadWithOpenpyxl(out);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray(), (QJsonArray{QStringLiteral("New"), QStringLiteral("Old")}));
    const QJsonObject a1 = read[QStringLiteral("data")][QStringLiteral("New")][QStringLiteral("cells")][QStringLiteral("A1")].toObject();
    EXPECT_EQ(a1[QStringLiteral("value")].toDouble(), 2.5);
    EXPECT_TRUE(a1[QStringLiteral("font")][QStringLiteral("bold")].toBool());
    EXPECT_EQ(a1[QStringLiteral("font")][QStringLiteral("name")].toString(), QStringLiteral("Verdana"));   // the default font, made bold
    EXPECT_EQ(a1[QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));
    EXPECT_EQ(read[QStringLiteral("data")][QStringLiteral("Old")][QStringLiteral("cells")][QStringLiteral("A1")]
                  [QStringLiteral("value")].toDouble(), 7);
    const std::string workbook = Package::open(out).read("xl/workbook.xml");
    // The id is one above the highest in use, 7 + 1 = 8, and rId3 follows the two relationships
    // already there. Both prefixes are the ones this file declares; an unprefixed element or an
    // `r:id` would not belong to the right namespace here.
    EXPECT_NE(workbook.find("<x:sheet name=\"New\" sheetId=\"8\" rel:id=\"rId3\"/>"), std::string::npos) << workbook;
    const std::string styles = Package::open(out).read("xl/styles.xml");
    // The order matters as well as the content: the spreadsheet schema wants numFmts before fonts.
    // Custom formats start at 164, as lower ids are reserved for built-in ones.
    EXPECT_NE(styles.find("<x:numFmts count=\"1\"><x:numFmt numFmtId=\"164\" formatCode=\"0.000\"/></x:numFmts><x:fonts"),
              std::string::npos) << styles;
}
