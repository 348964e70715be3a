// The sheet a workbook opens on: the one added last, alone selected. The other sheets'
// views lose their selection flag, found in the text of their parts as written (UTF-8
// or UTF-16, prefixed or not) and changed without touching another byte.

#include "WorkbookTestSupport.h"
#include "workbook/Package.h"
#include "workbook/SheetSelection.h"

#include <QJsonArray>
#include <QStringEncoder>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Put in front of some cases and left out of others, so parts with and without an XML declaration
// are both covered.
const std::string Head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// One row of the table: a part's text and what both functions must make of it. The same text goes
// to SelectedInHead for the answer and to WithoutSelectedViews for the changed text.
struct SelectionCase {
    // Printed with each failed check, since all rows run inside a single test.
    const char* what;
    std::string part;
    SheetSelected selected;
    // An empty string can stand for "unchanged" because a changed part is never empty.
    std::string unselected;   // the part after WithoutSelectedViews; "" when unchanged
};

// The new value keeps the spelling of the old one: "1" becomes "0" and 'true' becomes 'false', so
// a part can grow by a byte. Quotes, blanks and line ends around it stay. The rows that expect No
// also guard against a plain text search, which would be misled by a flag in a comment, in cell
// text or in a part that is cut off.
std::vector<SelectionCase> SelectionCases()
{
    // The main namespace as the default one; the prefixed row writes its own root element instead.
    const std::string ws = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    return {
        {"a spreadsheet program's selected sheet",
         Head + ws + R"(<dimension ref="A1"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"><selection activeCell="B2"/></sheetView></sheetViews><sheetData/></worksheet>)",
         SheetSelected::Yes,
         Head + ws + R"(<dimension ref="A1"/><sheetViews><sheetView tabSelected="0" workbookViewId="0"><selection activeCell="B2"/></sheetView></sheetViews><sheetData/></worksheet>)"},
        {"prefixed, single quotes, blanks around =, true",
         "<x:worksheet xmlns:x='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><x:sheetViews>\r\n"
         "  <x:sheetView workbookViewId='0'\n tabSelected = 'true'/>\n</x:sheetViews><x:sheetData/></x:worksheet>",
         SheetSelected::Yes,
         "<x:worksheet xmlns:x='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><x:sheetViews>\r\n"
         "  <x:sheetView workbookViewId='0'\n tabSelected = 'false'/>\n</x:sheetViews><x:sheetData/></x:worksheet>"},
        {"two views, both selected",
         ws + R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/><sheetView tabSelected="1" workbookViewId="1"/></sheetViews></worksheet>)",
         SheetSelected::Yes,
         ws + R"(<sheetViews><sheetView tabSelected="0" workbookViewId="0"/><sheetView tabSelected="0" workbookViewId="1"/></sheetViews></worksheet>)"},
        {"a view not selected", ws + R"(<sheetViews><sheetView tabSelected="0" workbookViewId="0"/></sheetViews><sheetData/></worksheet>)",
         SheetSelected::No, ""},
        {"no views at all", ws + R"(<sheetFormatPr defaultRowHeight="15"/><sheetData><row r="1"/></sheetData></worksheet>)",
         SheetSelected::No, ""},
        {"empty views", ws + R"(<sheetViews/><sheetData/></worksheet>)", SheetSelected::No, ""},
        {"a flag in a comment or in the data is no view's",
         ws + R"(<!-- <sheetView tabSelected="1"> --><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lt;sheetView tabSelected="1"&gt;</t></is></c></row></sheetData></worksheet>)",
         SheetSelected::No, ""},
        {"a pane's selection is not the sheet's",
         ws + R"(<sheetViews><sheetView workbookViewId="0"><pane xSplit="1" state="frozen"/><selection pane="topRight" activeCell="B1"/></sheetView></sheetViews></worksheet>)",
         SheetSelected::No, ""},
        {"a part cut inside its views proves nothing", ws + R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0")",
         SheetSelected::No, ""},
        {"another 8-bit encoding: its ASCII changed, its letters kept",
         R"(<?xml version="1.0" encoding="windows-1251"?>)" + ws + "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xd1\xea\xeb\xe0\xe4</t></is></c></row></sheetData></worksheet>",
         SheetSelected::Yes,
         R"(<?xml version="1.0" encoding="windows-1251"?>)" + ws + "<sheetViews><sheetView tabSelected=\"0\" workbookViewId=\"0\"/></sheetViews><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xd1\xea\xeb\xe0\xe4</t></is></c></row></sheetData></worksheet>"},
        {"8 bits that declare UTF-16 contradict themselves: left as they are",
         R"(<?xml version="1.0" encoding="UTF-16"?>)" + ws + R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews></worksheet>)",
         SheetSelected::No, ""},
    };
}

TEST(SheetSelection, FlagsOfTheViewsAreFoundAndChangedAlone)
{
    for (const SelectionCase& c : SelectionCases()) {
        // The second argument is true because the text is the whole part. That is why the row cut
        // off inside its views expects No here and not ReadMore, which the next test gets by
        // passing false.
        EXPECT_EQ(SelectedInHead(c.part, true), c.selected) << c.what;
        // An empty optional means there is nothing to change, so a caller can leave the part as it
        // is.
        const std::optional<std::string> changed = WithoutSelectedViews(c.part);
        if (c.unselected.empty()) {
            EXPECT_FALSE(changed) << c.what;
        } else {
            // The optional is dereferenced on the next line, so a missing result must end the test
            // first.
            ASSERT_TRUE(changed) << c.what;
            EXPECT_EQ(*changed, c.unselected) << c.what;
            // Ties the two functions together: what one has changed, the other must no longer call
            // selected.
            EXPECT_EQ(SelectedInHead(*changed, true), SheetSelected::No) << c.what;
        }
    }
}

TEST(SheetSelection, AHeadThatEndsInsideTheViewsAsksForMore)
{
    // The 70000 letters in an attribute push the views beyond the first 65536 bytes, so a head of
    // that size ends before it has reached them.
    const std::string part = std::string(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)")
                             + R"(<sheetPr codeName=")" + std::string(70000, 'x') + R"("/>)"
                             + R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews><sheetData/></worksheet>)";
    // The cuts fall inside the root tag, inside the long attribute, and three bytes before the end
    // of the sheetView tag. The 40 bytes dropped last are "/> and the 37 bytes of the three tags
    // after it. In that last cut the flag can already be read, yet the answer is still ReadMore
    // because the views are not over.
    for (const std::size_t cut : {std::size_t(20), std::size_t(65536), part.size() - 40})
        EXPECT_EQ(SelectedInHead(std::string_view(part).substr(0, cut), false), SheetSelected::ReadMore) << cut;
    EXPECT_EQ(SelectedInHead(part, true), SheetSelected::Yes);
    // Once the views are over, the rest does not matter.
    EXPECT_EQ(SelectedInHead(std::string_view(part).substr(0, part.find("<sheetData")), false), SheetSelected::Yes);
}

TEST(SheetSelection, AUtf16PartIsChangedInItsOwnByteOrder)
{
    // The last symbol of the cell text lies outside the basic plane and takes two UTF-16 units, so
    // a conversion that handles units one by one or drops some would show in the bytes.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
        "<is><t>Склад № 1 — 𝟙</t></is></c></row></sheetData></worksheet>");
    QString unselectedText = text;
    // The expected text is made by changing the string before encoding, independently of the byte
    // handling under test.
    unselectedText.replace(QStringLiteral("tabSelected=\"1\""), QStringLiteral("tabSelected=\"0\""));
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Without a mark the byte order has to be told from the bytes themselves: the first < is
        // 3C 00 in little endian and 00 3C in big endian.
        for (const bool bom : {true, false}) {
            QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray bytes = encoder.encode(text);
            // An encoder writes its mark once, at the start of its output. Using the first one
            // again would leave the mark out of the expected bytes.
            QStringEncoder again(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray expected = again.encode(unselectedText);
            // Half of the bytes of ASCII text are zero in UTF-16. toStdString() goes by length, so
            // it does not stop at the first of them.
            const std::string part = bytes.toStdString();
            EXPECT_EQ(SelectedInHead(part, true), SheetSelected::Yes) << encoding << bom;
            const std::optional<std::string> changed = WithoutSelectedViews(part);
            ASSERT_TRUE(changed) << encoding << bom;
            // The whole part is compared as bytes, which covers the mark, the byte order and the
            // cell text in one check.
            EXPECT_EQ(QByteArray::fromStdString(*changed), expected) << encoding << bom;
        }
    }
}

// UTF-16 that declares another encoding, and UTF-32, which no reader of ours takes: the
// part is left as it is rather than changed into one that still contradicts itself.
TEST(SheetSelection, AWidePartTheDeclarationOfWhichDisagreesIsLeftAsItIs)
{
    const QString body = QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                        "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews></worksheet>");
    // declared is what the XML declaration names, and a null pointer stands for a part with no
    // declaration.
    const struct {
        QStringConverter::Encoding encoding;
        const char* declared;
    } cases[] = {{QStringConverter::Utf16LE, "UTF-8"}, {QStringConverter::Utf16BE, "windows-1251"},
                 {QStringConverter::Utf32LE, "UTF-32"}, {QStringConverter::Utf32BE, nullptr}};
    for (const auto& c : cases) {
        const QString declaration = c.declared ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1StringView(c.declared))
                                               : QString();
        // Each case carries a mark. The UTF-32 little endian mark FF FE 00 00 begins with the
        // UTF-16 one, FF FE, so two bytes are not enough to tell them apart.
        QStringEncoder encoder(c.encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(declaration + body);
        const std::string part = bytes.toStdString();
        // The body does hold a selected view; No here means that the flag cannot be relied on, and
        // it goes together with the empty result on the next line.
        EXPECT_EQ(SelectedInHead(part, true), SheetSelected::No) << c.encoding << c.declared;
        EXPECT_FALSE(WithoutSelectedViews(part)) << c.encoding << c.declared;
    }
}

// Our own exports: a new workbook's only sheet is selected and its view has no activeTab.
class ExportedWorkbook : public ::testing::Test {
protected:
    // The first call creates the file, and later ones open what the call before saved and put
    // their sheet in front. Each call on the same file needs a new name, since addFirstSheet
    // throws on one that is taken.
    QString exportInto(const QString& sheetName)
    {
        // Whether the file exists decides everything, so a test that places its own workbook at
        // path gets the new sheet added to that one.
        Workbook book = QFile::exists(path) ? Workbook::open(path) : Workbook::createNew();
        FillExportSheet(book.addFirstSheet(sheetName), 1, 1, 2);
        book.saveAs(path);
        return path;
    }

    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    QString path = dir.filePath(QStringLiteral("ost.xlsx"));
};

TEST_F(ExportedWorkbook, EachExportOpensOnItsOwnSheetAloneSelected)
{
    exportInto(QStringLiteral("01.03.2026"));
    // With activeTab left out the first sheet is the active one, which is right for a workbook
    // with a single sheet.
    EXPECT_EQ(Package::open(path).read("xl/workbook.xml").find("activeTab"), std::string::npos);
    // Two rounds, because the second starts from a file that already went through one export:
    // there the sheet to unselect is itself an added one.
    for (const QString& day : {QStringLiteral("02.03.2026"), QStringLiteral("03.03.2026")}) {
        exportInto(day);
        const QJsonObject read = ReadWithOpenpyxl(path);
        EXPECT_EQ(read[u"sheets"].toArray().first().toString(), day);
        EXPECT_EQ(read[u"active"].toString(), day);
        // Comparing the whole array also catches an older sheet that kept its flag, which a
        // spreadsheet program would show as a group of selected sheets.
        EXPECT_EQ(read[u"selected"].toArray(), QJsonArray{day});
    }
    // LibreOffice opens it there too: saved again, its own file names that sheet.
    QTemporaryDir out;
    // The result goes into a directory of its own, away from the file being converted.
    const QString saved = ConvertWithLibreOffice(path, QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                                                 QStringLiteral("xlsx"), out.path());
    EXPECT_EQ(ReadWithOpenpyxl(saved)[u"active"].toString(), QStringLiteral("03.03.2026"));
}

// A sheet far larger than the look at its head: its flag changed, every other byte of its
// text the same, the text read and compressed again a piece at a time.
TEST_F(ExportedWorkbook, ALargeSelectedSheetLosesItsFlagAndNothingElse)
{
    {
        Workbook book = Workbook::createNew();
        // 4 * 5 * 300 makes 6000 items, enough for the size that is asserted below.
        FillExportSheet(book.addFirstSheet(QStringLiteral("01.03.2026")), 4, 5, 300);
        book.saveAs(path);
    }
    const std::string part = "xl/worksheets/sheet1.xml";
    // Taken before the second export, because that one replaces the file.
    std::string before = Package::open(path).read(part);
    // More than 2 MB means at least three pieces, so there is a piece with neighbours on both
    // sides as well as a first and a last. A smaller sheet would pass without testing the joins.
    ASSERT_GT(before.size(), std::size_t(2) << 20);   // pieces of 1 MB
    exportInto(QStringLiteral("02.03.2026"));
    const auto flag = before.find("tabSelected=\"1\"");
    ASSERT_NE(flag, std::string::npos);
    // The offset of the match plus the length of tabSelected=" is the position of the value, so
    // exactly one byte of the expected text changes.
    before[flag + std::string_view("tabSelected=\"").size()] = '0';
    const Package saved = Package::open(path);
    // EXPECT_TRUE on a comparison, because EXPECT_EQ would print both texts of several megabytes
    // on failure.
    EXPECT_TRUE(saved.read(part) == before) << "the old sheet's text changed beyond its flag";
    // Part numbers follow the order in which sheets were added and not their place in the
    // workbook: the new sheet stands first but lies in sheet2.xml.
    EXPECT_NE(saved.read("xl/worksheets/sheet2.xml").find("tabSelected=\"1\""), std::string::npos);
}

// Large sheets selected together (grouped, as a spreadsheet program leaves them), among
// others that are not: each loses its flag and nothing else, though each is read a piece
// at a time behind the filling of the new sheet.
TEST_F(ExportedWorkbook, SeveralLargeSelectedSheetsAllLoseTheirFlagAndNothingElse)
{
    const int sheets = 12;
    {
        // Numbers that do not repeat: each part is large compressed too, read in many steps.
        std::uint32_t seed = 1;
        Workbook book = Workbook::createNew();
        for (int day = 1; day <= sheets; ++day) {
            // Pads the day to two digits, so 1 gives 01.03.2026 and 12 gives 12.03.2026.
            Worksheet& sheet = book.addFirstSheet(QStringLiteral("%1.03.2026").arg(day, 2, 10, QLatin1Char('0')));
            for (std::uint32_t row = 1; row <= 6000; ++row)
                for (int column = 1; column <= 8; ++column) {
                    // The unsigned product wraps around, which is well defined, so each run writes
                    // the same numbers.
                    seed = seed * 1664525u + 1013904223u;
                    // Keeps the last six digits and divides by 1000: values from 0 to 999.999 with
                    // up to three decimals, 48000 of them in a sheet.
                    sheet.setCellNumber(row, column, double(seed % 1000000) / 1000);
                }
        }
        book.saveAs(path);
    }
    // Counts from 1, as the part names do, while the vector of texts below counts from 0.
    const auto partOf = [](int n) { return "xl/worksheets/sheet" + std::to_string(n) + ".xml"; };
    std::vector<std::string> before;
    {
        // The block ends the life of this package before the export opens the same file.
        Package package = Package::open(path);
        for (int n = 1; n <= sheets; ++n) {
            std::string text = package.read(partOf(n));
            // Asserted for each sheet, since one that fits into the look at its head would not be
            // read in pieces.
            ASSERT_GT(text.size(), std::size_t(512) << 10);   // far beyond the look at a head
            const std::string_view plain = R"(<sheetView workbookViewId="0"/>)";
            // Sheets 1, 2, 4, 5, 7, 8, 10 and 11 get the flag if their view is a plain one; 3, 6,
            // 9 and 12 stay as they were saved. Selected and unselected parts thus alternate, and
            // text kept for one sheet but written to another would show.
            if (const auto at = text.find(plain); at != std::string::npos && n % 3 != 0)
                text.replace(at, plain.size(), R"(<sheetView tabSelected="1" workbookViewId="0"/>)");
            package.put(partOf(n), text);
            // Kept after the edit, so this is the text that the export finds in the file.
            before.push_back(text);
        }
        package.saveAs(path);
    }
    // The thirteenth day, a name none of the twelve sheets has.
    exportInto(QStringLiteral("13.03.2026"));
    const Package saved = Package::open(path);
    for (int n = 1; n <= sheets; ++n) {
        std::string expected = before[std::size_t(n - 1)];
        // The expected text is worked out from each sheet's own content: a part without the flag
        // must come back byte for byte, one with it may differ in a single character.
        if (const auto flag = expected.find("tabSelected=\"1\""); flag != std::string::npos)
            expected[flag + std::string_view("tabSelected=\"").size()] = '0';
        EXPECT_TRUE(saved.read(partOf(n)) == expected) << "sheet " << n;
    }
    // Sheet 13 is the one just added and must carry the flag that the others lost.
    EXPECT_NE(saved.read(partOf(sheets + 1)).find("tabSelected=\"1\""), std::string::npos);
}

// Sheets another writer stored in UTF-16 or with a mark: the old selected one keeps its
// encoding and a declaration that says it, loses its flag and not another byte; both
// reference readers take the file and see the new sheet alone selected.
TEST_F(ExportedWorkbook, ASelectedSheetInUtf16LosesItsFlagInItsOwnEncoding)
{
    // Kept apart from path and never exported into, so each round recodes the same source again.
    const QString made = dir.filePath(QStringLiteral("made.xlsx"));
    RunScript(QStringLiteral("make_workbook.py"), {made});
    const std::string sheet = "xl/worksheets/sheet2.xml";   // "02.03.2026", the selected one
    for (const QString& encoding : {QStringLiteral("utf-16-le-bom"), QStringLiteral("utf-16-be-bom"),
                                    QStringLiteral("utf-16-le"), QStringLiteral("utf-8-bom")}) {
        SCOPED_TRACE(encoding.toStdString());
        // The workbook part is recoded along with the sheet, so the export has to read and update
        // the list of sheets in that encoding too.
        RunScript(QStringLiteral("recode_parts.py"),
                  {made, path, encoding, QStringLiteral("xl/workbook.xml"), QString::fromStdString(sheet)});
        // The state before the export, already in the encoding under test; the changed part is
        // measured against it.
        const std::string recoded = Package::open(path).read(sheet);
        exportInto(QStringLiteral("04.03.2026"));
        const std::string changed = Package::open(path).read(sheet);
        const bool wide = encoding.startsWith(u"utf-16");
        // The decoder is chosen by byte order alone. The forms with and without a mark share one,
        // since a decoder skips a mark at the start.
        const QStringConverter::Encoding form = encoding.startsWith(u"utf-16-be") ? QStringConverter::Utf16BE
                                                : wide                           ? QStringConverter::Utf16LE
                                                                                 : QStringConverter::Utf8;
        QStringDecoder decode(form);
        QString expected = decode(QByteArray::fromStdString(recoded));
        expected.replace(QStringLiteral("tabSelected=\"1\""), QStringLiteral("tabSelected=\"0\""));
        // A "1" turned into "0" takes the same room in each of these encodings, so a different
        // size means that something else was changed, such as a lost mark.
        EXPECT_EQ(changed.size(), recoded.size());
        // A new decoder, because the first has already passed the start of its text and would no
        // longer treat a mark there as one.
        QStringDecoder again(form);
        EXPECT_EQ(QString(again(QByteArray::fromStdString(changed))), expected);
        // Needed beside the comparison of texts, in which a skipped mark cannot be seen.
        EXPECT_EQ(changed.substr(0, 2), recoded.substr(0, 2)) << "the mark and the byte order stay";
        const QJsonObject read = ReadWithOpenpyxl(path);
        EXPECT_EQ(read[u"selected"].toArray(), QJsonArray{QStringLiteral("04.03.2026")});
        // The three sheets of the made workbook and the new one.
        EXPECT_EQ(read[u"sheets"].toArray().size(), 4);
        // Leaves nothing of this round behind for the next encoding.
        QFile::remove(path);
    }
    // LibreOffice opens the last of them on the new sheet too.
    RunScript(QStringLiteral("recode_parts.py"),
              {made, path, QStringLiteral("utf-16-le-bom"), QString::fromStdString(sheet)});
    // The loop removed its last file, so the workbook recoded just above is the one opened here.
    // This time its workbook part was not recoded.
    exportInto(QStringLiteral("04.03.2026"));
    QTemporaryDir out;
    const QString saved = ConvertWithLibreOffice(path, QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                                                 QStringLiteral("xlsx"), out.path());
    EXPECT_EQ(ReadWithOpenpyxl(saved)[u"active"].toString(), QStringLiteral("04.03.2026"));
    EXPECT_EQ(ReadWithOpenpyxl(saved)[u"sheets"].toArray().size(), 4);
}

TEST_F(ExportedWorkbook, AnActiveTabWrittenOrLeftOutEndsOnTheNewSheet)
{
    // A workbook whose second sheet is active and selected (written by another program),
    // and one that names no active sheet while its second one is selected.
    for (const bool activeTabWritten : {true, false}) {
        // Sheet positions count from 0, so 1 is B. With the new sheet in front the order is new,
        // A, B: an activeTab left at 1 would then open on A, which was neither active before nor
        // the one just added.
        const std::string active = activeTabWritten ? R"( firstSheet="1" activeTab="1")" : "";
        // A minimal workbook whose parts do not follow the usual numbering: the sheets are a.xml
        // and b.xml, one reached by a relative target and the other by an absolute one. They have
        // to be found through the relationships and not by guessing names.
        Package package = Package::fromParts({
            {"[Content_Types].xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/worksheets/a.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/b.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"},
            {"_rels/.rels",
             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
            {"xl/workbook.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews><workbookView)"
                 + active + R"(/></bookViews><sheets><sheet name="A" sheetId="1" r:id="rId1"/><sheet name="B" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels",
             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/a.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/b.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
            {"xl/styles.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs></styleSheet>)"},
            {"xl/worksheets/a.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)"},
            {"xl/worksheets/b.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews><sheetData><row r="1"><c r="A1"><v>2</v></c></row></sheetData></worksheet>)"},
        });
        package.saveAs(path);
        const std::string untouched = Package::open(path).read("xl/worksheets/a.xml");
        exportInto(QStringLiteral("04.03.2026"));
        const QJsonObject read = ReadWithOpenpyxl(path);
        EXPECT_EQ(read[u"sheets"].toArray(), (QJsonArray{QStringLiteral("04.03.2026"), QStringLiteral("A"), QStringLiteral("B")}));
        // In the round without activeTab the first position is active by default, so the new sheet
        // is active just by standing there. B's flag still has to go, which the next check covers.
        EXPECT_EQ(read[u"active"].toString(), QStringLiteral("04.03.2026")) << activeTabWritten;
        EXPECT_EQ(read[u"selected"].toArray(), QJsonArray{QStringLiteral("04.03.2026")}) << activeTabWritten;
        const Package saved = Package::open(path);
        // A was not selected, so its text must come through unchanged to the byte.
        EXPECT_EQ(saved.read("xl/worksheets/a.xml"), untouched);
        const std::string workbook = saved.read("xl/workbook.xml");
        // Searching for the old value lets both good outcomes pass: the attribute set to 0 or left
        // out.
        EXPECT_EQ(workbook.find("activeTab=\"1\""), std::string::npos) << workbook;
        EXPECT_EQ(workbook.find("firstSheet=\"1\""), std::string::npos) << workbook;
        QFile::remove(path);
    }
}

} // namespace
