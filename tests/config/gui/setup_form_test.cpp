// The settings window offscreen: the task table it edits, the path check with its store
// list, the choosers, deletion and "Закрыть". Answers and chosen files are scripted.

#include "common/Error.h"
#include "common/gui/FileDialogs.h"
#include "config/TaskTable.h"
#include "config/gui/THiddenGroupsForm.h"
#include "config/gui/TSetupForm.h"
#include "support/ScriptedUser.h"
#include "source/support/TinyProgram.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// One task row as texts, in the order of table columns 1 to 8, so that a failed check names the
// cell it is about.
struct TaskCells {
    QString name, path, excel, interval, store, price, balance, hidden;
};

// A settings window over a table that starts without tasks. The form edits tasks_ directly, asks
// and tells through user_, and takes chosen paths from dialogs_; its two callbacks only count, so
// a test can see when the form would write the file or react to a deletion. The tests press
// buttons and fill fields by object name, then look at the table and the recorded messages.
class SetupFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Recording keeps the requests made to the choosers, which the chooser tests read back,
        // and lets setNextAnswer stand in for the user's choice.
        dialogs_.setRecording(true);
        // Made before the settings form, which is handed a plain pointer to this window.
        hidden_ = std::make_unique<THiddenGroupsForm>(HiddenGroupsFormContext{
            programDir_, programDir_, *tiny_.log, user_, user_, [] { return false; },
            [this] { return tiny_.month; }});
        form_ = std::make_unique<TSetupForm>(SetupFormContext{tasks_, programDir_, user_, user_, dialogs_,
                                                              hidden_.get(), [this] { save(); },
                                                              [this] { ++deleted_; }});
        form_->show();
    }

    void save()
    {
        // Counted before the throw, so a failed attempt is counted too.
        ++saved_;
        if (failSave_)
            throw Error(QStringLiteral("ОШИБКА! Невозможно записать файл /x/tallomir.cfg: диск заполнен"));
    }

    template <typename T>
    T* find(const char* name)
    {
        return Child<T>(*form_, name);
    }
    void click(const char* button) { Click(*form_, button); }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }

    // Goes through the editor as a user would. The path is not filled in here, and the store must
    // not be blank: OK would then warn and leave the editor open.
    void addTask(const QString& name, const QString& store)
    {
        click("AddButton");
        field("EditName")->setText(name);
        field("EditStore")->setText(store);
        click("OKButton");
    }

    // Row 0 holds the captions, so tasks are counted from 1.
    TaskCells row(int r) const
    {
        return {tasks_.cell(1, r), tasks_.cell(2, r), tasks_.cell(3, r), tasks_.cell(4, r),
                tasks_.cell(5, r), tasks_.cell(6, r), tasks_.cell(7, r), tasks_.cell(8, r)};
    }

    // Declared before the two references below, which are bound to its members when the fixture is
    // built.
    TinyProgram tiny_;
    const QString& programDir_ = tiny_.programDir;
    const QString& accountingDir_ = tiny_.accountingDir;
    TaskTable tasks_;
    ScriptedUser user_;
    FileDialogs dialogs_;
    // Stands before form_ so that it is destroyed after it: members go in reverse order, and the
    // form holds a pointer to this window.
    std::unique_ptr<THiddenGroupsForm> hidden_;
    std::unique_ptr<TSetupForm> form_;
    int saved_ = 0;
    int deleted_ = 0;
    bool failSave_ = false;
};

TEST_F(SetupFormTest, ShowingTheWindowWritesTheCaptions)
{
    const QStringList captions{"Наименование", "Путь к БД", "Файл Excel", "Обновление", "Склад", "Цена",
                               "Остатки", "Скрытые группы"};
    // The table counts columns from 1 and the list from 0.
    for (int column = 1; column <= 8; ++column)
        EXPECT_EQ(tasks_.cell(column, 0), captions[column - 1]);
    auto* grid = find<QTableView>("TaskGrid");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    // The caption row of the table is shown as the header and is not a row of the model.
    EXPECT_EQ(grid->model()->rowCount(), 1);   // the empty task row 1
}

TEST_F(SetupFormTest, AddingToAnEmptyTableFillsRowOneWithTheEditorsDefaults)
{
    click("AddButton");
    EXPECT_TRUE(form_->editorOpen());
    // The panel under the grid is locked while the editor is open, so the task list cannot be
    // acted on behind it.
    EXPECT_FALSE(find<QWidget>("BottomPanel")->isEnabled());
    EXPECT_EQ(field("EditInterval")->text(), QStringLiteral("60"));
    // The stray spaces here and in the path and store are typed on purpose: OK has to trim each of
    // them.
    field("EditName")->setText(QStringLiteral("  Центральный склад "));
    field("EditPath")->setText(QStringLiteral(" ") + accountingDir_);
    field("EditStore")->setText(QStringLiteral(" 1 "));
    click("OKButton");

    EXPECT_FALSE(form_->editorOpen());
    EXPECT_TRUE(find<QWidget>("BottomPanel")->isEnabled());
    // The caption row and one task: the empty row 1 has been filled, not followed by a new one.
    ASSERT_EQ(tasks_.rows(), 2);
    const TaskCells added = row(1);
    EXPECT_EQ(added.name, QStringLiteral("Центральный склад"));
    EXPECT_EQ(added.path, accountingDir_);
    EXPECT_EQ(added.excel, QString());
    EXPECT_EQ(added.interval, QStringLiteral("60"));
    EXPECT_EQ(added.store, QStringLiteral("1"));
    EXPECT_EQ(added.price, QStringLiteral("Прейскурантская"));
    EXPECT_EQ(added.balance, QStringLiteral("Свободное"));
    EXPECT_EQ(added.hidden, QString());
    EXPECT_EQ(form_->currentTaskRow(), 1);
    EXPECT_EQ(saved_, 0);   // only "Закрыть" reaches the file
}

TEST_F(SetupFormTest, AddingToATableWithTasksAppendsARowAndMakesItCurrent)
{
    addTask(QStringLiteral("Первый"), QStringLiteral("1"));
    // The current row is not the last place in the table, yet the new task has to go to the end
    // and not after or over the current one.
    form_->setCurrentTaskRow(1);
    click("AddButton");
    field("EditName")->setText(QStringLiteral("Второй"));
    find<QRadioButton>("PriceAverage")->setChecked(true);
    find<QRadioButton>("BalanceCurrent")->setChecked(true);
    field("EditStore")->setText(QStringLiteral("2"));
    click("OKButton");
    ASSERT_EQ(tasks_.rows(), 3);
    EXPECT_EQ(row(1).name, QStringLiteral("Первый"));
    EXPECT_EQ(row(2).name, QStringLiteral("Второй"));
    EXPECT_EQ(row(2).price, QStringLiteral("Средняя"));
    EXPECT_EQ(row(2).balance, QStringLiteral("Текущее"));
    EXPECT_EQ(form_->currentTaskRow(), 2);
    // The next task starts from the choices made last.
    click("AddButton");
    // The radio buttons keep their state from one opening to the next; only the table row holds a
    // task's own choice.
    EXPECT_TRUE(find<QRadioButton>("PriceAverage")->isChecked());
}

TEST_F(SetupFormTest, WithoutAStoreNumberOkWarnsAndChangesNothing)
{
    click("AddButton");
    field("EditName")->setText(QStringLiteral("Без склада"));
    field("EditStore")->setText(QStringLiteral("   "));
    click("OKButton");
    EXPECT_EQ(user_.messages, QStringList{QStringLiteral("ВНИМАНИЕ! НЕОБХОДИМО выбрать СКЛАД!")});
    EXPECT_TRUE(form_->editorOpen());
    // The field itself has been trimmed, so the user sees it empty, and the editor stays open for
    // another try.
    EXPECT_EQ(field("EditStore")->text(), QString());
    EXPECT_FALSE(tasks_.holdsTasks());
}

TEST_F(SetupFormTest, TheIntervalTakesDigitsOnlyAndAnEmptyOneIsSavedAsZero)
{
    addTask(QStringLiteral("Склад"), QStringLiteral("1"));
    click("EditButton");
    QLineEdit* interval = field("EditInterval");
    interval->clear();
    // The letter, the space and the dash are dropped one by one, so five keys leave "12".
    QTest::keyClicks(interval, QStringLiteral("1a 2-"));
    EXPECT_EQ(interval->text(), QStringLiteral("12"));
    // The filter on characters must let editing keys through.
    QTest::keyClick(interval, Qt::Key_Backspace);
    EXPECT_EQ(interval->text(), QStringLiteral("1"));
    interval->clear();
    click("OKButton");
    // The empty field is written as the number 0, not as an empty cell.
    EXPECT_EQ(row(1).interval, QStringLiteral("0"));
}

TEST_F(SetupFormTest, EditingFillsTheEditorAndKeepsChoicesTheRowDoesNotName)
{
    addTask(QStringLiteral("Склад"), QStringLiteral("1"));
    // Written past the editor, as a hand-edited settings file could hold it; the spaces are gone
    // after OK.
    tasks_.setCell(TaskTable::ColInterval, 1, QStringLiteral(" 30 "));
    tasks_.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("1"));           // hand-edited, names no choice
    tasks_.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("Текущее"));
    tasks_.setCell(TaskTable::ColHiddenGroups, 1, QStringLiteral("1;2-1;"));
    // The cell "1" selects no button, so the one checked here stays checked when the editor opens,
    // and OK then writes its caption into the row. The balance cell does name a choice and selects
    // its own button.
    find<QRadioButton>("PriceManufacturer")->setChecked(true);
    click("EditButton");
    EXPECT_EQ(field("EditName")->text(), QStringLiteral("Склад"));
    EXPECT_TRUE(find<QRadioButton>("PriceManufacturer")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("BalanceCurrent")->isChecked());
    click("OKButton");
    const TaskCells edited = row(1);
    EXPECT_EQ(edited.interval, QStringLiteral("30"));
    EXPECT_EQ(edited.price, QStringLiteral("Изготовителя"));
    EXPECT_EQ(edited.balance, QStringLiteral("Текущее"));
    EXPECT_EQ(edited.hidden, QStringLiteral("1;2-1;"));   // the hidden-groups window was not opened
    EXPECT_EQ(tasks_.rows(), 2);
}

TEST_F(SetupFormTest, EditingAnEmptyRowAndCancellingChangeNothing)
{
    // Row 1 exists in an empty table but holds no task, so there is nothing to open the editor
    // for.
    click("EditButton");
    EXPECT_FALSE(form_->editorOpen());
    addTask(QStringLiteral("Склад"), QStringLiteral("1"));
    click("EditButton");
    field("EditName")->setText(QStringLiteral("Другое имя"));
    click("CancelButton");
    EXPECT_FALSE(form_->editorOpen());
    EXPECT_EQ(row(1).name, QStringLiteral("Склад"));
}

TEST_F(SetupFormTest, EscapeInTheEditorCancelsTheEditorNotTheWindow)
{
    click("AddButton");
    // In a QDialog Escape rejects the whole window unless the key is taken first, which the editor
    // has to do.
    QTest::keyClick(field("EditName"), Qt::Key_Escape);
    EXPECT_FALSE(form_->editorOpen());
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(SetupFormTest, DeletingTheSecondOfThreeMovesTheThirdUp)
{
    for (const char* name : {"Первый", "Второй", "Третий"})
        addTask(QString::fromUtf8(name), QStringLiteral("1"));
    tasks_.setCell(TaskTable::ColHiddenGroups, 3, QStringLiteral("5;"));
    form_->setCurrentTaskRow(2);

    // The answer No leaves the table and the deletion count as they were; the same click is then
    // repeated with Yes.
    user_.answers = {false};
    click("DeleteButton");
    EXPECT_EQ(user_.questions, QStringList{QStringLiteral("Вы уверены, что хотите удалить задание: Второй?")});
    // Three tasks and the caption row.
    EXPECT_EQ(tasks_.rows(), 4);
    EXPECT_EQ(deleted_, 0);

    user_.answers = {true};
    click("DeleteButton");
    ASSERT_EQ(tasks_.rows(), 3);
    EXPECT_EQ(row(1).name, QStringLiteral("Первый"));
    EXPECT_EQ(row(2).name, QStringLiteral("Третий"));
    // The whole row moves up, the hidden groups with it, though the editor does not show that cell
    // as a field.
    EXPECT_EQ(row(2).hidden, QStringLiteral("5;"));
    EXPECT_EQ(deleted_, 1);
    // The current row keeps its number, so it now stands on the task that took the deleted one's
    // place.
    EXPECT_EQ(form_->currentTaskRow(), 2);
}

TEST_F(SetupFormTest, DeletingTheOnlyTaskLeavesOneEmptyRow)
{
    click("DeleteButton");   // no tasks: nothing is asked
    EXPECT_TRUE(user_.questions.isEmpty());
    addTask(QStringLiteral("Единственный"), QStringLiteral("1"));
    user_.answers = {true};
    click("DeleteButton");
    // The row is emptied and kept, so the table never falls below the caption row and one row for
    // tasks.
    EXPECT_EQ(tasks_.rows(), 2);
    EXPECT_FALSE(tasks_.holdsTasks());
    EXPECT_EQ(row(1).store, QString());
    EXPECT_EQ(deleted_, 1);
}

TEST_F(SetupFormTest, ThePathCheckOpensTheStoreListSilentlyAndTellsOnceOnLeaving)
{
    click("AddButton");
    QLineEdit* path = field("EditPath");
    auto* stores = find<QTableWidget>("StoreList");
    auto* hiddenGroups = find<QPushButton>("HiddenGroups");

    // Typed by hand, character by character: no message on the way.
    path->clear();
    // Every key starts a check of a path that is not finished yet, so a message here would come up
    // dozens of times.
    QTest::keyClicks(path, accountingDir_.left(accountingDir_.size() - 1));
    EXPECT_TRUE(user_.messages.isEmpty());
    // Without the final "/" the directory is found, as the refresh finds it.
    EXPECT_EQ(stores->rowCount(), 1);
    EXPECT_TRUE(hiddenGroups->isEnabled());
    EXPECT_EQ(stores->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(stores->item(0, 1)->text(), QStringLiteral("Основной склад"));

    // Choosing the store puts its number into the field.
    QTest::mouseClick(stores->viewport(), Qt::LeftButton, {}, stores->visualItemRect(stores->item(0, 1)).center());
    EXPECT_EQ(field("EditStore")->text(), QStringLiteral("1"));

    // Enter on a store chooses it too.
    field("EditStore")->clear();
    stores->setCurrentCell(0, 1);
    QTest::keyClick(stores, Qt::Key_Return);
    EXPECT_EQ(field("EditStore")->text(), QStringLiteral("1"));

    // An unknown path empties the list and disables the hidden groups again, still without a
    // message.
    path->setText(tiny_.temp.path() + QStringLiteral("/nowhere/"));
    EXPECT_EQ(stores->rowCount(), 0);
    EXPECT_FALSE(hiddenGroups->isEnabled());
    EXPECT_TRUE(user_.messages.isEmpty());

    // The event is sent straight to the field, so the test does not depend on the window having
    // the real focus. It is sent twice, and the unchanged path is told about once.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(path, &leave);
    QApplication::sendEvent(path, &leave);
    EXPECT_EQ(user_.messages, QStringList{QStringLiteral("ОШИБКА! В указанном каталоге ") + tiny_.temp.path()
                                          + QStringLiteral("/nowhere/ нет информации о складах!")});
}

// Every caption and every text of a grid whole in its column, as the grid itself
// measures them and by the font's metrics; what does not fit the grid's width scrolls.
void ExpectColumnsWhole(const QTableView& grid)
{
    SCOPED_TRACE(grid.objectName().toStdString());
    // A changed font may leave layout work in the event queue; the widths are read after it is
    // done.
    QApplication::processEvents();
    // sizeHintForColumn is protected in QTableView but public in its base, so it is called through
    // the base; being virtual, it still runs the table's own version.
    const QAbstractItemView& cells = grid;
    const QHeaderView& header = *grid.horizontalHeader();
    const QFontMetrics metrics(grid.font());
    int total = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        const int width = grid.columnWidth(column);
        total += width;
        EXPECT_GE(width, header.sectionSizeHint(column)) << column;
        EXPECT_GE(width, cells.sizeHintForColumn(column)) << column;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QString text = grid.model()->index(row, column).data().toString();
            // Strictly less, since a cell needs some room beside the bare text.
            EXPECT_LT(metrics.horizontalAdvance(text), width) << text.toStdString();
        }
    }
    // The farthest scroll position plus the visible width has to reach the end of the last column:
    // columns of 900 in a viewport of 600 need a maximum of at least 300.
    EXPECT_GE(grid.horizontalScrollBar()->maximum() + grid.viewport()->width(), total);
}

TEST_F(SetupFormTest, TheGridsShowEveryTextAndCaptionWholeAtAnyFont)
{
    addTask(QStringLiteral("Центральный склад оптовой торговли"), QStringLiteral("1"));
    // A path this long makes the column wide enough to test the grid's scrolling as well as its
    // widths.
    tasks_.setCell(TaskTable::ColPath, 1, accountingDir_ + QStringLiteral("подкаталог с длинным названием/"));
    click("AddButton");
    field("EditPath")->setText(accountingDir_);
    ASSERT_EQ(find<QTableWidget>("StoreList")->rowCount(), 1);
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Taken from the application each time, so 1.5 applies to the normal size and not to the
        // one set in the round before.
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * scale);
        form_->setFont(font);
        ExpectColumnsWhole(*find<QTableWidget>("StoreList"));
        // The store list is measured with the editor open and the task grid with it closed. The
        // editor is then opened and its path filled again for the next round.
        click("CancelButton");
        ExpectColumnsWhole(*find<QTableView>("TaskGrid"));
        click("AddButton");
        field("EditPath")->setText(accountingDir_);
    }
}

TEST_F(SetupFormTest, TheFolderChooserEndsThePathWithASlashAndChecksIt)
{
    click("AddButton");
    // The chooser returns a folder without its final slash, and the form has to add it back.
    dialogs_.setNextAnswer(accountingDir_.chopped(1));
    click("PathButton");
    EXPECT_EQ(field("EditPath")->text(), accountingDir_);
    EXPECT_EQ(find<QTableWidget>("StoreList")->rowCount(), 1);
    EXPECT_TRUE(user_.messages.isEmpty());
    // A recorded request begins with the dialog's title, followed by a bar.
    EXPECT_TRUE(dialogs_.recordedRequests().constFirst().startsWith(QStringLiteral("Укажите путь куда выкладывать файл|")));

    // No value stands for a cancelled dialog, which must leave the path and the store list alone.
    dialogs_.setNextAnswer(std::nullopt);
    click("PathButton");
    EXPECT_EQ(field("EditPath")->text(), accountingDir_);

    // A folder without the store table is told about at once.
    dialogs_.setNextAnswer(tiny_.temp.path());
    click("PathButton");
    // Unlike a typed path, a chosen one is complete, so the message does not wait until the field
    // loses focus.
    EXPECT_EQ(user_.messages.size(), 1);
}

TEST_F(SetupFormTest, TheFileChooserStartsInTheProgramDirectory)
{
    click("AddButton");
    dialogs_.setNextAnswer(QStringLiteral("/home/user/остатки.xlsx"));
    click("ExcelFileButton");
    EXPECT_EQ(field("EditExcelFileName")->text(), QStringLiteral("/home/user/остатки.xlsx"));
    // The part after the last bar is the directory the dialog opens in.
    EXPECT_TRUE(dialogs_.recordedRequests().constLast().endsWith(u'|' + programDir_));
    click("ExcelFileButton");   // cancelled
    EXPECT_EQ(field("EditExcelFileName")->text(), QStringLiteral("/home/user/остатки.xlsx"));
}

TEST_F(SetupFormTest, CloseSavesAndAFailedSaveKeepsTheWindowOpen)
{
    addTask(QStringLiteral("Склад"), QStringLiteral("1"));
    failSave_ = true;
    click("CloseButton");
    EXPECT_EQ(saved_, 1);
    EXPECT_TRUE(form_->isVisible());
    ASSERT_EQ(user_.messages.size(), 1);
    // The text of the thrown error reaches the user, so the message names the file that could not
    // be written.
    EXPECT_TRUE(user_.messages[0].contains(QStringLiteral("tallomir.cfg")));

    failSave_ = false;
    click("CloseButton");
    // The second click calls save again: the failure has left the window ready for another try.
    EXPECT_EQ(saved_, 2);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->result(), QDialog::Accepted);
}

TEST_F(SetupFormTest, TheCloseButtonIsDisabledWhileTheEditorIsOpen)
{
    click("AddButton");
    EXPECT_FALSE(find<QPushButton>("CloseButton")->isEnabled());
    // A disabled button ignores the click, so the file cannot be written with an edit still open.
    click("CloseButton");
    EXPECT_EQ(saved_, 0);
}

TEST_F(SetupFormTest, TheHiddenGroupsWindowGetsTheTaskAndItsOkReachesTheRowThroughOk)
{
    addTask(QStringLiteral("Первый"), QStringLiteral("1"));
    addTask(QStringLiteral("Второй"), QStringLiteral("1"));
    // addTask leaves the path empty, and without a path that leads to a store table the
    // HiddenGroups button stays disabled.
    tasks_.setCell(TaskTable::ColPath, 2, accountingDir_);
    tasks_.setCell(TaskTable::ColHiddenGroups, 2, QStringLiteral("1;2-1;"));
    form_->setCurrentTaskRow(2);
    click("EditButton");
    ASSERT_TRUE(find<QPushButton>("HiddenGroups")->isEnabled());

    QStringList shown;
    // The first function works inside the hidden-groups window while the click in the second,
    // which opens it, has not returned yet. The answer is set before RemoveButton because removing
    // asks for confirmation.
    WhileShown(*hidden_, [&] {
        auto* grid = Child<QTableWidget>(*hidden_, "HiddenGroupsGrid");
        for (int r = 0; r < grid->rowCount(); ++r)
            shown.append(grid->item(r, 2)->text());
        grid->selectRow(0);
        user_.answers = {true};
        Click(*hidden_, "RemoveButton");
        Click(*hidden_, "OkButton");
    }, [&] { click("HiddenGroups"); });
    // Two entries of the cell, "1" and "2-1", give two rows; the second is a subgroup and is shown
    // with its parent's name.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Краски"), QStringLiteral("Лаки \\ Цветные")}));
    // The window took its own snapshot of task 2.
    EXPECT_TRUE(QFileInfo::exists(programDir_ + QStringLiteral("Temp2/mc_gr.dbf")));
    // OK in that window hands the list only to the open editor, so cancelling the editor can still
    // drop it.
    EXPECT_EQ(row(2).hidden, QStringLiteral("1;2-1;"));   // not before the editor's OK
    click("OKButton");
    // The first row, entry "1", was removed, and the rest is written back in the same form, each
    // entry closed by a semicolon.
    EXPECT_EQ(row(2).hidden, QStringLiteral("2-1;"));
}

} // namespace
