// The changes since the previous list on the main window, offscreen: after a change to
// one balance the next refresh marks exactly that item (drawn beside its number, told in
// its tool tip), the line under the grid counts it, and the changes window lists it,
// sorts and copies it; a restart compares with the list of the last run; an unchanged
// list goes on being told as unchanged, whatever refreshes it.

#include "app/support/MainWindow.h"
#include "config/gui/THiddenGroupsForm.h"
#include "config/gui/TSetupForm.h"
#include "dialogs/gui/TGroupForm.h"
#include "dialogs/gui/TSearchForm.h"
#include "support/FindChild.h"

#include "stocklist/ChangeMarks.h"
#include "stocklist/ChangesModel.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/TChangesForm.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QHelpEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

class MainFormChangesTest : public ::testing::Test {
protected:
    MainFormChangesTest()
    {
        SaveSampleTask(program_.programDir, program_.accountingDir);
        written_ = QDateTime::currentDateTime().addSecs(-600);
        post();
    }

    // The month's tables as the tree is now, written a little later each time.
    void post()
    {
        written_ = written_.addSecs(30);
        ASSERT_TRUE(WriteTinyTreeWrittenAt(program_.accountingDir, tree_, program_.month, written_));
    }

    StockRow& row(const char* in)
    {
        for (StockRow& r : tree_.rows)
            if (r.in == QLatin1StringView(in))
                return r;
        throw std::runtime_error("no such row");
    }

    void start()
    {
        window_.reset();
        window_ = std::make_unique<MainWindow>(program_);
        form_ = &window_->form();
        window_->showAndActivate();
    }

    void refresh() { Child<QPushButton>(*form_, "RefreshBtn")->click(); }

    QString line() const { return Child<QLabel>(*form_, "ChangesLine")->accessibleName(); }
    QPushButton& changesButton() const { return *Child<QPushButton>(*form_, "ChangesBtn"); }
    const StockGridModel& grid() const { return *Child<StockGridModel>(*form_, "DataGridModel"); }

    int gridRowOf(const QString& in) const
    {
        const int number = ColumnTableOf(grid().view()).itemNumberColumn();
        for (int row = 1; row < grid().rows(); ++row)
            if (grid().cell(number, row) == in)
                return row;
        return -1;
    }

    // The grid rows that carry a mark.
    std::vector<int> markedRows() const
    {
        std::vector<int> rows;
        for (int row = 1; row < grid().rows(); ++row)
            if (form_->GridMarks().markOf(grid(), row))
                rows.push_back(row);
        return rows;
    }

    // Runs `inside` while the changes window is up, as the button opens it.
    void inChangesWindow(const std::function<void(TChangesForm&)>& inside, const std::function<void()>& open)
    {
        TChangesForm& window = window_->windows().changesForm;
        bool shown = false;
        QTimer::singleShot(0, &window, [&] {
            shown = window.isVisible();
            inside(window);
            if (window.isVisible())
                window.reject();
        });
        open();
        EXPECT_TRUE(shown);
    }

    TinyTree tree_ = SampleTree();
    TinyProgram program_{tree_, QDate::currentDate(), QDateTime::currentDateTime().addSecs(-900)};
    QDateTime written_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormChangesTest, AChangedBalanceIsMarkedCountedAndListed)
{
    start();
    EXPECT_EQ(line(), QStringLiteral("Предыдущего списка нет"));
    EXPECT_FALSE(changesButton().isEnabled());
    EXPECT_TRUE(markedRows().empty());

    row("A001").kolvs += 5;   // 9 -> 14
    post();
    const QTime before = QTime::currentTime();
    refresh();
    ASSERT_EQ(markedRows(), std::vector<int>{gridRowOf(QStringLiteral("A001"))});
    const GridMark* mark = form_->GridMarks().markOf(grid(), gridRowOf(QStringLiteral("A001")));
    EXPECT_EQ(mark->mark, ChangeMark::Up);
    EXPECT_EQ(mark->tip, QStringLiteral("было 9,000 — стало 14,000"));
    EXPECT_TRUE(line().startsWith(QStringLiteral("Изменилось позиций: 1 с "))) << line().toStdString();
    const QTime since = QTime::fromString(line().section(u' ', -1), QStringLiteral("HH:mm"));
    EXPECT_LE(since.secsTo(before), 120);
    EXPECT_TRUE(changesButton().isEnabled());

    // The arrow is drawn in the balance's cell, left of the number: green, and nowhere else.
    auto& view = *Child<QTableView>(*form_, "DataGrid");
    view.scrollToTop();
    const QImage picture = view.viewport()->grab().toImage();
    const auto greenIn = [&](const QRect& cell) {
        int green = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = picture.pixelColor(x * picture.width() / view.viewport()->width(),
                                                    y * picture.height() / view.viewport()->height());
                green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
            }
        return green;
    };
    const int balance = form_->GridMarks().markColumn(grid());
    const QModelIndex marked = grid().index(gridRowOf(QStringLiteral("A001")) - 1, balance);
    const QModelIndex plain = grid().index(gridRowOf(QStringLiteral("A002")) - 1, balance);
    EXPECT_GT(greenIn(view.visualRect(marked)), 4);
    EXPECT_EQ(greenIn(view.visualRect(plain)), 0);

    // The row's tool tip, over any of its cells.
    const QModelIndex name = grid().index(marked.row(), ColumnTableOf(grid().view()).nameColumn());
    const QPoint at = view.visualRect(name).center();
    QHelpEvent tip(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("было 9,000 — стало 14,000"));
    QToolTip::hideText();

    // The window lists it; Ctrl+C copies it with the captions; Escape closes the window.
    inChangesWindow(
        [&](TChangesForm& window) {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Изменения остатков: ") + window_->tasks.cell(TaskTable::ColName, 1));
            ASSERT_EQ(window.rows().rowCount(), 1);
            EXPECT_EQ(window.rows().shown(0, ChangeColumn::Number), QStringLiteral("A001"));
            EXPECT_EQ(window.rows().shown(0, ChangeColumn::Difference), QStringLiteral("+5,000"));
            auto* changes = Child<QTableView>(window, "ChangesGrid");
            changes->selectRow(0);
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
            QApplication::sendEvent(changes, &copy);
            EXPECT_EQ(QGuiApplication::clipboard()->text(),
                      QStringLiteral("Номенкл.N\tНаименование\tЕд.Изм.\tБыло\tСтало\tРазница\n"
                                     "A001\tБелила\tшт\t9,000\t14,000\t+5,000\n"));
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(changes, &escape);
            EXPECT_FALSE(window.isVisible());
        },
        [&] { changesButton().click(); });

    // Nothing moved since: no marks, "Изменений нет".
    refresh();
    EXPECT_TRUE(markedRows().empty());
    EXPECT_EQ(line(), QStringLiteral("Изменений нет"));
}

TEST_F(MainFormChangesTest, ItemsThatLeftAndCameAreInTheWindowSortableByAnyColumn)
{
    start();
    StockRow& sold = row("A001");   // 9 -> gone, zero rows hidden
    sold.kolvs = sold.kolprih = sold.kolrash = 0;
    row("A009").kolvs = 4;          // 0 -> 4: new in the list
    row("A005").kolrash = 0;        // 2 -> 5
    post();
    refresh();
    EXPECT_EQ(line().section(u' ', 0, 2), QStringLiteral("Изменилось позиций: 3"));
    EXPECT_EQ(form_->GridMarks().markOf(grid(), gridRowOf(QStringLiteral("A009")))->mark, ChangeMark::New);
    EXPECT_EQ(markedRows().size(), 2u);   // the item that left has no row

    // Ctrl+I opens the window as the button does.
    auto* shortcut = Child<QShortcut>(*form_, "ChangesShortcut");
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::CTRL | Qt::Key_I));
    inChangesWindow(
        [&](TChangesForm& window) {
            const auto numbers = [&] {
                QStringList out;
                for (int r = 0; r < window.rows().rowCount(); ++r)
                    out << window.rows().shown(r, ChangeColumn::Number);
                return out;
            };
            EXPECT_EQ(numbers(), (QStringList{"A005", "A009", "A001"}));
            EXPECT_EQ(window.rows().shown(2, ChangeColumn::After), QStringLiteral("нет в списке"));
            // By a caption's click, and by the order chosen from the keyboard.
            Child<QTableView>(window, "ChangesGrid")->sortByColumn(int(ChangeColumn::Before), Qt::DescendingOrder);
            EXPECT_EQ(numbers(), (QStringList{"A001", "A005", "A009"}));
            EXPECT_EQ(Child<QComboBox>(window, "OrderBox")->currentText(), QStringLiteral("Было, по убыванию"));
            Child<QComboBox>(window, "OrderBox")->setCurrentIndex(0);
            EXPECT_EQ(numbers(), (QStringList{"A005", "A009", "A001"}));
        },
        [&] { Q_EMIT shortcut->activated(); });
}

TEST_F(MainFormChangesTest, ARestartComparesWithTheListOfTheLastRun)
{
    start();
    row("A004").kolvs += 2;
    post();
    window_.reset();   // the program ends; the tables change while it is not running
    start();
    ASSERT_EQ(markedRows(), std::vector<int>{gridRowOf(QStringLiteral("A004"))});
    EXPECT_TRUE(line().startsWith(QStringLiteral("Изменилось позиций: 1 с "))) << line().toStdString();
}

// The steps of setting a store up and looking through its list: the settings window closed
// with a timer tick missed and a group hidden, a search, a jump to a group,
// refreshes of the same tables (the pass remembered, the record left as it is), a timer
// tick, another view of the hidden groups. Once compared, the line never falls back to
// "no previous list" while that list is there.
TEST_F(MainFormChangesTest, AnUnchangedListGoesOnBeingToldUnchanged)
{
    start();
    EXPECT_EQ(line(), QStringLiteral("Предыдущего списка нет"));
    const auto unchanged = [&](const char* after) {
        EXPECT_EQ(line(), QStringLiteral("Изменений нет")) << after;
        EXPECT_TRUE(changesButton().isEnabled()) << after;
        EXPECT_TRUE(markedRows().empty()) << after;
    };

    const int allRows = grid().rows();
    TSetupForm& setup = window_->windows().setupForm;
    THiddenGroupsForm& hidden = window_->windows().hiddenGroupsForm;
    WhileShown(setup, [&] {
        form_->Timer1Timer();   // missed while the window is open; its closing runs it
        Click(setup, "EditButton");
        WhileShown(hidden, [&] {
            auto* tree = Child<QTreeWidget>(hidden, "TreeView1");
            ASSERT_GT(tree->topLevelItemCount(), 0);
            tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
            window_->messages.setNextAnswer(true);
            Click(hidden, "AddButton");
            Click(hidden, "OkButton");
        }, [&] { Click(setup, "HiddenGroups"); });
        Click(setup, "OKButton");
        Click(setup, "CloseButton");
    }, [&] { form_->SetupBtnClick(); });
    EXPECT_LT(grid().rows(), allRows);   // the group is hidden
    unchanged("the settings");

    TSearchForm& search = window_->windows().searchForm;
    WhileShown(search, [&] {
        Child<QLineEdit>(search, "EditSearch")->setText(QStringLiteral("бел"));
        Click(search, "FindNextButton");
    }, [&] { form_->SearchBtnClick(); });
    unchanged("a search");
    TGroupForm& groups = window_->windows().groupForm;
    WhileShown(groups, [&] {
        auto* tree = Child<QTreeWidget>(groups, "TreeView1");
        ASSERT_GT(tree->topLevelItemCount(), 0);
        const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }, [&] { form_->GroupBtnClick(); });
    unchanged("a jump to a group");

    refresh();
    unchanged("a refresh");
    refresh();
    unchanged("a second refresh");
    form_->Timer1Timer();
    unchanged("a timer tick");
    Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->click();
    refresh();
    EXPECT_EQ(grid().rows(), allRows);
    unchanged("the hidden groups shown");
}

} // namespace
