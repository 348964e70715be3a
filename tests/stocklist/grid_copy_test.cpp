// Selected rows of the stock grid as tab-separated text for the clipboard.

#include "stocklist/GridCopy.h"
#include "stocklist/StockGridModel.h"

#include <gtest/gtest.h>

using namespace tallomir;

namespace {

void Fill(StockGridModel& grid)
{
    grid.replaceAll({{"Номенкл.N", "Наименование", "Ед.Изм.", "Тек.кол-во"},
                     {"", "1Краски", "", ""},
                     {"A001", "0Белила", "шт", "9,000"},
                     {"A002", "0Эмаль\tбелая", "кг", "-0,500"},
                     {"", "4Итого по группе: \"Краски\"", "", "8,500"}},
                    ViewMode::Simple);
}

TEST(GridCopyTest, CaptionsThenTheRowsTopToBottomWithoutTheKindLetter)
{
    StockGridModel grid;
    Fill(grid);
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {4, 2, 1, 2}),
              QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tТек.кол-во\n"
                             "\tКраски\t\t\n"
                             "A001\tБелила\tшт\t9,000\n"
                             "\tИтого по группе: \"Краски\"\t\t8,500\n"));
}

TEST(GridCopyTest, ATabInsideACellDoesNotAddAField)
{
    StockGridModel grid;
    Fill(grid);
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {3}),
              QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tТек.кол-во\n"
                             "A002\tЭмаль белая\tкг\t-0,500\n"));
}

TEST(GridCopyTest, RowsOutsideTheGridAreSkipped)
{
    StockGridModel grid;
    Fill(grid);
    EXPECT_EQ(RowsAsTabSeparatedText(grid, {0, -1, 5, 99}),
              QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tТек.кол-во\n"));
}

} // namespace
