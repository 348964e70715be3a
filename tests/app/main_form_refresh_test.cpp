// The refresh through the main window, offscreen, on a tiny accounting tree: the grid is
// filled and shown, Label2 carries the balance date, the columns get their widths, the
// group tree reaches the viewer; a failed copy says so once and leaves the grid hidden.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"
#include "support/GridLines.h"

#include "app/ColumnLayout.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const QDateTime BalanceWritten(QDate(2023, 11, 7), QTime(18, 30));

class MainFormRefreshTest : public ::testing::Test {
protected:
    // The window copies the month it runs in.
    MainFormRefreshTest() { writeTask(program_.accountingDir, QStringLiteral("5")); }

    void writeTask(const QString& path, const QString& interval)
    {
        SaveSampleTask(program_.programDir, path, QStringLiteral("ost.xls"), interval);
    }

    // The window as the program builds it, shown and activated: the activation loads the
    // configuration and refreshes the first store.
    void start()
    {
        window_ = std::make_unique<MainWindow>(program_);
        form_ = &window_->form();
        window_->showAndActivate();
    }

    std::vector<int> shownWidths() const
    {
        std::vector<int> widths;
        for (int column = 0; column < Child<StockGridModel>(*form_, "DataGridModel")->columns(); ++column)
            widths.push_back(Child<QTableView>(*form_, "DataGrid")->columnWidth(column));
        return widths;
    }

    void expectFilledGrid(ViewMode view)
    {
        const ColumnTable& columns = ColumnTableOf(view);
        EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
        EXPECT_EQ(Child<QLabel>(*form_, "Label2")->text(), QStringLiteral("Остатки на 07.11.2023"));
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        EXPECT_EQ(model.view(), view);
        EXPECT_EQ(model.columns(), columns.count());
        EXPECT_EQ(model.rows(), 26);
        EXPECT_EQ(model.cell(columns.nameColumn(), 1), QStringLiteral("1Краски"));
        EXPECT_EQ(model.cell(columns.itemNumberColumn(), 3), QStringLiteral("A001"));
        EXPECT_EQ(model.cell(columns.nameColumn(), 25), QStringLiteral("4Итого по группе: \"<Группа не определена>\""));
        EXPECT_EQ(shownWidths(), ColumnWidths(form_->Layout, Child<QTableView>(*form_, "DataGrid")->width(), model.view()));
        EXPECT_FALSE(window_->windows().exportForm.isVisible());
        EXPECT_FALSE(window_->session.Database1.connected());
    }

    // The caption of the column `id` in the grid on screen.
    QString caption(StockColumnId id) const
    {
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        return model.cell(ColumnTableOf(model.view()).gridColumnOf(id), 0);
    }

    TinyProgram program_{SampleTree(), QDate::currentDate(), BalanceWritten};
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormRefreshTest, RefreshThroughTheButtonFillsAndShowsTheGrid)
{
    start();
    expectFilledGrid(ViewMode::Simple);   // the start-up refresh
    EXPECT_EQ(caption(StockColumnId::Balance), QStringLiteral("Тек.кол-во"));

    Child<StockGridModel>(*form_, "DataGridModel")->clear();
    Child<QLabel>(*form_, "Label2")->setText(QString());
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ViewMode::Simple);
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty()) << window_->messages.recordedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 5 * 60000);

    const QTreeWidget& tree = *Child<QTreeWidget>(window_->windows().groupForm, "TreeView1");
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Краски"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), QStringLiteral("Цветные"));

    // The extended view refreshes into eight columns with their own widths.
    Child<QRadioButton>(*form_, "RadioButton2")->click();
    expectFilledGrid(ViewMode::Extended);
    EXPECT_EQ(caption(StockColumnId::Price), QStringLiteral("Прейск.цена"));
}

TEST_F(MainFormRefreshTest, FailedCopySaysSoOnceAndLeavesTheGridHidden)
{
    start();
    ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    window_->messages.clearRecorded();

    const QString missing = program_.temp.path() + QStringLiteral("/нет такого/");
    window_->tasks.setCell(TaskTable::ColPath, 1, missing);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    const QString expected = QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                             + QStringLiteral("\"! Обновление данных не произведено!");
    EXPECT_EQ(window_->messages.recordedTexts().count(expected), 1) << window_->messages.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(window_->messages.recordedTexts().last(), expected);
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_FALSE(window_->windows().exportForm.isVisible());
    EXPECT_FALSE(window_->session.Database1.connected());

    // A later refresh that succeeds shows the grid again.
    window_->tasks.setCell(TaskTable::ColPath, 1, program_.accountingDir);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ViewMode::Simple);
}

// The grid row that is current, and whether the whole row is shown selected.
struct CurrentRow {
    int gridRow = -1;
    bool selected = false;
};

CurrentRow CurrentRowOf(const TMainForm& form)
{
    const QModelIndex current = Child<QTableView>(form, "DataGrid")->currentIndex();
    if (!current.isValid())
        return {};
    return {StockGridModel::gridRow(current), Child<QTableView>(form, "DataGrid")->selectionModel()->isRowSelected(current.row())};
}

TEST_F(MainFormRefreshTest, RefreshKeepsTheCurrentRow)
{
    start();
    // A new grid shows its first data row as the current one.
    EXPECT_EQ(CurrentRowOf(*form_).gridRow, 1);
    EXPECT_TRUE(CurrentRowOf(*form_).selected);

    const QModelIndex row12 = Child<StockGridModel>(*form_, "DataGridModel")->index(11, 1);
    Child<QTableView>(*form_, "DataGrid")->setCurrentIndex(row12);
    ASSERT_EQ(CurrentRowOf(*form_).gridRow, 12);
    // The timer's refresh does what the button does.
    form_->Timer1Timer();
    expectFilledGrid(ViewMode::Simple);
    EXPECT_EQ(CurrentRowOf(*form_).gridRow, 12);
    EXPECT_TRUE(CurrentRowOf(*form_).selected);

    // Past the end of a shorter grid the last row becomes current.
    Child<StockGridModel>(*form_, "DataGridModel")->setRows(40);
    Child<QTableView>(*form_, "DataGrid")->setCurrentIndex(Child<StockGridModel>(*form_, "DataGridModel")->index(37, 1));
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    EXPECT_EQ(CurrentRowOf(*form_).gridRow, 25);
    EXPECT_TRUE(CurrentRowOf(*form_).selected);
}

TEST_F(MainFormRefreshTest, IntervalOfZeroStopsTheTimer)
{
    writeTask(program_.accountingDir, QStringLiteral("0"));
    start();
    expectFilledGrid(ViewMode::Simple);
    EXPECT_FALSE(Child<QTimer>(*form_, "Timer1")->isActive());
}

TEST_F(MainFormRefreshTest, BadIntervalIsReportedAndTheGridStaysHidden)
{
    writeTask(program_.accountingDir, QStringLiteral("полчаса"));
    start();
    ASSERT_EQ(window_->messages.recordedTexts().size(), 1);
    EXPECT_TRUE(window_->messages.recordedTexts().first().contains(QStringLiteral("полчаса")));
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    // The interval was never read, and the timer does not repeat the error every second.
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 1000);
    EXPECT_FALSE(Child<QTimer>(*form_, "Timer1")->isActive());

    // Once the task has a good interval, a refresh by the button starts the timer again.
    window_->tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("2"));
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ViewMode::Simple);
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 2 * 60000);
}

TEST_F(MainFormRefreshTest, AnUnchangedIntervalKeepsTheRunningCountdown)
{
    start();
    expectFilledGrid(ViewMode::Simple);
    QTimer& timer = *Child<QTimer>(*form_, "Timer1");
    ASSERT_TRUE(timer.isActive());
    QThread::msleep(120);
    const int before = timer.remainingTime();
    ASSERT_LT(before, 5 * 60000 - 100);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ViewMode::Simple);
    // A restarted countdown would be back at five minutes.
    EXPECT_LE(timer.remainingTime(), before);
    EXPECT_EQ(timer.interval(), 5 * 60000);

    // A new interval starts a new countdown.
    window_->tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("7"));
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    EXPECT_EQ(timer.interval(), 7 * 60000);
    EXPECT_GT(timer.remainingTime(), 5 * 60000);
}

TEST_F(MainFormRefreshTest, TheIntervalIsSetBeforeTheCopy)
{
    writeTask(program_.temp.path() + QStringLiteral("/нет такого/"), QStringLiteral("3"));
    start();
    ASSERT_FALSE(window_->messages.recordedTexts().isEmpty());
    EXPECT_TRUE(window_->messages.recordedTexts().last().startsWith(QStringLiteral("ОШИБКА! Невозможно получить данные")));
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 3 * 60000);
}

TEST_F(MainFormRefreshTest, AViewChangeWhoseRefreshDoesNotRunShowsNoRowsOfTheOtherView)
{
    start();
    expectFilledGrid(ViewMode::Simple);
    StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
    // No store chosen: the refresh of the view change stops at its checks, with the grid on screen.
    form_->CurrentStoreIndex = -1;
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    EXPECT_EQ(model.view(), ViewMode::Extended);
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    for (int row = 0; row < model.rows(); ++row)
        for (int column = 0; column < model.columns(); ++column)
            EXPECT_EQ(model.cell(column, row), QString()) << row << "/" << column;

    // The store back: the extended view gets its own rows.
    form_->CurrentStoreIndex = 0;
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ViewMode::Extended);
    EXPECT_EQ(caption(StockColumnId::Quantity), QStringLiteral("Кол-во"));
}

} // namespace
