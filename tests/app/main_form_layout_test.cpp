// The main window on the demo tree, at its first size, at its minimum size and with a
// large font (144 dpi): every caption of both views and every number, unit and
// nomenclature number fits its column, measured with the font the grid's painter gives
// the cell (bold in the caption row, the number column, headers, totals and negatives);
// where the columns are wider than the grid together, the grid scrolls to each of them.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "DemoTree.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/StockGridDelegate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The text a cell of `width` pixels shows whole: the painter keeps 2 pixels on the left
// and 5 on the right free.
bool Fits(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.horizontalAdvance(text) < width - 5 - 2;
}

class MainFormLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString accounting = program_.temp.path() + QStringLiteral("/finecko/");
        demo::DemoTreeOptions options;
        options.outDir = accounting;
        options.items = 400;
        const demo::DemoTreeSummary summary = demo::GenerateDemoTree(options);
        ASSERT_TRUE(demo::WriteDemoConfiguration(program_.programDir, accounting, summary));
    }

    // `size`: the window's, or its first size on a common desktop screen of 1920 x 1080,
    // as the program takes it.
    void start(std::optional<QSize> size = std::nullopt)
    {
        window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.timer = false});
        form_ = &window_->form();
        window_->showAndActivate(size.value_or(form_->firstSize(QSize(1920, 1080) * 0.95)));
        QApplication::processEvents();
    }

    // Every caption and every text of the grid but the names, cut or whole; the columns
    // beyond the grid's width in reach of its scroll bar.
    void expectNothingCut(const char* view)
    {
        QApplication::processEvents();
        const QTableView& grid = *Child<QTableView>(*form_, "DataGrid");
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        ASSERT_FALSE(grid.isHidden()) << window_->messages.recordedTexts().join(u'\n').toStdString();
        ASSERT_GT(model.rows(), 100) << view;
        const ColumnTable& table = ColumnTableOf(model.view());
        QFont bold = grid.font();
        bold.setBold(true);
        const QFontMetrics regular(grid.font()), heavy(bold);
        int total = 0;
        for (int column = 0; column < model.columns(); ++column) {
            total += grid.columnWidth(column);
            const QString caption = model.cell(column, 0);
            EXPECT_TRUE(Fits(heavy, caption, grid.columnWidth(column)))
                << view << ": caption \"" << caption.toStdString() << "\" in " << grid.columnWidth(column) << " px";
        }
        int numbers = 0;
        for (int column = 0; column < model.columns(); ++column) {
            if (column == table.nameColumn())
                continue;
            for (int row = 1; row < model.rows(); ++row) {
                const StockCell cell = StockCellAt(model, column, row);
                if (cell.text.isEmpty())
                    continue;
                ++numbers;
                ASSERT_TRUE(Fits(StockCellBold(cell) ? heavy : regular, cell.text, grid.columnWidth(column)))
                    << view << ": \"" << cell.text.toStdString() << "\" of column " << column << " in "
                    << grid.columnWidth(column) << " px";
            }
        }
        EXPECT_GT(numbers, 500);
        // What the grid cannot show at once it scrolls to.
        const QScrollBar& across = *grid.horizontalScrollBar();
        EXPECT_GE(across.maximum() + grid.viewport()->width(), total) << view;
        EXPECT_EQ(across.maximum() > 0, total > grid.viewport()->width()) << view;
        // The caption row is a row like the others.
        EXPECT_EQ(grid.horizontalHeader()->height(), grid.verticalHeader()->defaultSectionSize());
        EXPECT_GE(grid.verticalHeader()->defaultSectionSize(), QFontMetrics(grid.font()).height());
    }

    void expectNothingCutInEitherView()
    {
        expectNothingCut("simple");
        Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
        expectNothingCut("extended");
    }

    TinyProgram program_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormLayoutTest, NothingIsCutAtTheFirstSizeInEitherView)
{
    start();
    expectNothingCutInEitherView();
    // The first size leaves room for every column.
    EXPECT_EQ(Child<QTableView>(*form_, "DataGrid")->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainFormLayoutTest, NothingIsCutAtTheMinimumSize)
{
    start(QSize(1, 1));
    ASSERT_EQ(form_->size(), form_->minimumSize());
    expectNothingCutInEitherView();
}

// A font half as large again, as at 144 dpi, at the first size and at the minimum size.
TEST_F(MainFormLayoutTest, NothingIsCutWithALargeFont)
{
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 144 / 96);
    QApplication::setFont(large);
    start();
    expectNothingCutInEitherView();
    window_.reset();
    start(QSize(1, 1));
    expectNothingCutInEitherView();
    QApplication::setFont(normal);
}

} // namespace
