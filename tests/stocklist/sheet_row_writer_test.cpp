// The stock list pass into a workbook, read back by independent readers (openpyxl and
// LibreOffice): the caption band, headers and totals on dark blue in white bold Arial,
// every second item shaded, item values as the numbers the grid's texts show, totals as
// numbers, the three-decimal format over D2 to the last column, a spreadsheet's sum of a
// subgroup's items equal to its total, the sheet named by the balance date.

#include "stocklist/support/PassChain.h"
#include "workbook/WorkbookTestSupport.h"

#include "common/TextHelpers.h"
#include "stocklist/RowKind.h"
#include "stocklist/SheetRowWriter.h"
#include "stocklist/StockColumns.h"
#include "stocklist/WorkbookRowWriter.h"

#include <QFileInfo>
#include <cmath>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Runs the stock list pass into real workbooks and checks the saved files through readers other
// than the writer. PassChain supplies the data, WorkbookRowWriter receives the rows, and
// exportSheet keeps the grid of the same run, so cells can be compared with the rows they came
// from. Sheet positions come from the view's ColumnTable, and the balance date in chain.outcome is
// the key to the sheet. Both the grid and the outcome belong to the latest run, so a test must
// export before it reads them.
const QString Dark = QStringLiteral("FF003399"), Light = QStringLiteral("FF99CCFF"), WhiteArgb = QStringLiteral("FFFFFFFF");

// A key missing from the JSON reads as undefined and an explicit null as null; both mean nothing
// is there. An empty string is not blank.
bool Blank(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

// Columns count from 1, so (4, 2) is "D2". One letter is produced, which covers columns 1 to 26.
// Callers that need only the letter pass row 1 and chop the last character.
QString Cell(int column, int row)
{
    return QChar(u'A' + column - 1) + QString::number(row);
}

// A view and the task's kinds; where each column goes on the sheet, its width and its
// caption are the column table's (its own test states them).
struct Layout {
    ViewMode view;
    StockKinds kinds;
};

// Tests pick entries by position: 0 is the simple view with list price and current balance, 2 the
// extended one. Reordering the list changes what they check.
const Layout Layouts[] = {
    {ViewMode::Simple, {PriceList, BalanceCurrent}},
    {ViewMode::Simple, {PriceAverage, BalanceFree}},
    {ViewMode::Extended, {PriceList, BalanceCurrent}},
    {ViewMode::Extended, {PriceManufacturer, BalanceFree}},
};

// A width as Excel stores a ColumnWidth given in characters of Calibri 11: whole pixels
// (7 a character, 5 of margin), in 256ths of a character.
double StoredWidth(double characters)
{
    // For 1.5 characters: 10.5 rounds to 11, plus 5 is 16 pixels; 16 / 7 * 256 is 585.14, cut to
    // 585, and 585 / 256 is 2.28515625.
    const double pixels = std::round(characters * 7) + 5;
    return std::floor(pixels / 7 * 256) / 256;
}

// The sheet column of the names of items, and of the group and subgroup headers and totals.
int SheetNameColumn(const ColumnTable& table, RowKind kind)
{
    switch (kind) {
    case RowKind::Item: return table.at(table.nameColumn()).sheetColumn;
    case RowKind::GroupHeader:
    case RowKind::GroupTotal: return table.sheetGroupColumn;
    case RowKind::SubgroupHeader:
    case RowKind::SubgroupTotal: return table.sheetSubgroupColumn;
    }
    // Sheet columns count from 1, so 0 names no column; the switch returns for each kind it lists.
    return 0;
}

// The fields of a line of LibreOffice's CSV (quotes doubled inside quoted fields).
QStringList CsvFields(const QString& line)
{
    // Begins with one empty field, so a line with n separators gives n + 1 fields, empty ones
    // included.
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Has to be tested before the plain quote below, which would end the field. In "Итого:
        // ""Белые""" the first two of the three closing quotes give one literal quote and the
        // third closes the field.
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            fields.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            // Only a comma outside quotes separates; "9,000" in quotes stays one field.
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// Stands in for opening the file for the user: it notes the path and reports success, so a test
// run starts no program.
class RecordedOpener {
public:
    bool operator()(const QString& path)
    {
        paths->append(path);
        return true;
    }
    // Held by shared pointer so that a copy of the opener writes to the same list the test reads.
    std::shared_ptr<QStringList> paths = std::make_shared<QStringList>();
};

class WorkbookRowsTest : public ::testing::Test {
protected:
    // A pass into a workbook left open for the user, beside the grid of the same pass.
    QString exportSheet(const Layout& layout)
    {
        PassOptions options;
        options.view = layout.view;
        options.priceKind = layout.kinds.price;
        options.balanceKind = layout.kinds.balance;
        // Rows with zero quantity are kept, so they too are compared with the sheet.
        options.showZero = true;
        RecordedOpener opener;
        WorkbookRowWriter workbook(chain.messages, QStringLiteral("Основной"), chain.snapshotDir(), opener);
        grid = chain.run(options, &workbook);
        // Expectations, not assertions, since ASSERT macros cannot be used in a function that
        // returns a value. For the same reason value(0) is used below: it gives an empty string if
        // nothing was opened.
        EXPECT_EQ(opener.paths->size(), 1);
        EXPECT_EQ(workbook.result().path, opener.paths->value(0));
        EXPECT_TRUE(workbook.result().opened);
        return workbook.result().path;
    }

    // One chain serves all exports of a test, so they share the snapshot directory and a later
    // workbook meets the files of the earlier ones.
    PassChain chain{SampleTree()};
    std::vector<StockGridModel::Row> grid;
};

TEST_F(WorkbookRowsTest, EachRowAsTheGridHasIt)
{
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE("price kind " + std::to_string(layout.kinds.price) + ", balance kind "
                     + std::to_string(layout.kinds.balance) + (layout.view == ViewMode::Simple ? ", simple" : ", extended"));
        const QString path = exportSheet(layout);
        const ColumnTable& table = ColumnTableOf(layout.view);
        const int last = table.sheetLastColumn();
        const QJsonObject book = ReadWithOpenpyxl(path);
        const QString date = chain.outcome.BalanceDate;
        ASSERT_EQ(book[u"sheets"].toArray(), QJsonArray{date});
        const QJsonObject sheet = book[u"data"][date].toObject();
        const QJsonObject cells = sheet[u"cells"].toObject();
        const auto at = [&](int column, int row) { return cells[Cell(column, row)].toObject(); };

        // Widths as Excel stores them: 1.5 is 2.28515625, 41 is 41.7109375.
        const QJsonObject widths = sheet[u"widths"].toObject();
        EXPECT_DOUBLE_EQ(StoredWidth(1.5), 2.28515625);
        EXPECT_DOUBLE_EQ(StoredWidth(41), 41.7109375);
        EXPECT_DOUBLE_EQ(widths[Cell(table.sheetGroupColumn, 1).chopped(1)].toDouble(), StoredWidth(table.sheetIndentWidth));
        EXPECT_DOUBLE_EQ(widths[Cell(table.sheetSubgroupColumn, 1).chopped(1)].toDouble(), StoredWidth(table.sheetIndentWidth));
        int sheetColumns = 2;
        for (const StockColumn& column : table.columns) {
            if (column.sheetColumn == 0)
                continue;
            ++sheetColumns;
            EXPECT_DOUBLE_EQ(widths[Cell(column.sheetColumn, 1).chopped(1)].toDouble(), StoredWidth(column.sheetWidth));
            // The caption band.
            EXPECT_EQ(at(column.sheetColumn, 1)[u"value"].toString(), column.showsFor(layout.kinds).sheetCaption);
        }
        EXPECT_EQ(widths.size(), sheetColumns);
        EXPECT_EQ(sheetColumns, last);
        for (int column = 1; column <= last; ++column) {
            const QJsonObject cell = at(column, 1);
            EXPECT_EQ(cell[u"fill"].toString(), Dark) << column;
            EXPECT_EQ(cell[u"align"].toString(), QStringLiteral("center")) << column;
            EXPECT_EQ(cell[u"font"][u"name"].toString(), QStringLiteral("Arial"));
            EXPECT_EQ(cell[u"font"][u"size"].toDouble(), 11);
            EXPECT_TRUE(cell[u"font"][u"bold"].toBool());
            EXPECT_EQ(cell[u"font"][u"color"].toString(), WhiteArgb);
            EXPECT_EQ(cell[u"numfmt"].toString(), QStringLiteral("General"));
        }
        EXPECT_FALSE(cells.contains(Cell(last + 1, 1)));

        // Row r + 1 of the sheet is grid row r; names start in A (group), B (subgroup), C (item).
        ASSERT_EQ(sheet[u"max_row"].toInt(), static_cast<int>(grid.size()));
        bool shadedNext = false;
        int shadedSeen = 0;
        for (std::size_t g = 1; g < grid.size(); ++g) {
            const int row = static_cast<int>(g) + 1;
            SCOPED_TRACE(row);
            const StockGridModel::Row& cellsOfGrid = grid[g];
            const QString& name = cellsOfGrid[std::size_t(table.nameColumn())];
            const RowKind kind = *RowKindOf(name);
            const QString text = name.mid(1);
            const int nameColumn = SheetNameColumn(table, kind);
            const int itemNameColumn = SheetNameColumn(table, RowKind::Item);
            for (int column = 1; column <= itemNameColumn; ++column)
                EXPECT_EQ(at(column, row)[u"value"].toString(), column == nameColumn ? text : QString()) << column;
            for (int c = 0; c < table.count(); ++c) {
                const int column = table.at(c).sheetColumn;
                if (column == 0 || c == table.nameColumn())
                    continue;
                const QJsonObject cell = at(column, row);
                const QString shown = cellsOfGrid[std::size_t(c)];
                if (kind == RowKind::Item && ThreeDecimalNumber(shown)) {
                    // The number itself, whose three-decimal text is the grid's.
                    EXPECT_EQ(cell[u"type"].toString(), QStringLiteral("n")) << column;
                    EXPECT_EQ(FormatThreeDecimals(cell[u"value"].toDouble()), shown) << column;
                } else if (kind == RowKind::Item) {
                    EXPECT_EQ(cell[u"value"].toString(), shown) << column;
                } else if (shown.isEmpty()) {
                    EXPECT_TRUE(Blank(cell[u"value"])) << column;
                } else {
                    EXPECT_EQ(cell[u"type"].toString(), QStringLiteral("n")) << column;
                    EXPECT_NEAR(cell[u"value"].toDouble(), QString(shown).replace(u',', u'.').toDouble(), 0.0011)
                        << column;
                }
                EXPECT_EQ(cell[u"numfmt"].toString(), QStringLiteral("0.000")) << column;
            }
            if (kind == RowKind::Item) {
                for (int column = 1; column <= last; ++column) {
                    const QJsonObject cell = at(column, row);
                    EXPECT_EQ(cell[u"fill"].toString(), column >= itemNameColumn && shadedNext ? Light : QString()) << column;
                    EXPECT_FALSE(cell[u"font"][u"bold"].toBool());
                }
                shadedSeen += shadedNext;
                shadedNext = !shadedNext;
            } else {
                shadedNext = false;
                for (int column = 1; column <= last; ++column) {
                    const QJsonObject cell = at(column, row);
                    const bool band = column >= nameColumn;
                    EXPECT_EQ(cell[u"fill"].toString(), band ? Dark : QString()) << column;
                    EXPECT_EQ(cell[u"font"][u"bold"].toBool(), band) << column;
                    EXPECT_EQ(cell[u"font"][u"color"].toString(), band ? WhiteArgb : QString()) << column;
                    if (band) {
                        EXPECT_EQ(cell[u"font"][u"name"].toString(), QStringLiteral("Arial")) << column;
                    }
                    EXPECT_TRUE(Blank(cell[u"align"])) << column;
                }
            }
            for (int column = 1; column < table.sheetFirstNumericColumn(); ++column)
                EXPECT_EQ(at(column, row)[u"numfmt"].toString(), at(column, row).contains(u"numfmt") ? QStringLiteral("General") : QString());
            EXPECT_FALSE(cells.contains(Cell(last + 1, row)));
        }
        EXPECT_GT(shadedSeen, 0);
    }
}

TEST_F(WorkbookRowsTest, LiteralValuesOfTheSimpleLayout)
{
    // Белила: 10 + 2 - 3 = 9; the subgroup "Белые" of Краски holds Белила, Эмаль белая (4)
    // and Эмаль матовая (1.5); an item without a unit is not in the stock query.
    const QString path = exportSheet(Layouts[0]);
    const QJsonObject book = ReadWithOpenpyxl(path);
    const QJsonObject cells = book[u"data"][chain.outcome.BalanceDate][u"cells"].toObject();
    const ColumnTable& table = ColumnTableOf(ViewMode::Simple);
    const QString names = Cell(table.at(table.nameColumn()).sheetColumn, 1).chopped(1);
    const QString subgroups = Cell(table.sheetSubgroupColumn, 1).chopped(1);
    const QString quantities = Cell(table.at(table.gridColumnOf(StockColumnId::Balance)).sheetColumn, 1).chopped(1);
    QMap<QString, QJsonObject> byName;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().startsWith(names) || it.key().startsWith(subgroups))
            byName[it.value()[u"value"].toString()] = cells[quantities + it.key().mid(1)].toObject();
    EXPECT_EQ(byName[QStringLiteral("Белила")][u"value"].toDouble(), 9);
    EXPECT_EQ(byName[QStringLiteral("Эмаль матовая")][u"value"].toDouble(), 1.5);
    EXPECT_EQ(byName[QStringLiteral("Эмаль матовая")][u"type"].toString(), QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(byName[QStringLiteral("Итого по подгруппе: \"Белые\"")][u"value"].toDouble(), 14.5);
}

TEST_F(WorkbookRowsTest, LibreOfficeShowsThreeDecimalItemsAndTotals)
{
    const QString path = exportSheet(Layouts[0]);
    const QStringList lines = ReadWithLibreOffice(path).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                              Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(grid.size()));
    const ColumnTable& table = ColumnTableOf(ViewMode::Simple);
    const qsizetype name = table.at(table.nameColumn()).sheetColumn - 1;
    const qsizetype quantity = table.at(table.gridColumnOf(StockColumnId::Balance)).sheetColumn - 1;
    const QStringList captions = CsvFields(lines[0]);
    ASSERT_EQ(captions.size(), table.sheetLastColumn()) << lines[0].toStdString();
    EXPECT_EQ(captions[name], QStringLiteral("Наименование"));
    EXPECT_EQ(captions[quantity], QStringLiteral("Текущее кол-во"));
    // Items and totals are numbers shown with three decimals in the viewer's own separator.
    bool item = false, total = false;
    for (const QString& line : lines) {
        const QStringList fields = CsvFields(line);
        if (fields.value(name) == u"Белила")
            item = QRegularExpression(QStringLiteral("^9[.,]000$")).match(fields.value(quantity)).hasMatch();
        if (fields.value(table.sheetSubgroupColumn - 1) == u"Итого по подгруппе: \"Белые\"")
            total = QRegularExpression(QStringLiteral("^14[.,]500$")).match(fields.value(quantity)).hasMatch();
    }
    EXPECT_TRUE(item) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(total) << lines.join(u'\n').toStdString();
}

// A SUM over the items of each subgroup, calculated by LibreOffice beside the sheet, is
// the subgroup's total to three decimals, in every number column of the extended layout.
TEST_F(WorkbookRowsTest, ASpreadsheetSumsTheItemsOfASubgroupToItsTotal)
{
    const QString path = exportSheet(Layouts[3]);
    const ColumnTable& table = ColumnTableOf(ViewMode::Extended);
    const int last = table.sheetLastColumn();
    struct Summed {
        int sheetColumn, gridColumn;
    };
    std::vector<Summed> summed;   // the values a total sums
    for (int c = 0; c < table.count(); ++c)
        if (table.at(c).sheetColumn > 0 && TotalOf(RunningSums{}, table.at(c).showsFor(Layouts[3].kinds).value))
            summed.push_back(Summed{table.at(c).sheetColumn, c});
    ASSERT_FALSE(summed.empty());

    // Beside each subgroup's total, the SUM of its items, in the columns after the layout's.
    QStringList formulas;
    std::vector<std::pair<int, std::size_t>> totals;   // the sheet row of a total, its grid row
    int firstItem = 0;
    for (std::size_t g = 1; g < grid.size(); ++g) {
        const int row = static_cast<int>(g) + 1;
        const RowKind kind = *RowKindOf(grid[g][std::size_t(table.nameColumn())]);
        // The items of a subgroup follow a header or the total before them: a group whose
        // first subgroup has the number of the one before it gets no subgroup header.
        if (kind == RowKind::Item)
            continue;
        if (kind == RowKind::SubgroupTotal && firstItem < row) {
            totals.emplace_back(row, g);
            for (std::size_t k = 0; k < summed.size(); ++k)
                formulas << Cell(last + 1 + int(k), row) + QStringLiteral("=SUM(%1:%2)")
                                .arg(Cell(summed[k].sheetColumn, firstItem), Cell(summed[k].sheetColumn, row - 1));
        }
        firstItem = row + 1;
    }
    ASSERT_GE(totals.size(), 2u);
    QTemporaryDir dir;
    const QString withSums = dir.filePath(QStringLiteral("sums.xlsx"));
    RunScript(QStringLiteral("add_formulas.py"), QStringList{path, withSums} + formulas);
    const QStringList lines = ReadWithLibreOffice(withSums).split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (const auto& [row, g] : totals) {
        const QStringList fields = CsvFields(lines.value(row - 1));
        SCOPED_TRACE(lines.value(row - 1).toStdString());
        for (std::size_t k = 0; k < summed.size(); ++k) {
            const QString sum = fields.value(last + int(k));
            const QString total = grid[g][std::size_t(summed[k].gridColumn)];
            ASSERT_FALSE(sum.isEmpty()) << summed[k].sheetColumn;
            EXPECT_EQ(std::llround(sum.toDouble() * 1000), std::llround(*ThreeDecimalNumber(total) * 1000))
                << "row " << row << ", column " << summed[k].sheetColumn << ": " << total.toStdString();
        }
    }
}

TEST_F(WorkbookRowsTest, AnEmptyStoreStillHasCaptionsAndTheFirstHeaders)
{
    Layout layout = Layouts[2];
    PassOptions options;
    options.view = layout.view;
    options.store = QStringLiteral("42");   // no rows of this store
    WorkbookRowWriter workbook(chain.messages, QStringLiteral("Пустой"), chain.snapshotDir(), RecordedOpener());
    chain.run(options, &workbook);
    const QJsonObject book = ReadWithOpenpyxl(workbook.result().path);
    const QJsonObject sheet = book[u"data"][chain.outcome.BalanceDate].toObject();
    // Three rows: the captions, the first group header and the first subgroup header. No total
    // follows them.
    EXPECT_EQ(sheet[u"max_row"].toInt(), 3);
    const QJsonObject cells = sheet[u"cells"].toObject();
    EXPECT_EQ(cells[u"A2"][u"fill"].toString(), Dark);
    EXPECT_EQ(cells[u"B3"][u"fill"].toString(), Dark);
    // The subgroup band leaves the group column plain even when there are no items below.
    EXPECT_TRUE(Blank(cells[u"A3"][u"fill"]));
    // The number format must reach the header rows although their cells hold no values, from D to
    // H in this view. Row 1 is outside it, as the check of D1 below shows.
    for (const char* name : {"D2", "H2", "D3", "H3"})
        EXPECT_EQ(cells[QString::fromLatin1(name)][u"numfmt"].toString(), QStringLiteral("0.000")) << name;
    EXPECT_EQ(cells[u"D1"][u"numfmt"].toString(), QStringLiteral("General"));
}

TEST_F(WorkbookRowsTest, AWorkbookLeftOpenGetsANameOfItsOwnEveryTime)
{
    const QString first = exportSheet(Layouts[0]);
    // Same store, date and directory as before, so the plain name is taken and the second workbook
    // must get " (2)" before the extension.
    const QString second = exportSheet(Layouts[0]);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).path(), QDir(chain.snapshotDir()).absolutePath());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Основной ") + chain.outcome.BalanceDate + QStringLiteral(".xlsx"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Основной ") + chain.outcome.BalanceDate + QStringLiteral(" (2).xlsx"));
}

TEST_F(WorkbookRowsTest, AWorkbookNothingOpensIsNamedToTheUser)
{
    PassOptions options;
    // The slash cannot stand in a file name and is expected as an underscore: "Склад/1" becomes
    // "Склад_1". The opener returns false to play a system where nothing opens the file.
    WorkbookRowWriter workbook(chain.messages, QStringLiteral("Склад/1"), chain.snapshotDir(),
                               [](const QString&) { return false; });
    chain.run(options, &workbook);
    EXPECT_FALSE(workbook.result().opened);
    // A failed opening does not discard the work: the file stays on disk and the result still has
    // its path.
    EXPECT_TRUE(QFile::exists(workbook.result().path));
    EXPECT_EQ(QFileInfo(workbook.result().path).fileName(),
              QStringLiteral("Склад_1 ") + chain.outcome.BalanceDate + QStringLiteral(".xlsx"));
    // Asserted before indexing. One message is expected, and it has to contain the full path, so
    // the user can find the file by hand.
    ASSERT_EQ(chain.messages.said.size(), 1);
    EXPECT_TRUE(chain.messages.said[0].contains(workbook.result().path)) << chain.messages.said[0].toStdString();
}

} // namespace

// The pass makes an item's texts only for what some target shows: a workbook asks for
// the texts of its sheet columns that hold texts alone (the name: not the number or the
// unit, which the sheet has not, nor the numbers, which it takes as numbers).
TEST(SheetRowWriter, ShowsTheTextsOfItsSheetColumnsAlone)
{
    for (const Layout& layout : Layouts) {
        FormatTable formats;
        Worksheet sheet(QStringLiteral("01.03.2024"), formats);
        const SheetRowWriter rows(sheet, layout.view, layout.kinds.price, layout.kinds.balance);
        for (int value = int(StockValue::None); value <= int(StockValue::FreeBalance); ++value)
            EXPECT_EQ(rows.Shows(StockValue(value)), StockValue(value) == StockValue::Name)
                << "view " << int(layout.view) << ", value " << value;
    }
}

// Item values on the sheet are the numbers the grid's texts show, though the pass makes
// no text of them for the sheet: a pass into the workbook alone gives the same cells as
// one beside the grid.
TEST_F(WorkbookRowsTest, AWorkbookAloneGetsTheNumbersTheGridShows)
{
    for (const Layout& layout : Layouts) {
        const QJsonObject beside = ReadWithOpenpyxl(exportSheet(layout))[u"data"].toObject();
        PassOptions options;
        options.view = layout.view;
        options.priceKind = layout.kinds.price;
        options.balanceKind = layout.kinds.balance;
        options.showZero = true;
        options.fillGrid = false;
        RecordedOpener opener;
        WorkbookRowWriter workbook(chain.messages, QStringLiteral("Основной"), chain.snapshotDir(), opener);
        EXPECT_TRUE(chain.run(options, &workbook).empty());
        const QJsonObject alone = ReadWithOpenpyxl(workbook.result().path)[u"data"].toObject();
        EXPECT_EQ(alone, beside) << "view " << int(layout.view);
    }
}
