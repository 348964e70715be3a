// The small texts of the file format: addresses, colours, number formats, sheet names,
// escaped cell text.

#include "common/Error.h"
#include "workbook/CellAddress.h"
#include "workbook/CellFormat.h"
#include "workbook/SheetName.h"
#include "workbook/SheetXml.h"

#include <gtest/gtest.h>

using namespace tallomir;

TEST(CellAddress, ColumnLettersAndRanges)
{
    // Letters count without a zero digit, so the samples sit where a letter is added: 26 is Z, 27
    // is AA, 702 (26 * 26 + 26) is ZZ and 703 is AAA. XFD is 24 * 676 + 6 * 26 + 4 = 16384, the
    // last column.
    const std::pair<int, const char*> columns[] = {{1, "A"}, {8, "H"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"},
                                                   {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [column, letters] : columns) {
        // Three characters hold the longest name but no terminating null, so the string is built
        // from the buffer together with what ColumnLetters returns.
        char out[3];
        EXPECT_EQ(std::string(out, ColumnLetters(column, out)), letters) << column;
    }
    struct Case {
        const char16_t* text;
        CellRect rect;
    };
    // The rectangle reads top row, left column, bottom row, right column. A single cell gives
    // equal corners, and swapped corners come back ordered: H3:D2 is rows 2 to 3, columns 4 to 8.
    const Case ranges[] = {{u"A1:H1", {1, 1, 1, 8}},
                           {u"D2:H54000", {2, 4, 54000, 8}},
                           {u"c5", {5, 3, 5, 3}},
                           {u"H3:D2", {2, 4, 3, 8}},
                           {u"XFD1048576", {1048576, 16384, 1048576, 16384}}};
    for (const auto& c : ranges)
        EXPECT_EQ(ParseRange(c.text), c.rect) << QString::fromUtf16(c.text).toStdString();
    // XFE is column 16385 and 1048577 is one row too many, so both limits are tested one step
    // outside. Ф is a Cyrillic letter and must not pass as a column.
    for (const char16_t* bad : {u"", u"A", u"1", u"A0", u"A1:", u"XFE1", u"A1048577", u"A1:B2:C3", u"Ф1", u"A-1"})
        EXPECT_THROW(ParseRange(bad), Error) << QString::fromUtf16(bad).toStdString();
}

TEST(CellFormat, ColourValuesAreRedGreenBlueFromTheLowByte)
{
    // 10040064 is 0x993300: the low byte 00 is red, 33 is green and 99 is blue, so the bytes come
    // out reversed behind an opaque FF alpha.
    EXPECT_EQ(ArgbFromColorValue(10040064), "FF003399");   // dark blue 0, 51, 153
    EXPECT_EQ(ArgbFromColorValue(16764057), "FF99CCFF");   // light blue 153, 204, 255
    EXPECT_EQ(ArgbFromColorValue(16777215), "FFFFFFFF");
    EXPECT_EQ(ArgbFromColorValue(255), "FFFF0000");
    EXPECT_EQ(ArgbFromColorValue(0), "FF000000");
    EXPECT_THROW(ArgbFromColorValue(-1), Error);
    EXPECT_THROW(ArgbFromColorValue(0x1000000), Error);
}

TEST(CellFormat, RussianNumberFormatsBecomeFileSyntax)
{
    // In the Russian form the comma is the decimal sign and the dot is plain text, so the dots of
    // a date gain a backslash. Commas that are quoted or already escaped must stay commas.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"0,000", "0.000"},            // three decimals, not a grouped integer
        {u"0", "0"},
        {u"# ##0,00", "# ##0.00"},      // an ordinary space stays a literal space
        {u"#\u00A0##0,00", "#,##0.00"}, // the Russian grouping space is the file's comma
        {u"0,0\" шт.,\"", "0.0\" шт.,\""},
        {u"0\\,0", "0\\,0"},
        {u"dd.mm.yyyy", "dd\\.mm\\.yyyy"},
        {u"Основной", "General"},
    };
    for (const auto& [russian, file] : cases)
        EXPECT_EQ(FileNumberFormat(QString::fromUtf16(russian)), file) << QString::fromUtf16(russian).toStdString();
}

TEST(CellFormat, AlignmentAttributesAndUnknownValue)
{
    EXPECT_EQ(AlignmentAttribute(HorizontalAlignment::Center), "center");
    // The raw number must be recognised as Center, which ties the enumerator to its numeric value.
    EXPECT_EQ(AlignmentAttribute(static_cast<HorizontalAlignment>(-4108)), "center");
    EXPECT_EQ(AlignmentAttribute(HorizontalAlignment::Right), "right");
    EXPECT_EQ(AlignmentAttribute(HorizontalAlignment::None), "");
    EXPECT_THROW(AlignmentAttribute(static_cast<HorizontalAlignment>(42)), Error);
}

TEST(SheetName, RulesOfSpreadsheetPrograms)
{
    const QStringList existing{QStringLiteral("15.03.2026"), QStringLiteral("Лист1")};
    // 31 characters is the longest name accepted and 32 the first refused; an apostrophe is
    // refused only at either end.
    for (const QString& good : {QStringLiteral("16.03.2026"), QString(31, u'я'), QStringLiteral("a'b")})
        EXPECT_NO_THROW(CheckNewSheetName(good, existing)) << good.toStdString();
    const QString bad[] = {QString(),
                           QString(32, u'я'),
                           QStringLiteral("15.03.2026"),
                           QStringLiteral("лист1"),   // same name in other case
                           QStringLiteral("history"),
                           QStringLiteral("a:b"),
                           QStringLiteral("a/b"),
                           QStringLiteral("a\\b"),
                           QStringLiteral("a?b"),
                           QStringLiteral("a*b"),
                           QStringLiteral("[a]"),
                           QStringLiteral("'a"),
                           QStringLiteral("a'"),
                           QStringLiteral("a\tb")};
    for (const QString& name : bad) {
        // A plain EXPECT_THROW could not look at the message, which has to quote the refused name
        // as it was typed.
        try {
            CheckNewSheetName(name, existing);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(u'«' + name + u'»')) << error.what();
        }
    }
}

TEST(SheetXml, CellTextIsEscaped)
{
    // The explicit length 5 keeps the null character inside the string. Text that already looks
    // like an escape gets its first underscore escaped, or a reader would turn _x0041_ into A;
    // _x41_ has too few digits to be mistaken for one.
    const std::pair<std::string, std::string> cases[] = {
        {"A & B <c>", "A &amp; B &lt;c&gt;"},
        {"tab\there\nline", "tab\there\nline"},
        {std::string("nul\0x", 5), "nul_x0000_x"},
        {"\x01\x1f\r", "_x0001__x001F__x000D_"},
        {"_x0041_ stays", "_x005F_x0041_ stays"},
        {"_x41_ and snake_case", "_x41_ and snake_case"},
        {"ёлка", "ёлка"},
        {"\xEF\xBF\xBE|\xEF\xBF\xBF|\xEF\xBF\xBD", "_xFFFE_|_xFFFF_|\xEF\xBF\xBD"},
    };
    for (const auto& [text, escaped] : cases) {
        std::string out;
        AppendEscapedText(text, out);
        EXPECT_EQ(out, escaped);
    }
}
