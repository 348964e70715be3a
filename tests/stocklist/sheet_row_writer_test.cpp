// The stock list pass into a workbook, read back by independent readers (openpyxl and
// LibreOffice): the caption band, headers and totals on dark blue in white bold Arial,
// every second item shaded, item values as the grid's texts, totals as numbers, the
// three-decimal format over D2 to the last column, the sheet named by the balance date.

#include "stocklist/support/PassChain.h"
#include "workbook/WorkbookTestSupport.h"

#include "stocklist/RowKind.h"
#include "stocklist/WorkbookRowWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const QString Dark = QStringLiteral("FF003399"), Light = QStringLiteral("FF99CCFF"), WhiteArgb = QStringLiteral("FFFFFFFF");

bool Blank(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

QString Cell(int column, int row)
{
    return QChar(u'A' + column - 1) + QString::number(row);
}

struct Layout {
    ViewMode view;
    const char* priceKind;
    const char* balanceKind;
    // Sheet column of each grid column that the sheet shows (0: not shown); item values.
    std::vector<int> sheetColumnOfGrid;
    QStringList captions;   // D1 onwards
};

const Layout Layouts[] = {
    {ViewMode::Simple, "Прейскурантская", "Текущее", {0, 0, 0, 4}, {QStringLiteral("Текущее кол-во")}},
    {ViewMode::Simple, "Средняя", "Свободное", {0, 0, 0, 4}, {QStringLiteral("Свободный остаток")}},
    {ViewMode::Extended, "Прейскурантская", "Текущее", {0, 0, 4, 0, 5, 6, 7, 8},
     {QStringLiteral("Прейск.цена"), QStringLiteral("Норма"), QStringLiteral("Кол-во"), QStringLiteral("Выписано"),
      QStringLiteral("Свобод.ост.")}},
    {ViewMode::Extended, "Изготовителя", "Свободное", {0, 0, 4, 0, 5, 6, 7, 8},
     {QStringLiteral("Цена изгот."), QStringLiteral("Норма"), QStringLiteral("Кол-во"), QStringLiteral("Выписано"),
      QStringLiteral("Свобод.ост.")}},
};

class RecordedOpener {
public:
    bool operator()(const QString& path)
    {
        paths->append(path);
        return true;
    }
    std::shared_ptr<QStringList> paths = std::make_shared<QStringList>();
};

class WorkbookRowsTest : public ::testing::Test {
protected:
    // A pass into a workbook left open for the user, beside the grid of the same pass.
    QString exportSheet(const Layout& layout)
    {
        PassOptions options;
        options.view = layout.view;
        options.priceKind = QString::fromUtf8(layout.priceKind);
        options.balanceKind = QString::fromUtf8(layout.balanceKind);
        options.showZero = true;
        RecordedOpener opener;
        WorkbookRowWriter workbook(chain.messages, QStringLiteral("Основной"), chain.snapshotDir(), opener);
        grid = chain.run(options, &workbook);
        EXPECT_EQ(opener.paths->size(), 1);
        EXPECT_EQ(workbook.result().path, opener.paths->value(0));
        EXPECT_TRUE(workbook.result().opened);
        return workbook.result().path;
    }

    PassChain chain{SampleTree()};
    std::vector<StockGridModel::Row> grid;
};

TEST_F(WorkbookRowsTest, EachRowAsTheGridHasIt)
{
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(std::string(layout.priceKind) + " " + layout.balanceKind
                     + (layout.view == ViewMode::Simple ? " simple" : " extended"));
        const QString path = exportSheet(layout);
        const int last = ColumnCountOf(layout.view);
        const QJsonObject book = ReadWithOpenpyxl(path);
        const QString date = chain.outcome.BalanceDate;
        ASSERT_EQ(book[u"sheets"].toArray(), QJsonArray{date});
        const QJsonObject sheet = book[u"data"][date].toObject();
        const QJsonObject cells = sheet[u"cells"].toObject();
        const auto at = [&](int column, int row) { return cells[Cell(column, row)].toObject(); };

        // Widths as Excel stores them: 1.5, 41, 22 or 14, 13 characters.
        const QJsonObject widths = sheet[u"widths"].toObject();
        EXPECT_DOUBLE_EQ(widths[u"A"].toDouble(), 2.28515625);
        EXPECT_DOUBLE_EQ(widths[u"B"].toDouble(), 2.28515625);
        EXPECT_DOUBLE_EQ(widths[u"C"].toDouble(), 41.7109375);
        EXPECT_DOUBLE_EQ(widths[u"D"].toDouble(), layout.view == ViewMode::Simple ? 22.7109375 : 14.7109375);
        if (layout.view == ViewMode::Extended)
            EXPECT_DOUBLE_EQ(widths[u"H"].toDouble(), 13.7109375);
        EXPECT_EQ(widths.size(), ColumnCountOf(layout.view));

        // The caption band.
        EXPECT_EQ(at(3, 1)[u"value"].toString(), layout.view == ViewMode::Simple ? QStringLiteral("Наименование") : QString());
        for (int c = 0; c < layout.captions.size(); ++c)
            EXPECT_EQ(at(4 + c, 1)[u"value"].toString(), layout.captions[c]);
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
            const RowKind kind = *RowKindOf(cellsOfGrid[1]);
            const QString text = cellsOfGrid[1].mid(1);
            const int nameColumn = kind == RowKind::Item ? 3
                                   : (kind == RowKind::GroupHeader || kind == RowKind::GroupTotal) ? 1 : 2;
            for (int column = 1; column <= 3; ++column)
                EXPECT_EQ(at(column, row)[u"value"].toString(), column == nameColumn ? text : QString()) << column;
            for (std::size_t c = 0; c < layout.sheetColumnOfGrid.size(); ++c) {
                const int column = layout.sheetColumnOfGrid[c];
                if (column == 0)
                    continue;
                const QJsonObject cell = at(column, row);
                const QString shown = cellsOfGrid[c];
                if (kind == RowKind::Item) {
                    EXPECT_EQ(cell[u"type"].toString(), QStringLiteral("s")) << column;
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
                    EXPECT_EQ(cell[u"fill"].toString(), column >= 3 && shadedNext ? Light : QString()) << column;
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
                    if (band)
                        EXPECT_EQ(cell[u"font"][u"name"].toString(), QStringLiteral("Arial")) << column;
                    EXPECT_TRUE(Blank(cell[u"align"])) << column;
                }
            }
            for (int column = 1; column <= 3; ++column)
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
    QMap<QString, QJsonObject> byName;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().startsWith(u'C') || it.key().startsWith(u'B'))
            byName[it.value()[u"value"].toString()] =
                cells[QStringLiteral("D") + it.key().mid(1)].toObject();
    EXPECT_EQ(byName[QStringLiteral("Белила")][u"value"].toString(), QStringLiteral("9,000"));
    EXPECT_EQ(byName[QStringLiteral("Эмаль матовая")][u"value"].toString(), QStringLiteral("1,500"));
    EXPECT_DOUBLE_EQ(byName[QStringLiteral("Итого по подгруппе: \"Белые\"")][u"value"].toDouble(), 14.5);
}

TEST_F(WorkbookRowsTest, LibreOfficeShowsTextsAndThreeDecimalTotals)
{
    const QString path = exportSheet(Layouts[0]);
    const QStringList lines = ReadWithLibreOffice(path).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                              Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(grid.size()));
    EXPECT_EQ(lines[0], QStringLiteral(",,Наименование,Текущее кол-во"));
    EXPECT_TRUE(lines.contains(QStringLiteral(",,Белила,\"9,000\"")) || lines.contains(QStringLiteral(",,Белила,9,000")))
        << lines.join(u'\n').toStdString();
    // A total is a number shown with three decimals in the viewer's own separator.
    const QRegularExpression total(QStringLiteral("^,\"Итого по подгруппе: \"\"Белые\"\"\",,\"?14[.,]500\"?$"));
    EXPECT_TRUE(lines.filter(total).size() == 1) << lines.join(u'\n').toStdString();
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
    EXPECT_EQ(sheet[u"max_row"].toInt(), 3);
    const QJsonObject cells = sheet[u"cells"].toObject();
    EXPECT_EQ(cells[u"A2"][u"fill"].toString(), Dark);
    EXPECT_EQ(cells[u"B3"][u"fill"].toString(), Dark);
    EXPECT_TRUE(Blank(cells[u"A3"][u"fill"]));
    for (const char* name : {"D2", "H2", "D3", "H3"})
        EXPECT_EQ(cells[QString::fromLatin1(name)][u"numfmt"].toString(), QStringLiteral("0.000")) << name;
    EXPECT_EQ(cells[u"D1"][u"numfmt"].toString(), QStringLiteral("General"));
}

TEST_F(WorkbookRowsTest, AWorkbookLeftOpenGetsANameOfItsOwnEveryTime)
{
    const QString first = exportSheet(Layouts[0]);
    const QString second = exportSheet(Layouts[0]);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).path(), QDir(chain.snapshotDir()).absolutePath());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Основной ") + chain.outcome.BalanceDate + QStringLiteral(".xlsx"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Основной ") + chain.outcome.BalanceDate + QStringLiteral(" (2).xlsx"));
}

TEST_F(WorkbookRowsTest, AWorkbookNothingOpensIsNamedToTheUser)
{
    PassOptions options;
    WorkbookRowWriter workbook(chain.messages, QStringLiteral("Склад/1"), chain.snapshotDir(),
                               [](const QString&) { return false; });
    chain.run(options, &workbook);
    EXPECT_FALSE(workbook.result().opened);
    EXPECT_TRUE(QFile::exists(workbook.result().path));
    EXPECT_EQ(QFileInfo(workbook.result().path).fileName(),
              QStringLiteral("Склад_1 ") + chain.outcome.BalanceDate + QStringLiteral(".xlsx"));
    ASSERT_EQ(chain.messages.said.size(), 1);
    EXPECT_TRUE(chain.messages.said[0].contains(workbook.result().path)) << chain.messages.said[0].toStdString();
}

} // namespace
