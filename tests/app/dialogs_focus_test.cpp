// Keyboard and focus in the search dialog and the group jump, under Xvfb with the xcb
// platform (the offscreen platform never moves the focus): Enter presses "Найти далее...",
// Escape closes, and the stock grid has the focus afterwards.

#include "stocklist/support/ColumnRows.h"
#include "stocklist/GridRowWriter.h"
#include "app/support/MainWindow.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"

#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

using Id = StockColumnId;

// A key as the user presses it, to whatever has the focus.
void Press(int key)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    PressKey(target, key);
    QApplication::processEvents();
}

QString FocusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing");
}

class DialogsFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.refreshes = false, .timer = false});
        form_ = &window_->form();
        window_->show();
        form_->activateWindow();
        ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }));

        // A list as a refresh leaves it (without a configuration the activation hid the grid).
        Child<StockGridModel>(*form_, "DataGridModel")
            ->replaceAll({CaptionRow(ViewMode::Simple, PriceList, BalanceCurrent),
                          RowOf(ViewMode::Simple, {{Id::Name, "1Краски"}}),
                          RowOf(ViewMode::Simple, {{Id::ItemNumber, "A001"}, {Id::Name, "0Белила"}, {Id::Unit, "шт"}, {Id::Balance, "1,000"}}),
                          RowOf(ViewMode::Simple, {{Id::Name, "2Эмали"}}),
                          RowOf(ViewMode::Simple, {{Id::ItemNumber, "A002"}, {Id::Name, "0Эмаль белая"}, {Id::Unit, "шт"}, {Id::Balance, "2,000"}}),
                          RowOf(ViewMode::Simple, {{Id::Name, "4Итого по группе: \"Краски\""}, {Id::Balance, "3,000"}})},
                         ViewMode::Simple);
        window_->windows().groupForm.setTree({{QStringLiteral("Краски"), {QStringLiteral("Эмали")}}});
        grid_ = Child<QTableView>(*form_, "DataGrid");
        grid_->show();
        grid_->setCurrentIndex(grid_->model()->index(0, 1));
        form_->activateWindow();
        grid_->setFocus();
        ASSERT_TRUE(WaitFor([this] { return grid_->hasFocus(); }));
    }

    int currentGridRow() const { return StockGridModel::gridRow(grid_->currentIndex()); }

    // The focus somewhere else in the window, so that only the command can bring it back.
    void focusSelector()
    {
        QWidget* selector = Child<QWidget>(*form_, "ComboBox1");
        selector->setFocus();
        ASSERT_TRUE(WaitFor([selector] { return selector->hasFocus() || selector->focusWidget() == QApplication::focusWidget(); }));
    }

    // After a modal dialog the window's focus is on the grid. Without a window manager
    // nobody activates the main window again: the test does, as a desktop would.
    void expectGridFocused()
    {
        EXPECT_EQ(form_->focusWidget(), grid_) << "focus is on " << FocusName().toStdString();
        form_->activateWindow();
        EXPECT_TRUE(WaitFor([this] { return grid_->hasFocus(); })) << "focus is on " << FocusName().toStdString();
    }

    TinyProgram program_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
    QTableView* grid_ = nullptr;
};

TEST_F(DialogsFocusTest, EnterFindsNextEscapeClosesAndTheGridHasTheFocus)
{
    QString focusedFirst;
    std::vector<int> found;
    bool closedByEscape = false;
    focusSelector();
    QTimer::singleShot(0, [&] {
        TSearchForm& search = window_->windows().searchForm;
        auto* field = Child<QLineEdit>(search, "EditSearch");
        WaitFor([field] { return field->hasFocus(); });
        focusedFirst = FocusName();
        Type(QApplication::focusWidget(), QStringLiteral("эмал"));
        Press(Qt::Key_Return);
        found.push_back(currentGridRow());
        Press(Qt::Key_Return);
        found.push_back(currentGridRow());
        EXPECT_TRUE(search.isVisible());
        Press(Qt::Key_Escape);
        closedByEscape = !search.isVisible();
        if (search.isVisible())
            search.reject();
    });
    form_->SearchBtnClick();
    EXPECT_EQ(focusedFirst, QStringLiteral("EditSearch"));
    EXPECT_EQ(found, (std::vector<int>{3, 4}));
    EXPECT_TRUE(closedByEscape);
    expectGridFocused();
}

TEST_F(DialogsFocusTest, CtrlFInTheGridOpensTheSearchWithTheFocusInItsField)
{
    QString focused;
    QTimer::singleShot(0, [&] {
        TSearchForm& search = window_->windows().searchForm;
        WaitFor([&search] { return Child<QLineEdit>(search, "EditSearch")->hasFocus(); });
        focused = FocusName();
        Press(Qt::Key_Escape);
        if (search.isVisible())
            search.reject();
    });
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QString(QChar(6)));
    QApplication::sendEvent(grid_, &ctrlF);
    EXPECT_EQ(focused, QStringLiteral("EditSearch"));
    expectGridFocused();
}

TEST_F(DialogsFocusTest, AfterTheJumpToAGroupTheGridHasTheFocus)
{
    focusSelector();
    QTimer::singleShot(0, [&] {
        TGroupForm& groups = window_->windows().groupForm;
        auto* tree = Child<QTreeWidget>(groups, "TreeView1");
        tree->setFocus();
        WaitFor([tree] { return tree->hasFocus(); });
        tree->expandAll();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        Press(Qt::Key_Return);
        if (groups.isVisible())
            groups.reject();
    });
    form_->GroupBtnClick();
    EXPECT_EQ(currentGridRow(), 3);
    expectGridFocused();

    // Escape closes the tree without a jump; the focus goes back to the grid all the same.
    focusSelector();
    QTimer::singleShot(0, [&] {
        TGroupForm& groups = window_->windows().groupForm;
        WaitFor([&groups] { return groups.isActiveWindow(); });
        Press(Qt::Key_Escape);
        if (groups.isVisible())
            groups.reject();
    });
    form_->GroupBtnClick();
    EXPECT_EQ(currentGridRow(), 3);
    expectGridFocused();
}

} // namespace
