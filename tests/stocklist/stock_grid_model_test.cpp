// The grid model: grid row 0 is the header, grid row r > 0 is model row r - 1.

#include "support/GridLines.h"

#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <gtest/gtest.h>

using namespace tallomir;

namespace {

// Taken from the column tables, so the tests below follow a change in the number of columns.
const int SimpleColumns = ColumnCountOf(ViewMode::Simple);
const int ExtendedColumns = ColumnCountOf(ViewMode::Extended);

// Cells by position: the model keeps texts, whatever the columns mean.
std::vector<StockGridModel::Row> SmallGrid()
{
    // The first row becomes the header. The digit before a name tells the kind of row: 1 a group
    // header, 0 an item.
    return {{"Номенкл.N", "Наименование", "Ед.Изм.", "Тек.кол-во"},
            {"", "1Краски", "", ""},
            {"A001", "0Белила", "шт", "9,000"}};
}

TEST(StockGridModelTest, StartsAsAnEmptyGridOfTwoRows)
{
    StockGridModel model;
    // rows() counts the header row, rowCount() does not, hence 2 here and 1 below.
    EXPECT_EQ(model.rows(), 2);
    EXPECT_EQ(model.columns(), SimpleColumns);
    EXPECT_EQ(model.rowCount(), 1);
    // cell() takes the column first and then the grid row, the reverse of index().
    EXPECT_EQ(model.cell(1, 1), QString());
}

TEST(StockGridModelTest, ReplaceAllResetsOnceAndMapsRowsToTheHeaderAndBelow)
{
    StockGridModel model;
    int aboutToReset = 0, reset = 0;
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] { ++aboutToReset; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        // Checked inside the signal, because views read the model again at this moment; a reset
        // sent before the rows were stored would show them old data.
        ++reset;
        // The new rows are in place when the views hear of them.
        EXPECT_EQ(model.cell(0, 2), QStringLiteral("A001"));
    });
    model.replaceAll(SmallGrid(), ViewMode::Simple);
    EXPECT_EQ(aboutToReset, 1);
    EXPECT_EQ(reset, 1);

    EXPECT_EQ(model.rows(), 3);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), SimpleColumns);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Тек.кол-во"));
    // Model row 0 is grid row 1, the first row below the header.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1Краски"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("9,000"));
    EXPECT_EQ(StockGridModel::gridRow(model.index(1, 0)), 2);
    EXPECT_EQ(model.cell(2, 2), QStringLiteral("шт"));
}

TEST(StockGridModelTest, CellsOutsideTheGridAreEmptyAndShortRowsAreWidened)
{
    StockGridModel model;
    // Two cells and one cell, both far short of the extended view's width, so both rows have to be
    // filled up with empty cells.
    model.replaceAll({{"a", "b"}, {"c"}}, ViewMode::Extended);
    EXPECT_EQ(model.cell(ExtendedColumns - 1, 1), QString());
    EXPECT_EQ(model.cell(0, 1), QStringLiteral("c"));
    // One past the last column, and on the next line one past the last row; neither may read
    // outside the stored rows.
    EXPECT_EQ(model.cell(ExtendedColumns, 0), QString());
    EXPECT_EQ(model.cell(0, 2), QString());
    EXPECT_EQ(model.cell(-1, 0), QString());
    EXPECT_FALSE(model.data(model.index(0, ExtendedColumns - 1)).toString().size());
    model.setCell(9, 9, QStringLiteral("x"));   // ignored, as outside the grid
    EXPECT_EQ(model.rows(), 2);
}

TEST(StockGridModelTest, SetViewKeepsTheRemainingCells)
{
    StockGridModel model;
    model.replaceAll(SmallGrid(), ViewMode::Simple);
    model.setView(ViewMode::Extended);
    EXPECT_EQ(model.columns(), ExtendedColumns);
    // Texts stay at their position and are not moved to the column of the same meaning: index 3 is
    // the balance in the simple view but the unit in the extended one.
    EXPECT_EQ(model.cell(3, 2), QStringLiteral("9,000"));
    EXPECT_EQ(model.cell(ExtendedColumns - 1, 2), QString());
    // A column the simple view does not have.
    const int cut = SimpleColumns;
    // Without a column beyond the simple view, setCell would ignore the write below and the check
    // for cut cells would prove nothing.
    ASSERT_LT(cut, ExtendedColumns);
    model.setCell(cut, 2, QStringLiteral("1,000"));
    model.setView(ViewMode::Simple);
    EXPECT_EQ(model.columns(), SimpleColumns);
    EXPECT_EQ(model.cell(1, 2), QStringLiteral("0Белила"));
    EXPECT_EQ(model.cell(3, 2), QStringLiteral("9,000"));
    EXPECT_EQ(model.cell(cut, 2), QString());
    model.setView(ViewMode::Extended);
    EXPECT_EQ(model.cell(cut, 2), QString());   // cut columns do not come back
}

TEST(StockGridModelTest, SetCellTellsTheViews)
{
    StockGridModel model;
    model.replaceAll(SmallGrid(), ViewMode::Simple);
    int dataChanged = 0, headerChanged = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex&) {
                         ++dataChanged;
                         // Grid row 2 is reported as model row 1.
                         EXPECT_EQ(topLeft.row(), 1);
                         EXPECT_EQ(topLeft.column(), 3);
                     });
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [&] { ++headerChanged; });
    model.setCell(3, 2, QStringLiteral("8,000"));
    // Grid row 0 is no model row, so this change goes out as headerDataChanged alone; dataChanged
    // stays at 1.
    model.setCell(3, 0, QStringLiteral("Свободный остаток"));
    EXPECT_EQ(dataChanged, 1);
    EXPECT_EQ(headerChanged, 1);
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("8,000"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Свободный остаток"));
}

TEST(StockGridModelTest, SetRowsAndClear)
{
    StockGridModel model;
    model.replaceAll(SmallGrid(), ViewMode::Simple);
    // Growing keeps the filled rows and adds empty ones, here grid rows 3 and 4.
    model.setRows(5);
    EXPECT_EQ(model.rows(), 5);
    EXPECT_EQ(model.cell(1, 2), QStringLiteral("0Белила"));
    EXPECT_EQ(model.cell(1, 4), QString());
    model.clear();
    EXPECT_EQ(model.rows(), 2);
    EXPECT_EQ(model.columns(), SimpleColumns);
    // The captions go too; clear() brings back the two empty rows of a new model.
    EXPECT_EQ(model.cell(0, 0), QString());
}

} // namespace
