// The stock list pass on a tiny accounting tree, through the real chain: snapshot,
// conversion, stock query and the pass into grid rows (and a recording workbook target).

#include "stocklist/support/ColumnRows.h"
#include "stocklist/support/PassChain.h"
#include "support/GridLines.h"

#include "common/Error.h"
#include "stocklist/GridRowWriter.h"
#include "stocklist/StockListPass.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;

// The cells of `ids` of each row, by what the columns show: for tests whose subject is not
// the layout of a view.
QStringList Cells(const std::vector<StockGridModel::Row>& rows, ViewMode view, std::initializer_list<Id> ids)
{
    // One line for each row, the caption row included. A requested column must exist in the view:
    // gridColumnOf gives -1 otherwise, and row.at throws on the index made from it.
    QStringList lines;
    for (const StockGridModel::Row& row : rows) {
        QStringList cells;
        for (const Id id : ids)
            cells.append(row.at(std::size_t(ColumnTableOf(view).gridColumnOf(id))));
        lines.append(cells.join(u'\t'));
    }
    return lines;
}

// Records every call a target gets, so the shading and the sums the totals receive can be
// checked (the grid does not keep them).
class RecordingWriter : public RowWriter {
public:
    bool begin(const PassStart& start) override
    {
        // Record count and balance date go into one line, for example "begin 8 07.11.2023", so the
        // test of the call order checks both as well.
        calls.append(QStringLiteral("begin ") + QString::number(start.recordCount) + u' ' + start.balanceDate);
        return true;
    }
    void WriteReportHeader() override { calls.append(QStringLiteral("captions")); }
    void WriteGroupHeader(const QString& name) override { calls.append(QStringLiteral("group ") + name); }
    void WriteSubgroupHeader(const QString& name) override { calls.append(QStringLiteral("subgroup ") + name); }
    void WriteItemRow(bool shaded, const ItemTexts& item) override
    {
        // Only the number and the shading are kept; the other texts of an item are checked through
        // the grid rows.
        calls.append(QStringLiteral("item ") + item.number + (shaded ? QStringLiteral(" shaded") : QString()));
    }
    void WriteSubgroupTotal(const QString& name, const RunningSums& sums) override
    {
        calls.append(QStringLiteral("subgroup total ") + name);
        // push_back stores a copy, so the recorded sums stay as they were at this call, whatever
        // the pass does with its own object afterwards.
        subgroupSums.push_back(sums);
    }
    void WriteGroupTotal(const QString& name, const RunningSums& sums) override
    {
        calls.append(QStringLiteral("group total ") + name);
        groupSums.push_back(sums);
    }
    void finish() override { calls.append(QStringLiteral("finish")); }
    void abandon() override { calls.append(QStringLiteral("abandon")); }

    // One list for all kinds of call, so that their order can be compared. The sums are kept
    // apart, in the order in which the totals were written.
    QStringList calls;
    std::vector<RunningSums> subgroupSums, groupSums;
};

// GoogleTest builds a new fixture for each test, so a changed file, query or output setting in one
// chain does not reach the next test.
class StockListPassTest : public ::testing::Test {
protected:
    PassChain chain{SampleTree()};
};

TEST_F(StockListPassTest, SimpleLayoutWithCurrentQuantity)
{
    // The digit before a name is the kind of row: 1 group header, 2 subgroup header, 0 item, 3
    // subgroup total, 4 group total. Totals add the items above them: 9 + 4 + 1.5 = 14.5 for the
    // first subgroup, and 14.5 + 3 = 17.5 for its group.
    const QStringList expected = Lines({
        "Номенкл.N|Наименование|Ед.Изм.|Тек.кол-во",
        "|1Краски||",
        "|2Белые||",
        "A001|0Белила|шт|9,000",
        "A002|0Эмаль белая|кг|4,000",
        "A003|0Эмаль матовая|кг|1,500",
        "|3Итого по подгруппе: \"Белые\"||14,500",
        "|2Цветные||",
        "A004|0Охра|кг|3,000",
        "|3Итого по подгруппе: \"Цветные\"||3,000",
        "|4Итого по группе: \"Краски\"||17,500",
        // The next group's first subgroup has the same name: no subgroup header.
        "|1Лаки||",
        "A011|0Лак распроданный|л|0,000",
        "A005|0Лак цветной|л|2,000",
        "|3Итого по подгруппе: \"Цветные\"||2,000",
        "|4Итого по группе: \"Лаки\"||2,000",
        "|1Клей||",
        "|2Бесплатные||",
        "A006|0Образец|шт|2,000",
        // Every price of this subgroup is zero; it still gets its total.
        "|3Итого по подгруппе: \"Бесплатные\"||2,000",
        "|4Итого по группе: \"Клей\"||2,000",
        "|1<Группа не определена>||",
        "|2<Подгруппа не определена>||",
        "A007|0Неизвестный|шт|1,000",
        "|3Итого по подгруппе: \"<Подгруппа не определена>\"||1,000",
        "|4Итого по группе: \"<Группа не определена>\"||1,000",
    });
    // The default options give the simple view with current quantities and leave out zero rows
    // such as A009.
    EXPECT_EQ(GridLines(chain.run({})), expected);
}

TEST_F(StockListPassTest, ExtendedLayoutWithListPrice)
{
    PassOptions options;
    options.view = ViewMode::Extended;
    // The free balance is the quantity less what is written out and may be negative: A008 has 0 -
    // 2 = -2, which lowers its group's total to -2 + 1 = -1. Prices are added up too (50 + 100 =
    // 150), whereas the unit and the norm have no total and stay blank.
    const QStringList expected = Lines({
        "Номенкл.N|Наименование|Прейск.цена|Ед.Изм.|Норма|Кол-во|Выписано|Свободный остаток",
        "|1Краски||||||",
        "|2Белые||||||",
        "A001|0Белила|10,500|шт|5,000|9,000|1,000|8,000",
        "A002|0Эмаль белая|20,000|кг|0,000|4,000|0,000|4,000",
        "A003|0Эмаль матовая|0,125|кг|1,000|1,500|0,500|1,000",
        "|3Итого по подгруппе: \"Белые\"|30,625|||14,500|1,500|13,000",
        "|2Цветные||||||",
        "A004|0Охра|7,000|кг|0,000|3,000|0,000|3,000",
        "|3Итого по подгруппе: \"Цветные\"|7,000|||3,000|0,000|3,000",
        "|4Итого по группе: \"Краски\"|37,625|||17,500|1,500|16,000",
        "|1Лаки||||||",
        "A008|0Лак пустой|50,000|л|0,000|0,000|2,000|-2,000",
        "A005|0Лак цветной|100,000|л|2,000|2,000|1,000|1,000",
        "|3Итого по подгруппе: \"Цветные\"|150,000|||2,000|3,000|-1,000",
        "|4Итого по группе: \"Лаки\"|150,000|||2,000|3,000|-1,000",
        "|1Клей||||||",
        "|2Бесплатные||||||",
        "A006|0Образец|0,000|шт|0,000|2,000|0,000|2,000",
        "|3Итого по подгруппе: \"Бесплатные\"|0,000|||2,000|0,000|2,000",
        "|4Итого по группе: \"Клей\"|0,000|||2,000|0,000|2,000",
        "|1<Группа не определена>||||||",
        "|2<Подгруппа не определена>||||||",
        "A007|0Неизвестный|1,000|шт|0,000|1,000|0,000|1,000",
        "|3Итого по подгруппе: \"<Подгруппа не определена>\"|1,000|||1,000|0,000|1,000",
        "|4Итого по группе: \"<Группа не определена>\"|1,000|||1,000|0,000|1,000",
    });
    EXPECT_EQ(GridLines(chain.run(options)), expected);
}

// Column 2 of the caption row, of the first item and of the first subgroup total.
struct PriceCase {
    // Empty when no price kind is known, which differs from a kind whose prices are zero: the
    // column is then blank in captions, items and totals alike.
    std::optional<int> kind;
    const char* caption;
    const char* firstItem;
    const char* firstTotal;
    const char* unknownItem;   // A007, whose manufacturer's price is blank
};

// Parameters named in test listings by position, never by their bytes (which hold pointers).
void PrintTo(const PriceCase& c, std::ostream* out) { *out << "first price '" << c.firstItem << "'"; }

// Joins the chain of the fixture with a parameter, so TEST_P can run the whole pass once for each
// price kind.
class PriceKindTest : public StockListPassTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceKindTest, ExtendedPriceColumn)
{
    const PriceCase& c = GetParam();
    PassOptions options;
    options.view = ViewMode::Extended;
    options.priceKind = c.kind;
    const auto rows = chain.run(options);
    const ColumnTable& columns = ColumnTableOf(ViewMode::Extended);
    const std::size_t price = std::size_t(columns.gridColumnOf(Id::Price));
    // One caption row, 4 group and 4 subgroup headers, 8 items, 5 subgroup totals and 4 group
    // totals make 26. The check also guards the fixed row numbers used below.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0][price], QString::fromUtf8(c.caption));
    // Rows 0 to 2 are the caption, the group header and the subgroup header, so row 3 is A001. Its
    // subgroup has three items, which puts the first total in row 6.
    EXPECT_EQ(rows[3][price], QString::fromUtf8(c.firstItem));
    EXPECT_EQ(rows[6][price], QString::fromUtf8(c.firstTotal));
    // A007 is followed only by its subgroup total and its group total, so it is the third row from
    // the end, 23 of 0 to 25.
    EXPECT_EQ(rows[23][price], QString::fromUtf8(c.unknownItem));
    // A missing price kind empties the price caption only; the caption next to it has to stay.
    EXPECT_EQ(rows[0][std::size_t(columns.gridColumnOf(Id::Unit))], QStringLiteral("Ед.Изм."));
}

// The totals are plain sums of the prices of A001 to A003: 9 + 18 + 0.1 = 27.1 for the
// manufacturer's price and 10 + 19.25 + 0.12 = 29.37 for the average price.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PriceKindTest,
    ::testing::Values(PriceCase{PriceList, "Прейск.цена", "10,500", "30,625", "1,000"},
                      PriceCase{PriceManufacturer, "Цена изг.", "9,000", "27,100", "0,000"},
                      PriceCase{PriceAverage, "Ср.цена", "10,000", "29,370", "1,000"},
                      // A text the task table does not know: no price kind before the first pass.
                      PriceCase{std::nullopt, "", "", "", ""}));

struct BalanceCase {
    // Empty when no balance kind is known; the quantity column is then blank throughout.
    std::optional<int> kind;
    const char* caption;
    const char* firstItem;
    const char* firstTotal;
};

void PrintTo(const BalanceCase& c, std::ostream* out) { *out << "first quantity '" << c.firstItem << "'"; }

class BalanceKindTest : public StockListPassTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceKindTest, SimpleQuantityColumn)
{
    const BalanceCase& c = GetParam();
    PassOptions options;
    options.balanceKind = c.kind;
    const auto rows = chain.run(options);
    const ColumnTable& columns = ColumnTableOf(ViewMode::Simple);
    const std::size_t balance = std::size_t(columns.gridColumnOf(Id::Balance));
    // Only a lower limit, because the number of rows depends on the balance kind: A011 drops out
    // with the free balance. Row 6 is the last one read here.
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0][balance], QString::fromUtf8(c.caption));
    EXPECT_EQ(rows[3][balance], QString::fromUtf8(c.firstItem));
    // 9 + 4 + 1.5 = 14.5 for the current quantity, 8 + 4 + 1 = 13 for the free balance.
    EXPECT_EQ(rows[6][balance], QString::fromUtf8(c.firstTotal));
    // Shows that row 6 is the total even when the quantity is blank, so an empty cell there is not
    // taken from some other row.
    EXPECT_EQ(rows[6][std::size_t(columns.nameColumn())], QStringLiteral("3Итого по подгруппе: \"Белые\""));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BalanceKindTest,
                         ::testing::Values(BalanceCase{BalanceCurrent, "Тек.кол-во", "9,000", "14,500"},
                                           BalanceCase{BalanceFree, "Свободный остаток", "8,000", "13,000"},
                                           BalanceCase{std::nullopt, "", "", ""}));

// Gives the item numbers in the order of the rows. Items are known by the 0 before their name;
// headers and totals start with 1 to 4, and the caption row is skipped.
QStringList ItemNumbers(const std::vector<StockGridModel::Row>& rows, ViewMode view)
{
    const ColumnTable& columns = ColumnTableOf(view);
    QStringList numbers;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r][std::size_t(columns.nameColumn())].startsWith(u'0'))
            numbers.append(rows[r][std::size_t(columns.itemNumberColumn())]);
    return numbers;
}

struct ZeroCase {
    bool simpleView;
    int balanceKind;
    bool showZero;
    // The expected item numbers in display order, separated by spaces.
    const char* items;
};

void PrintTo(const ZeroCase& c, std::ostream* out)
{
    *out << (c.simpleView ? "simple" : "extended")
         << (c.balanceKind == BalanceFree ? " free" : " current")
         << (c.showZero ? " with" : " without") << " zero rows";
}

class ZeroRowsTest : public StockListPassTest, public ::testing::WithParamInterface<ZeroCase> {};

TEST_P(ZeroRowsTest, EachViewHidesItsOwnZeroRows)
{
    const ZeroCase& c = GetParam();
    PassOptions options;
    options.view = c.simpleView ? ViewMode::Simple : ViewMode::Extended;
    options.balanceKind = c.balanceKind;
    options.showZero = c.showZero;
    // Joined into one text, so the order counts as well as the choice of items.
    EXPECT_EQ(ItemNumbers(chain.run(options), options.view).join(u' '), QString::fromUtf8(c.items));
}

// Items of a subgroup follow their names, not their numbers: A008 (Лак пустой), A011 (Лак
// распроданный), A005 (Лак цветной). With zero rows shown, both views list the same ten items;
// without them, the view and the balance kind decide on A008 and A011.
INSTANTIATE_TEST_SUITE_P(
    Views, ZeroRowsTest,
    ::testing::Values(
        // A008 has nothing in stock but is written out; A011 was all issued; A009 has nothing at all.
        ZeroCase{true, BalanceCurrent, false, "A001 A002 A003 A004 A011 A005 A006 A007"},
        ZeroCase{true, BalanceFree, false, "A001 A002 A003 A004 A005 A006 A007"},
        ZeroCase{false, BalanceCurrent, false, "A001 A002 A003 A004 A008 A005 A006 A007"},
        ZeroCase{true, BalanceCurrent, true, "A001 A002 A003 A004 A008 A011 A005 A006 A009 A007"},
        ZeroCase{false, BalanceFree, true, "A001 A002 A003 A004 A008 A011 A005 A006 A009 A007"}));

TEST_F(StockListPassTest, HiddenGroupsLeftOutAndShownAgain)
{
    PassOptions options;
    // Each entry ends with a semicolon. "2" hides a whole group, here Лаки; "1-2" hides one
    // subgroup, here Цветные in Краски.
    options.hiddenGroups = QStringLiteral("2;1-2;");
    options.showHidden = false;
    // Hidden items leave the sums as well: the total of Краски is 14,500 here, against 17,500 in
    // the full list.
    const QStringList hidden = Cells(chain.run(options), ViewMode::Simple, {Id::ItemNumber, Id::Name, Id::Unit, Id::Balance});
    EXPECT_EQ(hidden, Lines({
                          "Номенкл.N|Наименование|Ед.Изм.|Тек.кол-во",
                          "|1Краски||",
                          "|2Белые||",
                          "A001|0Белила|шт|9,000",
                          "A002|0Эмаль белая|кг|4,000",
                          "A003|0Эмаль матовая|кг|1,500",
                          "|3Итого по подгруппе: \"Белые\"||14,500",
                          "|4Итого по группе: \"Краски\"||14,500",
                          "|1Клей||",
                          "|2Бесплатные||",
                          "A006|0Образец|шт|2,000",
                          "|3Итого по подгруппе: \"Бесплатные\"||2,000",
                          "|4Итого по группе: \"Клей\"||2,000",
                          "|1<Группа не определена>||",
                          "|2<Подгруппа не определена>||",
                          "A007|0Неизвестный|шт|1,000",
                          "|3Итого по подгруппе: \"<Подгруппа не определена>\"||1,000",
                          "|4Итого по группе: \"<Группа не определена>\"||1,000",
                      }));
    // The directory left them out too, so the tree has neither the group nor the subgroup.
    const GroupTree& tree = chain.session.groups().tree();
    // Only Краски and Клей are left. The rows of the undefined group appear in the grid but have
    // no entry in the tree.
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].caption, QStringLiteral("Краски"));
    EXPECT_EQ(tree[0].children, QStringList{QStringLiteral("Белые")});
    EXPECT_EQ(tree[1].caption, QStringLiteral("Клей"));

    // The list of hidden groups stays set and only the flag changes, so the flag alone has to
    // bring everything back.
    options.showHidden = true;
    const auto shown = chain.run(options);
    // A008 and A009 are still missing: they are zero rows, and showing hidden groups does not show
    // those.
    EXPECT_EQ(ItemNumbers(shown, ViewMode::Simple).join(u' '), QStringLiteral("A001 A002 A003 A004 A011 A005 A006 A007"));
    EXPECT_EQ(chain.session.groups().tree().size(), 3u);
}

TEST_F(StockListPassTest, EmptyResultGivesCaptionsAndOneEmptyHeaderOfEachKind)
{
    PassOptions options;
    // No item of the sample tree is listed for this store, so the pass has no records to write.
    options.store = QStringLiteral("3");
    for (const ViewMode view : {ViewMode::Simple, ViewMode::Extended}) {
        options.view = view;
        // The names are just the digits 1 and 2, a group header and a subgroup header with nothing
        // after the kind. No totals follow.
        EXPECT_EQ(chain.run(options), (std::vector<StockGridModel::Row>{CaptionRow(view, PriceList, BalanceCurrent),
                                                                         RowOf(view, {{Id::Name, "1"}}),
                                                                         RowOf(view, {{Id::Name, "2"}})}));
    }
}

TEST_F(StockListPassTest, ItemsAlternateStartingPlainAfterEveryHeader)
{
    RecordingWriter workbook;
    chain.run({}, &workbook);
    // Read from the file itself, so the expected text holds on whatever day the test runs.
    const QString balanceDate = QFileInfo(chain.balanceFile).lastModified().toString(QStringLiteral("dd.MM.yyyy"));
    // Shading starts again at each header: A002 is shaded, A003 plain, A004 plain after the next
    // subgroup header. A011 shows that a group header is enough, for no subgroup header comes
    // between A004 and A011 and yet A011 is plain.
    EXPECT_EQ(workbook.calls, (QStringList{
                                  QStringLiteral("begin 8 ") + balanceDate,
                                  "captions",
                                  "group Краски",
                                  "subgroup Белые",
                                  "item A001",
                                  "item A002 shaded",
                                  "item A003",
                                  "subgroup total Белые",
                                  "subgroup Цветные",
                                  "item A004",
                                  "subgroup total Цветные",
                                  "group total Краски",
                                  "group Лаки",
                                  "item A011",
                                  "item A005 shaded",
                                  "subgroup total Цветные",
                                  "group total Лаки",
                                  "group Клей",
                                  "subgroup Бесплатные",
                                  "item A006",
                                  "subgroup total Бесплатные",
                                  "group total Клей",
                                  "group <Группа не определена>",
                                  "subgroup <Подгруппа не определена>",
                                  "item A007",
                                  "subgroup total <Подгруппа не определена>",
                                  "group total <Группа не определена>",
                                  "finish",
                              }));
}

TEST_F(StockListPassTest, TotalsReceiveTheSumsOfTheirItems)
{
    RecordingWriter workbook;
    PassOptions options;
    // Brings A008, A011 and A009 into the sums checked below.
    options.showZero = true;
    chain.run(options, &workbook);
    // Five subgroup totals against four group totals, as Краски has two subgroups. Both checks
    // protect the indexes used below.
    ASSERT_EQ(workbook.subgroupSums.size(), 5u);
    ASSERT_EQ(workbook.groupSums.size(), 4u);

    // The totals are recorded in the order of the rows, so index 0 is Белые. EXPECT_DOUBLE_EQ
    // allows for the rounding in sums of values such as 0.1 and 0.12.
    const RunningSums& white = workbook.subgroupSums[0];   // A001, A002, A003
    EXPECT_DOUBLE_EQ(white.quantity, 9 + 4 + 1.5);
    EXPECT_DOUBLE_EQ(white.writtenOut, 1 + 0 + 0.5);
    EXPECT_DOUBLE_EQ(white.freeBalance, 8 + 4 + 1);
    EXPECT_DOUBLE_EQ(white.averagePrice, 10 + 19.25 + 0.12);
    EXPECT_DOUBLE_EQ(white.listPrice, 10.5 + 20 + 0.125);
    EXPECT_DOUBLE_EQ(white.manufacturerPrice, 9 + 18 + 0.1);

    // The group's sums run on over its subgroups: 14.5 + 3 = 17.5. They must not start again when
    // a subgroup ends.
    const RunningSums& paints = workbook.groupSums[0];      // both subgroups of the first group
    EXPECT_DOUBLE_EQ(paints.quantity, 14.5 + 3);
    EXPECT_DOUBLE_EQ(paints.listPrice, 30.625 + 7);

    const RunningSums& varnish = workbook.groupSums[1];     // A008, A011, A005 (zero rows shown)
    EXPECT_DOUBLE_EQ(varnish.quantity, 0 + 0 + 2);
    // The -2 of A008 counts in full and is not raised to zero.
    EXPECT_DOUBLE_EQ(varnish.freeBalance, -2 + 0 + 1);
    // Each item adds its price once, whatever its quantity: 45 + 28 + 95 = 168, although A008 and
    // A011 have none in stock.
    EXPECT_DOUBLE_EQ(varnish.averagePrice, 45 + 28 + 95);

    const RunningSums& glue = workbook.groupSums[2];        // A006 (all prices zero), A009
    EXPECT_DOUBLE_EQ(glue.quantity, 2);
    // A006 adds 0, so the 3.5 comes from A009, which has no stock.
    EXPECT_DOUBLE_EQ(glue.averagePrice, 3.5);
}

TEST_F(StockListPassTest, BalanceDateIsTheLastWriteDateOfTheBalanceFile)
{
    QFile balance(chain.balanceFile);
    ASSERT_TRUE(balance.open(QIODevice::ReadWrite));
    // A fixed time in the past, so the expected date cannot be mistaken for the day of the test
    // run. setFileTime needs the file to be open, hence the open above.
    ASSERT_TRUE(balance.setFileTime(QDateTime(QDate(2023, 11, 7), QTime(18, 30)), QFileDevice::FileModificationTime));
    balance.close();
    // The time is set before the run, as the pass takes the date from the file while it runs.
    chain.run({});
    EXPECT_EQ(chain.outcome.BalanceDate, QStringLiteral("07.11.2023"));
    EXPECT_EQ(BalanceDateLabel(chain.outcome.BalanceDate), QStringLiteral("Остатки на 07.11.2023"));
    EXPECT_EQ(chain.outcome.recordCount, 8);
}

TEST_F(StockListPassTest, UnreadableBalanceFileFailsClearlyAndAbandonsTheTargets)
{
    chain.run({});   // the snapshot exists now
    // The file is removed from the snapshot, not from the accounting tree, because the session
    // below works on the snapshot.
    ASSERT_TRUE(QFile::remove(chain.snapshotDir() + QStringLiteral("ost.dbf")));
    chain.session.connectTo(chain.snapshotDir());
    GridRowWriter grid;
    RecordingWriter workbook;
    // Makes the workbook target part of the job. Without this it would get no calls in any case,
    // and the last check would prove nothing.
    chain.session.job().Output = OutputTarget::Shown(OutputFormat::Workbook);
    try {
        chain.session.ConvertButtonClick(PassTargets{&grid, &workbook});
        // FAIL leaves the test without throwing, so the handler below sees only an Error from the
        // pass.
        FAIL() << "the pass went through without its balance date";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("ОШИБКА! Невозможно определить дату остатков")))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(QStringLiteral("ost.dbf")));
    }
    // The date is read before any target begins: nothing was started, nothing written.
    EXPECT_TRUE(grid.rows().empty());
    // The list is empty, so the workbook got neither begin nor abandon.
    EXPECT_TRUE(workbook.calls.isEmpty());
}

TEST_F(StockListPassTest, QueryWithoutTheStockFieldsAtTheirPositionsIsRefused)
{
    // The first run creates the snapshot that the session then connects to directly, with a query
    // of the test's choosing.
    chain.run({});
    chain.session.connectTo(chain.snapshotDir());
    // The first query returns only two fields. The second returns sixteen, which shows that a long
    // enough list is not accepted when the fields are not where the pass expects them.
    for (const char* sql : {"select NP, NG FROM alx_ost",
                            "select alx_ost.NP, alx_ost.NPG, alx_ost.NG, alx_ost.NAME, alx_ost.PRREAL, "
                            "alx_ost.KOLNORM, alx_ost.KOLVS, alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, "
                            "alx_ost.PRICE_IZG, alx_ost.PRICE, alx_edizm.ED, alx_ost.NN_NSPR, alx_edizm.NN, "
                            "alx_ost.'IN' FROM alx_ost, alx_edizm"}) {
        chain.session.setStockQuery(QString::fromUtf8(sql));
        // A new writer for each query, so rows left by the first could not hide or cause a failure
        // in the second.
        GridRowWriter grid;
        EXPECT_THROW(chain.session.ConvertButtonClick(PassTargets{&grid, nullptr}), Error) << sql;
        // The refusal comes before any output: not even the caption row is written.
        EXPECT_TRUE(grid.rows().empty());
    }
}

TEST_F(StockListPassTest, ProgressIsReportedForEveryRecord)
{
    chain.run({});
    chain.session.connectTo(chain.snapshotDir());
    std::vector<std::pair<int, int>> reports;
    GridRowWriter grid;
    // The callback only stores what it is told; the order and the values are checked after the
    // pass has ended.
    chain.session.ConvertButtonClick(PassTargets{&grid, nullptr},
                                     [&](int position, int maximum) { reports.emplace_back(position, maximum); });
    // Nine reports for eight records: position 0 at the start and then one for each record up to
    // 8, with the maximum 8 throughout. A progress bar thus starts empty and ends full.
    ASSERT_EQ(reports.size(), 9u);
    for (int j = 0; j <= 8; ++j)
        EXPECT_EQ(reports[static_cast<std::size_t>(j)], std::make_pair(j, 8));
}

TEST_F(StockListPassTest, WorkbookTargetTakesNoPartWhenTheJobAsksOnlyForTheGrid)
{
    chain.run({});
    chain.session.connectTo(chain.snapshotDir());
    // With no output set, the job is for the grid alone. The workbook target is still passed in
    // below, so it is the job and not a null pointer that keeps it out.
    chain.session.job().Output.reset();
    GridRowWriter grid;
    RecordingWriter workbook;
    chain.session.ConvertButtonClick(PassTargets{&grid, &workbook});
    EXPECT_TRUE(workbook.calls.isEmpty());
    // The grid gets its full list, the same 26 rows as in the simple layout above.
    EXPECT_EQ(grid.rows().size(), 26u);
}

} // namespace
