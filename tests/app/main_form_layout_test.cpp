// The main window at its first size on the demo tree: every caption of both views and
// every nomenclature number fits its column, measured with the font the grid's cells
// are drawn in (bold in the caption row and the number column).

#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "DemoTree.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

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

    void start()
    {
        window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.timer = false});
        form_ = &window_->form();
        // The first size on a common desktop screen of 1920 x 1080, as the program takes it.
        window_->showAndActivate(form_->firstSize(QSize(1920, 1080) * 0.95));
    }

    // Every caption and every number of the grid on screen, cut or whole.
    void expectNothingCut(const char* view)
    {
        const QTableView& grid = *Child<QTableView>(*form_, "DataGrid");
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        ASSERT_FALSE(grid.isHidden()) << window_->messages.recordedTexts().join(u'\n').toStdString();
        ASSERT_GT(model.rows(), 100) << view;
        QFont bold = grid.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int column = 0; column < model.columns(); ++column) {
            const QString caption = model.cell(column, 0);
            EXPECT_TRUE(Fits(metrics, caption, grid.columnWidth(column)))
                << view << ": caption \"" << caption.toStdString() << "\" in " << grid.columnWidth(column) << " px";
        }
        int numbers = 0;
        const int numberColumn = ColumnTableOf(model.view()).itemNumberColumn();
        for (int row = 1; row < model.rows(); ++row) {
            const QString number = model.cell(numberColumn, row);
            if (number.isEmpty())
                continue;
            ++numbers;
            ASSERT_TRUE(Fits(metrics, number, grid.columnWidth(numberColumn)))
                << view << ": number \"" << number.toStdString() << "\" in " << grid.columnWidth(numberColumn) << " px";
        }
        EXPECT_GT(numbers, 100);
        // The caption row is a row like the others.
        EXPECT_EQ(grid.horizontalHeader()->height(), grid.verticalHeader()->defaultSectionSize());
        EXPECT_GE(grid.verticalHeader()->defaultSectionSize(), QFontMetrics(grid.font()).height());
    }

    TinyProgram program_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormLayoutTest, NothingIsCutAtTheFirstSizeInEitherView)
{
    start();
    expectNothingCut("simple");
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    expectNothingCut("extended");
}

} // namespace
