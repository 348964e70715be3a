// A new user offscreen: only the demo accounting tree and no tallomir.cfg. The store is
// set up through the settings window (folder chooser, store from the list, a hidden group
// picked in the tree), its stock list appears, and search, the group jump and the copy
// to the clipboard work on it.

#include "app/support/MainWindow.h"
#include "support/GridLines.h"
#include "support/ScriptedUser.h"
#include "support/WidgetLookup.h"

#include "DemoTree.h"
#include "stocklist/GridRowWriter.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Every test here gets its own temporary program folder, demo tree and main window, built in
// SetUp. setUpSecondStore drives the settings window as a user would and leaves what it saw in
// storesListed_ and hiddenGroup_, and the small lookups below read the grid afterwards. Grid rows
// count from the caption row 0, while the table view's model rows start at the first data row, so
// grid row 1 is model row 0.
class MainFormSetupTest : public ::testing::Test {
protected:
    // The tree is generated before the window exists, so it is already on disk when a test names
    // its folder. The refresh timer is off, so no tick can reload the list between two steps.
    void SetUp() override
    {
        demo_ = demo::GenerateDemoTree({demoDir_, 300, 2, 7, QDate::currentDate()});
        window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.timer = false});
        // Borrowed from window_, which owns the form; the pointer is good for as long as window_
        // lives.
        form_ = &window_->form();
        window_->showAndActivate(QSize(900, 600));
    }

    // The settings window as the user goes through it for the demo tree's second store,
    // hiding the first group of the tree.
    void setUpSecondStore(const QString& name = QStringLiteral("Демо: второй склад"))
    {
        TSetupForm& setup = window_->windows().setupForm;
        THiddenGroupsForm& hidden = window_->windows().hiddenGroupsForm;
        // The steps run while the settings window is open; the last argument is the call that
        // opens it. They therefore work on the window from inside that call, and the code after it
        // sees the window closed again.
        WhileShown(setup, [&] {
            Click(setup, "AddButton");
            Child<QLineEdit>(setup, "EditName")->setText(name);
            // The folder is queued before the click, because the chooser asks for its answer while
            // the click is still being handled.
            window_->fileDialogs.setNextAnswer(demoDir_);
            Click(setup, "PathButton");
            auto* stores = Child<QTableWidget>(setup, "StoreList");
            // Read after the folder is chosen, and kept in a member so that a test can check it
            // once the window has closed.
            storesListed_ = stores->rowCount();
            const QString wanted = QString::number(demo_.stores[1].number);
            // The store is found by its number in column 0, not by its position, so the order of
            // the list does not matter.
            for (int row = 0; row < stores->rowCount(); ++row)
                if (stores->item(row, 0)->text() == wanted) {
                    // Scrolling comes first: the click goes to a point of the viewport, and a row
                    // outside the visible part would not be hit.
                    stores->scrollToItem(stores->item(row, 1));
                    QTest::mouseClick(stores->viewport(), Qt::LeftButton, {},
                                      stores->visualItemRect(stores->item(row, 1)).center());
                }
            // This window opens from inside the settings window, so the two calls nest. It has to
            // be finished with its own OK before the settings window's buttons are used again.
            WhileShown(hidden, [&] {
                auto* tree = Child<QTreeWidget>(hidden, "TreeView1");
                // With no groups hiddenGroup_ stays empty, which the first test turns into a
                // failure.
                if (tree->topLevelItemCount() == 0)
                    return;
                hiddenGroup_ = tree->topLevelItem(0)->text(0);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  tree->visualItemRect(tree->topLevelItem(0)).center());
                // Queued ahead of the click for the same reason as the folder: a question raised
                // during the click takes the answer prepared before it.
                window_->messages.setNextAnswer(true);
                Click(hidden, "AddButton");
                Click(hidden, "OkButton");
            }, [&] { Click(setup, "HiddenGroups"); });
            // OK comes before Close: the task is accepted first, and closing then writes the file.
            Click(setup, "OKButton");
            Click(setup, "CloseButton");
        }, [&] { form_->SetupBtnClick(); });
    }

    StockGridModel& grid() { return *Child<StockGridModel>(*form_, "DataGridModel"); }
    QTableView& view() { return *Child<QTableView>(*form_, "DataGrid"); }
    // Translates from the view's numbering: with index (0, 1) current this gives 1, since grid row
    // 0 holds the captions.
    int currentGridRow() { return StockGridModel::gridRow(view().currentIndex()); }

    // The name column of a grid row, its kind letter first.
    QString nameOf(int row) { return grid().cell(ColumnTableOf(grid().view()).nameColumn(), row); }

    // The first row of the given kind letter, or -1.
    int firstRowOfKind(QChar kind)
    {
        // Starts at 1 to pass over the captions.
        for (int row = 1; row < grid().rows(); ++row)
            if (nameOf(row).startsWith(kind))
                return row;
        return -1;
    }

    // Declared first because the two paths below are initialised from it, and because members are
    // destroyed in reverse order: the window goes before the folder it works in.
    TinyProgram program_;
    const QString programDir_ = program_.programDir;
    const QString demoDir_ = program_.temp.path() + QStringLiteral("/demo");
    demo::DemoTreeSummary demo_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
    int storesListed_ = 0;
    QString hiddenGroup_;
};

TEST_F(MainFormSetupTest, ANewUserSetsUpAStoreAndSeesItsStockList)
{
    // The test means something only for a program folder without a configuration, so this is
    // checked before anything is set up.
    ASSERT_FALSE(QFileInfo::exists(programDir_ + QStringLiteral("tallomir.cfg")));
    EXPECT_TRUE(view().isHidden());
    EXPECT_FALSE(Child<QPushButton>(*form_, "RefreshBtn")->isEnabled());

    setUpSecondStore();
    EXPECT_GE(storesListed_, 2);
    ASSERT_FALSE(hiddenGroup_.isEmpty());

    // "Закрыть" wrote the file the main window then read back, and the store was shown.
    QFile file(programDir_ + QStringLiteral("tallomir.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is in windows-1251, so the Cyrillic task name can be compared only after decoding.
    const QString config = QStringDecoder("windows-1251").decode(file.readAll());
    EXPECT_TRUE(config.contains(QStringLiteral("Name=Демо: второй склад"))) << config.toStdString();
    EXPECT_TRUE(config.contains(QStringLiteral("Store=") + QString::number(demo_.stores[1].number)));
    // The saved path ends in a slash although the folder given to the chooser had none.
    EXPECT_TRUE(config.contains(QStringLiteral("Path=") + demoDir_ + u'/'));
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QStringLiteral("Демо: второй склад"));
    EXPECT_TRUE(Child<QPushButton>(*form_, "RefreshBtn")->isEnabled());
    EXPECT_FALSE(view().isHidden());
    // Also keeps the loop below from passing on an empty list.
    ASSERT_GT(grid().rows(), 10);
    // The hidden group is left out of the list.
    for (int row = 1; row < grid().rows(); ++row)
        EXPECT_NE(nameOf(row), u'1' + hiddenGroup_);
}

TEST_F(MainFormSetupTest, SearchAndTheGroupJumpSelectRowsOfTheList)
{
    setUpSecondStore();
    ASSERT_GT(grid().rows(), 10);

    // The last header of a group the directory names, found by its total typed in small letters.
    int header = -1;
    // Walks up from the bottom and stops at the first fitting header. The group for items without
    // a known one is passed over, since the jump below needs a name that the tree contains.
    for (int row = grid().rows() - 1; row > 0 && header < 0; --row)
        if (nameOf(row).startsWith(u'1') && nameOf(row) != QStringLiteral("1<Группа не определена>"))
            header = row;
    // Greater than 1, not just 0, so that row 1, used at the end of the test, is surely a
    // different row.
    ASSERT_GT(header, 1);
    // Drops the kind letter, so "1" plus a name becomes the bare name that the tree and the total
    // line use.
    const QString name = nameOf(header).mid(1);
    TSearchForm& search = window_->windows().searchForm;
    WhileShown(search, [&] {
        auto* field = Child<QLineEdit>(search, "EditSearch");
        // The closing quote is left off and the name is in small letters, so a hit needs a match
        // on part of the text that ignores case.
        field->setText(QStringLiteral("Итого по группе: \"") + name.toLower());
        Click(search, "FindNextButton");
    }, [&] { form_->SearchBtnClick(); });
    // A group's total stands below its header, so a search that stopped at the header itself fails
    // here.
    EXPECT_GT(currentGridRow(), header);
    EXPECT_EQ(nameOf(currentGridRow()), QStringLiteral("4Итого по группе: \"") + name + u'"');

    // The jump to that group from the tree selects its header row.
    TGroupForm& groups = window_->windows().groupForm;
    WhileShown(groups, [&] {
        auto* tree = Child<QTreeWidget>(groups, "TreeView1");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = tree->topLevelItem(i);
            if (node->text(0) != name)
                continue;
            tree->scrollToItem(node);
            const QPoint at = tree->visualItemRect(node).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        }
    }, [&] { form_->GroupBtnClick(); });
    EXPECT_EQ(currentGridRow(), header);

    // Closing the tree without a choice leaves the current row where it is.
    view().setCurrentIndex(grid().index(0, 1));
    // The row was moved to 1 just before, away from the header, so a repeated jump would show.
    WhileShown(groups, [&] { Click(groups, "CloseButton"); }, [&] { form_->GroupBtnClick(); });
    EXPECT_EQ(currentGridRow(), 1);
}

TEST_F(MainFormSetupTest, CtrlCCopiesTheSelectedRowsWithTheCaptions)
{
    setUpSecondStore();
    const int item = firstRowOfKind(u'0');
    ASSERT_GT(item, 0);
    QItemSelectionModel& selection = *view().selectionModel();
    // The model row is one less than the grid row: for item 3 this selects model row 2, and the
    // next line adds model row 3, which is grid row 4.
    selection.select(grid().index(item - 1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.select(grid().index(item, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Cleared so that text left from earlier cannot pass for the copy.
    QApplication::clipboard()->clear();
    view().setFocus();
    QTest::keyClick(&view(), Qt::Key_C, Qt::ControlModifier);

    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // Every line ends in a line break, so splitting gives an empty fourth part.
    ASSERT_EQ(lines.size(), 4) << QApplication::clipboard()->text().toStdString();   // captions, 2 rows, ""
    // The demo tree's tasks show the free balance.
    EXPECT_EQ(lines[0], GridLines(std::vector<StockGridModel::Row>{CaptionRow(ViewMode::Simple, PriceList, BalanceFree)}).constFirst());
    const QStringList first = lines[1].split(u'\t');
    const ColumnTable& columns = ColumnTableOf(ViewMode::Simple);
    // Checked before the loop, which indexes the copied cells by column. The name is expected
    // without its kind letter, the other cells just as the grid holds them.
    ASSERT_EQ(first.size(), columns.count());
    for (int column = 0; column < columns.count(); ++column)
        EXPECT_EQ(first[column], column == columns.nameColumn() ? nameOf(item).mid(1) : grid().cell(column, item));

    // The grid's context menu offers the same.
    QAction* copy = nullptr;
    for (QAction* action : view().actions())
        if (action->text() == QStringLiteral("Копировать"))
            copy = action;
    ASSERT_NE(copy, nullptr);
    // With this policy Qt builds the context menu from the view's own actions, so finding the
    // action there is enough.
    EXPECT_EQ(view().contextMenuPolicy(), Qt::ActionsContextMenu);
    selection.select(grid().index(item - 1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    copy->trigger();
    // One selected row now: the captions and that row, each with its line break.
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 2);
}

TEST_F(MainFormSetupTest, DeletingTheSecondOfThreeTasksLeavesTwoStoresInTheSelector)
{
    // All three tasks use the same store and differ in name alone, so the names tell which one was
    // deleted.
    for (const char* name : {"Первый", "Второй", "Третий"})
        setUpSecondStore(QString::fromUtf8(name));
    auto* selector = Child<QComboBox>(*form_, "ComboBox1");
    ASSERT_EQ(selector->count(), 3);
    TSetupForm& setup = window_->windows().setupForm;
    WhileShown(setup, [&] {
        // Task rows count from 1, so 2 is the second task.
        setup.setCurrentTaskRow(2);
        window_->messages.setNextAnswer(true);
        Click(setup, "DeleteButton");
        Click(setup, "CloseButton");
    }, [&] { form_->SetupBtnClick(); });
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Первый"));
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Третий"));
    EXPECT_EQ(window_->tasks.taskCount(), 2);
    // The emptied selector made the activation show the first store again.
    EXPECT_EQ(selector->currentText(), QStringLiteral("Первый"));
    EXPECT_FALSE(view().isHidden());
}

TEST_F(MainFormSetupTest, DeletingTheLastTaskHidesAndEmptiesTheGrid)
{
    setUpSecondStore();
    ASSERT_FALSE(view().isHidden());
    TSetupForm& setup = window_->windows().setupForm;
    WhileShown(setup, [&] {
        window_->messages.setNextAnswer(true);
        Click(setup, "DeleteButton");
        // Checked while the settings window is still open: the grid is hidden by the deletion, not
        // by the closing.
        EXPECT_TRUE(view().isHidden());
        EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QString());
        // An emptied grid still has two rows, not none.
        EXPECT_EQ(grid().rows(), 2);
        Click(setup, "CloseButton");
    }, [&] { form_->SetupBtnClick(); });
    // The same state is checked again after closing, because that activates the main window once
    // more and could bring the store back.
    EXPECT_TRUE(view().isHidden());
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QString());
    EXPECT_FALSE(Child<QPushButton>(*form_, "RefreshBtn")->isEnabled());
}

} // namespace
