// The column tables of the two views: the one place that states which column shows what,
// under which captions, how wide, and where on the worksheet.

#include "stocklist/StockColumns.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace tallomir;

namespace {

using Id = StockColumnId;
using Value = StockValue;

// One column as a view should have it. The rows of the tables below fill these fields by position,
// so moving a field here means moving its value in each of those rows.
struct Expected {
    Id id;
    // What the column shows with list price / current quantity and with average price / free
    // balance (the kinds of a column that depends on one; the same otherwise).
    Value first;
    const char* firstGrid;
    const char* firstSheet;
    Value second;
    const char* secondGrid;
    const char* secondSheet;
    bool numeric;
    CellAlignment alignment;
    float share;
    // Counted from 1, as A is column 1. A 0 goes with an empty sheet caption and zero width, as
    // for ItemNumber and Unit, which take no place on the worksheet.
    int sheetColumn;
    double sheetWidth;
};

// Compares a view's table with the expected columns in order. ASSERT_EQ needs a void function, and
// when it fails it leaves only this helper, so the calling test still runs its remaining checks.
void ExpectTable(ViewMode view, const std::vector<Expected>& expected)
{
    const ColumnTable& table = ColumnTableOf(view);
    // Guards the loop: expected is indexed by the table's own column numbers, so a longer table
    // would read past its end.
    ASSERT_EQ(table.count(), int(expected.size()));
    EXPECT_EQ(ColumnCountOf(view), int(expected.size()));
    for (int column = 0; column < table.count(); ++column) {
        const StockColumn& got = table.at(column);
        const Expected& e = expected[std::size_t(column)];
        // Adds the column number to each failure message; the same lines run for each column, so
        // the line alone would not tell which one is wrong.
        SCOPED_TRACE(column);
        EXPECT_EQ(got.id, e.id);
        // Price kind and balance kind change together, so two calls cover a column that depends on
        // either of them. The manufacturer's price is left to the extended view's test.
        const ColumnShows first = got.showsFor({PriceList, BalanceCurrent});
        EXPECT_EQ(first.value, e.first);
        EXPECT_EQ(first.gridCaption, QString::fromUtf8(e.firstGrid));
        EXPECT_EQ(first.sheetCaption, QString::fromUtf8(e.firstSheet));
        const ColumnShows second = got.showsFor({PriceAverage, BalanceFree});
        EXPECT_EQ(second.value, e.second);
        EXPECT_EQ(second.gridCaption, QString::fromUtf8(e.secondGrid));
        EXPECT_EQ(second.sheetCaption, QString::fromUtf8(e.secondSheet));
        EXPECT_EQ(got.numeric, e.numeric);
        EXPECT_EQ(got.alignment, e.alignment);
        // Only the leftmost column is fixed, in both views, so it needs no field in Expected.
        EXPECT_EQ(got.fixed, column == 0);
        EXPECT_EQ(got.gridShare, e.share);
        EXPECT_EQ(got.sheetColumn, e.sheetColumn);
        EXPECT_EQ(got.sheetWidth, e.sheetWidth);
    }
    // The shared columns divide the whole free width.
    double shares = 0;
    // Simple gives 0 + 0.7 + 0.15 + 0.15, extended 0 + 0.4 + six times 0.1; both make 1. A new
    // column must take its share from the others.
    for (const StockColumn& column : table.columns)
        shares += column.gridShare;
    // The shares are floats such as 0.1f, which are not exact, so their sum is compared with a
    // tolerance.
    EXPECT_NEAR(shares, 1.0, 1e-6);
    // Group rows start in A, subgroup rows in B, both 1.5 wide; numbers are formatted from D.
    EXPECT_EQ(table.sheetGroupColumn, 1);
    EXPECT_EQ(table.sheetSubgroupColumn, 2);
    EXPECT_EQ(table.sheetIndentWidth, 1.5);
    EXPECT_EQ(table.sheetFirstColumn(), 1);
    // Column 4 (D) holds the balance in the simple view and the price in the extended one; the
    // names before it, in column 3, are text.
    EXPECT_EQ(table.sheetFirstNumericColumn(), 4);
}

const auto R = CellAlignment::Right;

} // namespace

TEST(StockColumnsTest, TheSimpleView)
{
    ExpectTable(ViewMode::Simple,
                {
                    {Id::ItemNumber, Value::ItemNumber, "Номенкл.N", "", Value::ItemNumber, "Номенкл.N", "", false, R, 0, 0, 0},
                    {Id::Name, Value::Name, "Наименование", "Наименование", Value::Name, "Наименование", "Наименование",
                     false, CellAlignment::ByRowKind, 0.7f, 3, 41},
                    {Id::Unit, Value::Unit, "Ед.Изм.", "", Value::Unit, "Ед.Изм.", "", false, CellAlignment::Centred,
                     0.15f, 0, 0},
                    {Id::Balance, Value::Quantity, "Тек.кол-во", "Текущее кол-во", Value::FreeBalance,
                     "Свободный остаток", "Свободный остаток", true, R, 0.15f, 4, 22},
                });
    // The highest sheetColumn in the table above, that of Balance.
    EXPECT_EQ(ColumnTableOf(ViewMode::Simple).sheetLastColumn(), 4);
}

TEST(StockColumnsTest, TheExtendedView)
{
    ExpectTable(ViewMode::Extended,
                {
                    {Id::ItemNumber, Value::ItemNumber, "Номенкл.N", "", Value::ItemNumber, "Номенкл.N", "", false, R, 0, 0, 0},
                    // No caption over the names on the worksheet.
                    {Id::Name, Value::Name, "Наименование", "", Value::Name, "Наименование", "", false,
                     CellAlignment::ByRowKind, 0.4f, 3, 41},
                    {Id::Price, Value::ListPrice, "Прейск.цена", "Прейск.цена", Value::AveragePrice, "Ср.цена",
                     "Сред. цена", true, R, 0.1f, 4, 14},
                    {Id::Unit, Value::Unit, "Ед.Изм.", "", Value::Unit, "Ед.Изм.", "", false, CellAlignment::Centred,
                     0.1f, 0, 0},
                    {Id::Norm, Value::Norm, "Норма", "Норма", Value::Norm, "Норма", "Норма", true, R, 0.1f, 5, 9},
                    {Id::Quantity, Value::Quantity, "Кол-во", "Кол-во", Value::Quantity, "Кол-во", "Кол-во", true, R,
                     0.1f, 6, 11},
                    {Id::WrittenOut, Value::WrittenOut, "Выписано", "Выписано", Value::WrittenOut, "Выписано",
                     "Выписано", true, R, 0.1f, 7, 10},
                    {Id::FreeBalance, Value::FreeBalance, "Свободный остаток", "Свобод.ост.", Value::FreeBalance,
                     "Свободный остаток", "Свобод.ост.", true, R, 0.1f, 8, 13},
                });
    EXPECT_EQ(ColumnTableOf(ViewMode::Extended).sheetLastColumn(), 8);
    const StockColumn& price = ColumnTableOf(ViewMode::Extended).at(2);
    // The third price kind, which ExpectTable does not try. BalanceNone shows that the price
    // column needs no balance kind to find its value.
    const ColumnShows manufacturer = price.showsFor({PriceManufacturer, BalanceNone});
    EXPECT_EQ(manufacturer.value, Value::ManufacturerPrice);
    EXPECT_EQ(manufacturer.gridCaption, QStringLiteral("Цена изг."));
    EXPECT_EQ(manufacturer.sheetCaption, QStringLiteral("Цена изгот."));
}

// Without a kind (none yet, or a code outside) the kind's column shows nothing at all.
TEST(StockColumnsTest, AColumnOfAKindShowsNothingWithoutOne)
{
    const ColumnTable& simple = ColumnTableOf(ViewMode::Simple);
    const ColumnTable& extended = ColumnTableOf(ViewMode::Extended);
    // The price kind stays valid here, so only the balance kind can empty the column.
    for (const int kind : {0, 3, -1}) {
        const ColumnShows shows = simple.at(simple.gridColumnOf(Id::Balance)).showsFor({PriceList, kind});
        EXPECT_EQ(shows.value, Value::None);
        EXPECT_TRUE(shows.gridCaption.isEmpty());
        EXPECT_TRUE(shows.sheetCaption.isEmpty());
    }
    // 3 is missing from this list because there are three price kinds against two balance kinds: a
    // price code is outside only from 4.
    for (const int kind : {0, 4})
        EXPECT_EQ(extended.at(extended.gridColumnOf(Id::Price)).showsFor({kind, BalanceFree}).value, Value::None);
    // A column of no kind shows its value whatever the kinds.
    EXPECT_EQ(extended.at(extended.gridColumnOf(Id::Quantity)).showsFor({}).value, Value::Quantity);
}

TEST(StockColumnsTest, ColumnsAreFoundByWhatTheyAre)
{
    const ColumnTable& simple = ColumnTableOf(ViewMode::Simple);
    EXPECT_EQ(simple.nameColumn(), simple.gridColumnOf(Id::Name));
    EXPECT_EQ(simple.itemNumberColumn(), simple.gridColumnOf(Id::ItemNumber));
    // -1 means that the view lacks the column: Norm belongs to the extended view, Balance to the
    // simple one. Check for it before using the result as an index.
    EXPECT_EQ(simple.gridColumnOf(Id::Norm), -1);
    EXPECT_EQ(ColumnTableOf(ViewMode::Extended).gridColumnOf(Id::Balance), -1);
}
