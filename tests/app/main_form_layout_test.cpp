// The main window at its first size on the demo tree: every caption of both views and
// every nomenclature number fits its column, measured with the font the grid's cells
// are drawn in (bold in the caption row and the number column).

#include "support/FindChild.h"

#include "DemoTree.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "common/EventLog.h"
#include "config/TaskTable.h"
#include "dialogs/gui/TGroupForm.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/TExportForm.h"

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
using tallomir::testing::Child;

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
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.path() + QStringLiteral("/program/");
        const QString accounting = dir_.path() + QStringLiteral("/finecko/");
        QDir().mkpath(programDir_);
        for (const char* name : {"alx_ost.alx", "alx_edizm.alx"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLOMIR_BIN_DIR "/") + QLatin1String(name),
                                    programDir_ + QLatin1String(name)));
        demo::DemoTreeOptions options;
        options.outDir = accounting;
        options.items = 400;
        const demo::DemoTreeSummary summary = demo::GenerateDemoTree(options);
        ASSERT_TRUE(demo::WriteDemoConfiguration(programDir_, accounting, summary));
        messages_.setRecording(true);
        log_ = std::make_unique<EventLog>(programDir_ + QStringLiteral("tallomir.log"));
    }

    void start()
    {
        form_ = std::make_unique<TMainForm>(programDir_, tasks_, *log_, messages_);
        exportForm_ = std::make_unique<TExportForm>(form_.get());
        groupForm_ = std::make_unique<TGroupForm>(form_.get());
        MainFormWindows windows;
        windows.ExportForm = exportForm_.get();
        windows.GroupForm = groupForm_.get();
        windows.Session = &session_;
        form_->attachWindows(windows);
        form_->FillLayoutTables();
        Child<QTimer>(*form_, "Timer1")->stop();
        // The first size on a common desktop screen of 1920 x 1080, as the program takes it.
        form_->resize(form_->firstSize(QSize(1920, 1080) * 0.95));
        form_->show();
        QApplication::setActiveWindow(form_.get());
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Every caption and every number of the grid on screen, cut or whole.
    void expectNothingCut(const char* view)
    {
        const QTableView& grid = *Child<QTableView>(*form_, "DataGrid");
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        ASSERT_FALSE(grid.isHidden()) << messages_.recordedTexts().join(u'\n').toStdString();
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
        for (int row = 1; row < model.rows(); ++row) {
            const QString number = model.cell(0, row);
            if (number.isEmpty())
                continue;
            ++numbers;
            ASSERT_TRUE(Fits(metrics, number, grid.columnWidth(0)))
                << view << ": number \"" << number.toStdString() << "\" in " << grid.columnWidth(0) << " px";
        }
        EXPECT_GT(numbers, 100);
        // The caption row is a row like the others.
        EXPECT_EQ(grid.horizontalHeader()->height(), grid.verticalHeader()->defaultSectionSize());
        EXPECT_GE(grid.verticalHeader()->defaultSectionSize(), QFontMetrics(grid.font()).height());
    }

    QTemporaryDir dir_;
    QString programDir_;
    TaskTable tasks_;
    MessageBoxes messages_;
    std::unique_ptr<EventLog> log_;
    ExportSession session_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TExportForm> exportForm_;
    std::unique_ptr<TGroupForm> groupForm_;
};

TEST_F(MainFormLayoutTest, NothingIsCutAtTheFirstSizeInEitherView)
{
    start();
    expectNothingCut("simple");
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    expectNothingCut("extended");
}

} // namespace
