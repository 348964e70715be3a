// New workbooks as independent readers see them: openpyxl for values and formats,
// LibreOffice for what a spreadsheet user sees.

#include "WorkbookTestSupport.h"
#include "common/Error.h"
#include "workbook/CellAddress.h"
#include "workbook/Package.h"

#include <QJsonArray>
#include <charconv>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Fixture for the tests that read one saved export sheet through two outside programs. SetUp
// builds and saves the workbook anew for each test, so a test starts from the file alone and
// shares nothing with the workbook object that wrote it. The tests then hand the path to openpyxl
// or LibreOffice and compare what comes back with cell positions that follow from the arguments
// given to FillExportSheet.
class NewWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        Workbook book = Workbook::createNew();
        Worksheet& sheet = book.addFirstSheet(QStringLiteral("15.03.2026"));
        // Row 1 is the caption band. A group takes 1 header, 2 × (1 header + 3 items + 1 total)
        // and 1 total, so 12 rows: group 1 fills rows 2 to 13, group 2 rows 14 to 25, and lastRow
        // is 25. Changing these arguments moves the addresses and sums the tests below rely on.
        lastRow = FillExportSheet(sheet, 2, 2, 3);
        path = dir.filePath(QStringLiteral("остатки.xlsx"));
        book.saveAs(path);
    }
    // Looks up one cell in the reader's JSON. A missing sheet or address gives an empty object
    // instead of an error, so a test that expects something to be absent passes for a cell that
    // was not listed at all.
    QJsonObject cell(const QJsonObject& read, const char* address)
    {
        return read[QStringLiteral("data")][QStringLiteral("15.03.2026")][QStringLiteral("cells")][QLatin1String(address)]
            .toObject();
    }

    // Deleted with the fixture, so the file at path lasts only as long as the test.
    QTemporaryDir dir;
    QString path;
    std::uint32_t lastRow = 0;
};

// Checks the white-on-dark-blue bold Arial look that the caption band, headers and totals share.
// The font size is left out because only the caption band sets one.
void ExpectBandFormat(const QJsonObject& cell, bool centred, const char* where)
{
    // Adds the cell address to each failure below, since the helper runs for many cells.
    SCOPED_TRACE(where);
    // The layout constant keeps blue in the high byte: DarkBlue 10040064 is 0x993300, so red 00,
    // green 33, blue 99. The reader gives alpha, red, green, blue, hence FF003399.
    EXPECT_EQ(cell[QStringLiteral("fill")].toString(), QStringLiteral("FF003399"));
    const QJsonObject font = cell[QStringLiteral("font")].toObject();
    EXPECT_EQ(font[QStringLiteral("name")].toString(), QStringLiteral("Arial"));
    EXPECT_TRUE(font[QStringLiteral("bold")].toBool());
    EXPECT_EQ(font[QStringLiteral("color")].toString(), QStringLiteral("FFFFFFFF"));
    // An align entry that is null or missing turns into an empty string, which equals the
    // QString() expected of cells that are not centred.
    EXPECT_EQ(cell[QStringLiteral("align")].toString(), centred ? QStringLiteral("center") : QString());
}

} // namespace

TEST_F(NewWorkbook, OpenpyxlReadsValuesFormatsAndWidths)
{
    const QJsonObject read = ReadWithOpenpyxl(path);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("15.03.2026")});
    EXPECT_EQ(read[QStringLiteral("active")].toString(), QStringLiteral("15.03.2026"));

    // Caption band: C1 empty but formatted, D1..H1 captioned, all centred Arial 11.
    for (const char* address : {"A1", "C1", "D1", "H1"})
        ExpectBandFormat(cell(read, address), true, address);
    // isNull() holds only for an entry that is present and null. C1 must therefore be listed,
    // because of its format, and have no value; a cell missing from the output would fail here.
    EXPECT_TRUE(cell(read, "C1")[QStringLiteral("value")].isNull());
    EXPECT_EQ(cell(read, "D1")[QStringLiteral("value")].toString(), QStringLiteral("Прейск.цена"));
    EXPECT_EQ(cell(read, "H1")[QStringLiteral("value")].toString(), QStringLiteral("Свобод.ост."));
    EXPECT_EQ(cell(read, "A1")[QStringLiteral("font")][QStringLiteral("size")].toDouble(), 11);

    // Group header row 2 from A, subgroup header row 3 from B: not centred.
    EXPECT_EQ(cell(read, "A2")[QStringLiteral("value")].toString(), QStringLiteral("Группа 1"));
    ExpectBandFormat(cell(read, "H2"), false, "H2");
    ExpectBandFormat(cell(read, "B3"), false, "B3");
    // The subgroup header is styled from column B on, so A3 gets neither value nor format and the
    // reader gives no fill entry for it.
    EXPECT_FALSE(cell(read, "A3").contains(QStringLiteral("fill")));

    // Items 4..6: texts, the second one shaded C..H only, number format from D on.
    const QJsonObject item = cell(read, "D4");
    // The first item's quantity is 2.5 × 1, written with three decimals and a comma. It is handed
    // over as text, so it must stay a string even though a number format covers the cell.
    EXPECT_EQ(item[QStringLiteral("value")].toString(), QStringLiteral("2,500"));
    EXPECT_EQ(item[QStringLiteral("type")].toString(), QStringLiteral("s"));
    // The format was given in local form as "0,000", with a decimal comma; the file holds the
    // locale-independent "0.000".
    EXPECT_EQ(item[QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));
    // Unlike A3, this cell has a number format, so its fill entry is present and null.
    EXPECT_TRUE(item[QStringLiteral("fill")].isNull());
    EXPECT_EQ(cell(read, "C5")[QStringLiteral("fill")].toString(), QStringLiteral("FF99CCFF"));
    EXPECT_EQ(cell(read, "H5")[QStringLiteral("fill")].toString(), QStringLiteral("FF99CCFF"));
    EXPECT_EQ(cell(read, "H5")[QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));
    EXPECT_FALSE(cell(read, "B5").contains(QStringLiteral("fill")));
    EXPECT_FALSE(cell(read, "C6").contains(QStringLiteral("numfmt")));   // plain item: no format at all

    // Subgroup total row 7: numbers, E empty but formatted.
    const QJsonObject total = cell(read, "D7");
    // The items hold 2.5, 5 and 7.5, which makes 15.
    EXPECT_EQ(total[QStringLiteral("value")].toDouble(), 15.0);
    EXPECT_EQ(total[QStringLiteral("type")].toString(), QStringLiteral("n"));
    EXPECT_EQ(total[QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));
    ExpectBandFormat(total, false, "D7");
    EXPECT_TRUE(cell(read, "E7")[QStringLiteral("value")].isNull());
    EXPECT_EQ(cell(read, "E7")[QStringLiteral("numfmt")].toString(), QStringLiteral("0.000"));
    EXPECT_EQ(cell(read, "B7")[QStringLiteral("value")].toString(), QStringLiteral("Итого по подгруппе: \"Подгруппа 1.1\""));

    const QJsonObject widths = read[QStringLiteral("data")][QStringLiteral("15.03.2026")][QStringLiteral("widths")].toObject();
    // The stored widths fit digits 7 pixels wide with 5 pixels of padding, cut to 1/256. For 41:
    // 41 × 7 + 5 = 292 pixels, and 292 / 7 gives 41.7109375. For 1.5: 15.5 rounds to 16 pixels,
    // and 16 / 7 gives 2.28515625.
    EXPECT_EQ(widths[QStringLiteral("A")].toDouble(), 2.28515625);   // 1.5 as Excel stores it
    EXPECT_EQ(widths[QStringLiteral("C")].toDouble(), 41.7109375);   // 41
    EXPECT_EQ(widths[QStringLiteral("H")].toDouble(), 13.7109375);   // 13
    EXPECT_EQ(read[QStringLiteral("data")][QStringLiteral("15.03.2026")][QStringLiteral("max_row")].toInt(),
              static_cast<int>(lastRow));
}

TEST_F(NewWorkbook, LibreOfficeShowsTextsAsGivenAndTotalsWithThreeDecimals)
{
    const QStringList lines = ReadWithLibreOffice(path).split(u'\n', Qt::SkipEmptyParts);
    // Stops the test on a mismatch, because the indexes below need those lines to exist. Line
    // index n is sheet row n + 1, so lines[6] is the subgroup total in row 7.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(lastRow));
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral(",,,Прейск.цена,Норма,Кол-во,Выписано,Свобод.ост."));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("Группа 1,,,,,,,"));
    // Texts keep their comma, which is also the CSV separator, so they come out quoted. The totals
    // are numbers shown through the format and come out with a point.
    EXPECT_EQ(lines[3].trimmed(), QStringLiteral(",,Товар 1-1-1,\"2,500\",\"2,500\",\"2,500\",\"2,500\",\"2,500\""));
    EXPECT_EQ(lines[6].trimmed(), QStringLiteral(",\"Итого по подгруппе: \"\"Подгруппа 1.1\"\"\",,15.000,,15.000,15.000,15.000"));
    // Two subgroups of 15 make 30. The empty place after the first 30.000 is column E, which gets
    // no total.
    EXPECT_EQ(lines.last().trimmed(), QStringLiteral("\"Итого по группе: \"\"Группа 2\"\"\",,,30.000,,30.000,30.000,30.000"));
}

TEST(WorkbookValues, NumbersAndTextsReadBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.xlsx"));
    // Compared for exact equality after reading, so the file must carry enough digits: 0.1 + 0.2
    // is not the same double as 0.3 and must not come back as 0.3.
    const double numbers[] = {1234.5678, -0.5, 1e-7, 1e20, 0.1 + 0.2, 123456789012.25, 0};
    const QString texts[] = {QStringLiteral("A & B <c> \"d\""), QStringLiteral("  leading and trailing  "),
                             QStringLiteral("Ёлка «ёлочка»"), QStringLiteral("snake_case")};
    {
        Workbook book = Workbook::createNew();
        Worksheet& sheet = book.addFirstSheet(QStringLiteral("Числа"));
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            sheet.setCellNumber(static_cast<std::uint32_t>(i + 1), 1, numbers[i]);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            sheet.setCellText(static_cast<std::uint32_t>(i + 1), 2, texts[i]);
        sheet.setCellText(1, 3, QStringLiteral("first"));
        sheet.setCellText(1, 3, QStringLiteral("second"));   // the last value given counts
        // Values and addresses a sheet cannot hold are refused when given, not when saving: NaN
        // has no number form in a cell, rows count from 1, and 16384 (XFD) is the last column. The
        // save that follows must still work after these refusals.
        EXPECT_THROW(sheet.setCellNumber(1, 4, std::nan("")), Error);
        EXPECT_THROW(sheet.setCellText(0, 1, QStringLiteral("x")), Error);
        EXPECT_THROW(sheet.setCellText(1, 16385, QStringLiteral("x")), Error);
        book.saveAs(path);
    }
    const QJsonObject cells = ReadWithOpenpyxl(path)[QStringLiteral("data")][QStringLiteral("Числа")]
                                  [QStringLiteral("cells")].toObject();
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(cells[QStringLiteral("A%1").arg(i + 1)][QStringLiteral("value")].toDouble(), numbers[i]) << i;
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(cells[QStringLiteral("B%1").arg(i + 1)][QStringLiteral("value")].toString(), texts[i]) << i;
    EXPECT_EQ(cells[QStringLiteral("C1")][QStringLiteral("value")].toString(), QStringLiteral("second"));
    // Numbers in the file's own syntax, whatever the process locale.
    const std::string part = Package::open(path).read("xl/worksheets/sheet1.xml");
    EXPECT_NE(part.find("<v>1234.5678</v>"), std::string::npos);
    // Large values are expected in short exponent form, not as a 1 followed by twenty zeros.
    EXPECT_NE(part.find("<v>1e+20</v>"), std::string::npos);
}

// Cell texts go into the part as the UTF-8 Qt makes of them: one, two, three and four
// bytes a character, and an unpaired surrogate as Qt's encoder has it.
TEST(WorkbookValues, TextsAreTheirUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("utf8.xlsx"));
    // The last text sits on the encoding's borders: U+07FF is the last two-byte character and
    // U+0800 the first of three bytes. None of the texts needs XML escaping or has outer spaces,
    // so a bare <t> element can be searched for.
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral("Ёлка ёлочка"), QStringLiteral("ß € ∑ 𝄞 😀"),
                             QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("y") + QChar(0xDC00),
                             QString(QChar(0x7FF)) + QChar(0x800) + QChar(0xFFFD)};
    {
        Workbook book = Workbook::createNew();
        Worksheet& sheet = book.addFirstSheet(QStringLiteral("Тексты"));
        for (std::size_t i = 0; i < std::size(texts); ++i)
            sheet.setCellText(static_cast<std::uint32_t>(i + 1), 1, texts[i]);
        book.saveAs(path);
    }
    const std::string part = Package::open(path).read("xl/worksheets/sheet1.xml");
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_NE(part.find("<t>" + texts[i].toStdString() + "</t>"), std::string::npos) << i;
}

// Cells given in any order, rows of many cells, a range over cells not yet given: each
// row holds its cells once, left to right, with the last value given.
TEST(WorkbookValues, CellsOfARowInAnyOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xlsx"));
    constexpr int columns = 40;
    {
        Workbook book = Workbook::createNew();
        Worksheet& sheet = book.addFirstSheet(QStringLiteral("Порядок"));
        for (std::uint32_t row = 1; row <= 300; ++row) {
            // Right to left in odd rows, from both ends inwards in even ones.
            for (int i = 0; i < columns; ++i) {
                // Each column comes exactly once either way. Odd rows run 40, 39, ... 1; even rows
                // run 1, 40, 2, 39, ... and end with 20, 21. The value names its cell: row 150,
                // column 3 holds 150003.
                const int column = row % 2 ? columns - i : (i % 2 ? columns - i / 2 : 1 + i / 2);
                sheet.setCellNumber(row, column, row * 1000.0 + column);
            }
            // Column 7 already has a value in each row, so this must replace it and not add a
            // second cell: row 150 ends up with -150 there.
            sheet.setCellNumber(row, 7, -1.0 * row);   // given again
        }
        // Formats C301:E302 before those rows have any cells. The text given next for A302 must
        // then go in to the left of cells that already exist.
        sheet.range(CellRect{301, 3, 302, 5}).setFillColor(LightBlue);   // rows without values
        sheet.setCellText(302, 1, QStringLiteral("first"));
        book.saveAs(path);
    }
    const std::string part = Package::open(path).read("xl/worksheets/sheet1.xml");
    // Odd and even rows, so both filling orders are checked, at the start, middle and end of the
    // sheet.
    for (const std::uint32_t row : {1u, 2u, 150u, 299u, 300u}) {
        std::string expected = "<row r=\"" + std::to_string(row) + "\">";
        for (int column = 1; column <= columns; ++column) {
            char letters[4] = {};
            ColumnLetters(column, letters);
            const double value = column == 7 ? -1.0 * row : row * 1000.0 + column;
            char number[32];
            *std::to_chars(number, number + sizeof number, value).ptr = 0;
            expected += "<c r=\"" + std::string(letters) + std::to_string(row) + "\"><v>" + number + "</v></c>";
        }
        // The search covers the whole row from its opening to its closing tag, so a doubled,
        // misplaced or additional cell makes it fail.
        EXPECT_NE(part.find(expected + "</row>"), std::string::npos) << "row " << row;
    }
    // A302 carries no style, the filled cells carry a style but no value, and B302, which was
    // given neither, does not appear.
    EXPECT_NE(part.find("<row r=\"302\"><c r=\"A302\" t=\"inlineStr\"><is><t>first</t></is></c><c r=\"C302\" s=\"1\"/>"
                        "<c r=\"D302\" s=\"1\"/><c r=\"E302\" s=\"1\"/></row>"),
              std::string::npos);
}

TEST(WorkbookValues, SheetsAddedInFrontAndNamesChecked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xlsx"));
    Workbook book = Workbook::createNew();
    EXPECT_TRUE(book.sheetNames().isEmpty());
    book.addFirstSheet(QStringLiteral("14.03.2026")).setCellText(1, 1, QStringLiteral("old"));
    // Goes in before the older sheet, so the names read newest first although this one was added
    // last.
    book.addFirstSheet(QStringLiteral("15.03.2026")).setCellText(1, 1, QStringLiteral("new"));
    // Both refusals, a name already in use and one with a slash, must leave the list of sheets as
    // it was, which the next check confirms.
    EXPECT_THROW(book.addFirstSheet(QStringLiteral("15.03.2026")), Error);
    EXPECT_THROW(book.addFirstSheet(QStringLiteral("15/03/2026")), Error);
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("15.03.2026"), QStringLiteral("14.03.2026")}));
    book.saveAs(path);
    const QJsonObject read = ReadWithOpenpyxl(path);
    EXPECT_EQ(read[QStringLiteral("sheets")].toArray(),
              (QJsonArray{QStringLiteral("15.03.2026"), QStringLiteral("14.03.2026")}));
    // The older sheet moved to second place, and its content must have moved with its name.
    EXPECT_EQ(read[QStringLiteral("data")][QStringLiteral("14.03.2026")][QStringLiteral("cells")][QStringLiteral("A1")]
                  [QStringLiteral("value")].toString(),
              QStringLiteral("old"));
    EXPECT_EQ(Workbook::open(path).sheetNames(), book.sheetNames());
}

TEST(WorkbookValues, LibreOfficeReadsEscapedTextsBack)
{
    // openpyxl keeps _xHHHH_ escapes of inline strings as they are; LibreOffice decodes them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("escaped.xlsx"));
    // U+0001 cannot stand in XML 1.0 and needs the _xHHHH_ form. The literal _x0041_ looks like
    // such an escape and would come back as "A" if written unchanged.
    const QString text = QString::fromUtf16(u"a\u0001b_x0041_c & <d>");
    Workbook book = Workbook::createNew();
    book.addFirstSheet(QStringLiteral("x")).setCellText(1, 1, text);
    book.saveAs(path);
    // Trimming drops the line end of the CSV. The text has no comma or quote, so it comes back
    // without CSV quoting.
    EXPECT_EQ(ReadWithLibreOffice(path).trimmed(), text);
}
