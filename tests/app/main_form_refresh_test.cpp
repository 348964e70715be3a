// The refresh through the main window, offscreen, on a tiny accounting tree: the grid is
// filled and shown, Label2 carries the balance date, the columns get their widths, the
// group tree reaches the viewer; a failed copy says so once and leaves the grid hidden.

#include "support/GridLines.h"
#include "source/support/TinyTree.h"

#include "app/ColumnLayout.h"
#include "common/EventLog.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "dialogs/gui/TGroupForm.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/TExportForm.h"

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
#include "support/FindChild.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const QDateTime BalanceWritten(QDate(2023, 11, 7), QTime(18, 30));

class MainFormRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.path() + QStringLiteral("/program/");
        accountingDir_ = dir_.path() + QStringLiteral("/finecko/");
        QDir().mkpath(programDir_);
        WriteTemplates(programDir_);
        // The window copies the month it runs in.
        ASSERT_TRUE(WriteTinyTreeWrittenAt(accountingDir_, SampleTree(), QDate::currentDate(), BalanceWritten));
        writeTask(accountingDir_, QStringLiteral("5"));
        messages_.setRecording(true);
        log_ = std::make_unique<EventLog>(programDir_ + QStringLiteral("tallomir.log"));
    }

    void TearDown() override
    {
        exportForm_.reset();
        groupForm_.reset();
        form_.reset();
    }

    void writeTask(const QString& path, const QString& interval)
    {
        TaskTable tasks;
        tasks.setRows(2);
        tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Основной склад"));
        tasks.setCell(TaskTable::ColPath, 1, path);
        tasks.setCell(TaskTable::ColExcelFileName, 1, QStringLiteral("ost.xls"));
        tasks.setCell(TaskTable::ColInterval, 1, interval);
        tasks.setCell(TaskTable::ColStore, 1, QStringLiteral("1"));
        tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Прейскурантская"));
        tasks.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("Текущее"));
        SaveConfiguration(programDir_, tasks, ViewSettings{});
    }

    // The window as the program builds it, shown and activated: the activation loads the
    // configuration and refreshes the first store.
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
        form_->resize(760, 540);
        form_->show();
        QApplication::setActiveWindow(form_.get());
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::vector<int> shownWidths() const
    {
        std::vector<int> widths;
        for (int column = 0; column < Child<StockGridModel>(*form_, "DataGridModel")->columns(); ++column)
            widths.push_back(Child<QTableView>(*form_, "DataGrid")->columnWidth(column));
        return widths;
    }

    void expectFilledGrid(int columns)
    {
        EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
        EXPECT_EQ(Child<QLabel>(*form_, "Label2")->text(), QStringLiteral("Остатки на 07.11.2023"));
        const StockGridModel& model = *Child<StockGridModel>(*form_, "DataGridModel");
        EXPECT_EQ(model.columns(), columns);
        EXPECT_EQ(model.rows(), 26);
        EXPECT_EQ(model.cell(1, 1), QStringLiteral("1Краски"));
        EXPECT_EQ(model.cell(0, 3), QStringLiteral("A001"));
        EXPECT_EQ(model.cell(1, 25), QStringLiteral("4Итого по группе: \"<Группа не определена>\""));
        EXPECT_EQ(shownWidths(), ColumnWidths(form_->Layout, Child<QTableView>(*form_, "DataGrid")->width(), model.view()));
        EXPECT_FALSE(exportForm_->isVisible());
        EXPECT_FALSE(session_.Database1.connected());
    }

    QTemporaryDir dir_;
    QString programDir_, accountingDir_;
    TaskTable tasks_;
    MessageBoxes messages_;
    std::unique_ptr<EventLog> log_;
    ExportSession session_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TExportForm> exportForm_;
    std::unique_ptr<TGroupForm> groupForm_;
};

TEST_F(MainFormRefreshTest, RefreshThroughTheButtonFillsAndShowsTheGrid)
{
    start();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));   // the start-up refresh
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->cell(3, 0), QStringLiteral("Тек.кол-во"));

    Child<StockGridModel>(*form_, "DataGridModel")->clear();
    Child<QLabel>(*form_, "Label2")->setText(QString());
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
    EXPECT_TRUE(messages_.recordedTexts().isEmpty()) << messages_.recordedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 5 * 60000);

    const QTreeWidget& tree = *Child<QTreeWidget>(*groupForm_, "TreeView1");
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Краски"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), QStringLiteral("Цветные"));

    // The extended view refreshes into eight columns with their own widths.
    Child<QRadioButton>(*form_, "RadioButton2")->click();
    expectFilledGrid(ColumnCountOf(ViewMode::Extended));
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->cell(2, 0), QStringLiteral("Прейск.цена"));
}

TEST_F(MainFormRefreshTest, FailedCopySaysSoOnceAndLeavesTheGridHidden)
{
    start();
    ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    messages_.clearRecorded();

    const QString missing = dir_.path() + QStringLiteral("/нет такого/");
    tasks_.setCell(TaskTable::ColPath, 1, missing);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    const QString expected = QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                             + QStringLiteral("\"! Обновление данных не произведено!");
    EXPECT_EQ(messages_.recordedTexts().count(expected), 1) << messages_.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(messages_.recordedTexts().last(), expected);
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_FALSE(exportForm_->isVisible());
    EXPECT_FALSE(session_.Database1.connected());

    // A later refresh that succeeds shows the grid again.
    tasks_.setCell(TaskTable::ColPath, 1, accountingDir_);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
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
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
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
    writeTask(accountingDir_, QStringLiteral("0"));
    start();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
    EXPECT_FALSE(Child<QTimer>(*form_, "Timer1")->isActive());
}

TEST_F(MainFormRefreshTest, BadIntervalIsReportedAndTheGridStaysHidden)
{
    writeTask(accountingDir_, QStringLiteral("полчаса"));
    start();
    ASSERT_EQ(messages_.recordedTexts().size(), 1);
    EXPECT_TRUE(messages_.recordedTexts().first().contains(QStringLiteral("полчаса")));
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    // The interval was never read, and the timer does not repeat the error every second.
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 1000);
    EXPECT_FALSE(Child<QTimer>(*form_, "Timer1")->isActive());

    // Once the task has a good interval, a refresh by the button starts the timer again.
    tasks_.setCell(TaskTable::ColInterval, 1, QStringLiteral("2"));
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 2 * 60000);
}

TEST_F(MainFormRefreshTest, AnUnchangedIntervalKeepsTheRunningCountdown)
{
    start();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
    QTimer& timer = *Child<QTimer>(*form_, "Timer1");
    ASSERT_TRUE(timer.isActive());
    QThread::msleep(120);
    const int before = timer.remainingTime();
    ASSERT_LT(before, 5 * 60000 - 100);
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
    // A restarted countdown would be back at five minutes.
    EXPECT_LE(timer.remainingTime(), before);
    EXPECT_EQ(timer.interval(), 5 * 60000);

    // A new interval starts a new countdown.
    tasks_.setCell(TaskTable::ColInterval, 1, QStringLiteral("7"));
    Child<QPushButton>(*form_, "RefreshBtn")->click();
    EXPECT_EQ(timer.interval(), 7 * 60000);
    EXPECT_GT(timer.remainingTime(), 5 * 60000);
}

TEST_F(MainFormRefreshTest, TheIntervalIsSetBeforeTheCopy)
{
    writeTask(dir_.path() + QStringLiteral("/нет такого/"), QStringLiteral("3"));
    start();
    ASSERT_FALSE(messages_.recordedTexts().isEmpty());
    EXPECT_TRUE(messages_.recordedTexts().last().startsWith(QStringLiteral("ОШИБКА! Невозможно получить данные")));
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(Child<QTimer>(*form_, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 3 * 60000);
}

TEST_F(MainFormRefreshTest, AViewChangeWhoseRefreshDoesNotRunShowsNoRowsOfTheOtherView)
{
    start();
    expectFilledGrid(ColumnCountOf(ViewMode::Simple));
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
    expectFilledGrid(ColumnCountOf(ViewMode::Extended));
    EXPECT_EQ(model.cell(5, 0), QStringLiteral("Кол-во"));
}

} // namespace
