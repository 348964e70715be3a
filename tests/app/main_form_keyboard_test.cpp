// The program by keyboard, under Xvfb with the xcb platform (the offscreen platform never
// moves the focus): Tab through the main window and out of its grid, Alt and a letter
// for each control, Enter in the task editor and the task table, the store list's
// gestures, the settings window's question when it is closed after a change, the timer
// held while it is open, and the selector loading the store it names.

#include "app/support/ThreeStores.h"
#include "support/FindChild.h"
#include "source/QtPrinting.h"
#include "support/Keyboard.h"
#include "support/Mnemonics.h"
#include "support/WidgetLookup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The control that has the focus, by name (the selector for its text field).
QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (qobject_cast<QComboBox*>(focus->parentWidget()))
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

// Lets the window system work for `ms` milliseconds.
void Wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Alt and a letter, as the keyboard gives it with the Russian layout, and the moment a
// button pressed so takes to come up again (its click comes then).
void PressAlt(QChar letter)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(letter.toUpper().unicode()), QString(letter.toLower()),
                        Qt::AltModifier);
    Wait(250);
}

// Without a window manager nobody else activates a window: asked, it takes the focus.
bool Activate(QWidget& window)
{
    window.activateWindow();
    return WaitFor([&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == &window;
    });
}

// Eats the shortcut event each control gets, so that a test sees which control Alt and a
// letter press without running its command.
class ShortcutCatcher : public QObject {
public:
    explicit ShortcutCatcher(const QList<QAbstractButton*>& buttons)
    {
        for (QAbstractButton* button : buttons)
            button->installEventFilter(this);
    }
    QStringList pressed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            pressed.append(watched->objectName());
            return true;
        }
        return false;
    }
};

class MainFormKeyboard : public ThreeStoreWindow {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        ThreeStoreWindow::SetUp();
        if (HasFatalFailure())
            return;
        form_->StoreChoicePause = 150;
        form_->resize(900, 620);
        form_->show();
        form_->activateWindow();
        if (withTasks_) {   // the start-up refresh of the first store
            ASSERT_TRUE(WaitFor([this] { return window_->gridHolds(QStringLiteral("Белила")); }));
        }
        // Without a window manager a window is not active again by itself once the
        // progress window has gone: the focus it keeps shows when it is.
        ASSERT_TRUE(Activate(*form_)) << FocusName().toStdString();
        if (withTasks_) {
            ASSERT_TRUE(WaitFor([this] { return grid().hasFocus(); })) << FocusName().toStdString();
        }
        window_->messages.clearRecorded();
    }

    QTableView& grid() { return *Child<QTableView>(*form_, "DataGrid"); }
    // A second list of the store: "Изменения…" under the grid has a previous one to show
    // the changes since; the window active again, the grid with the focus.
    void secondList()
    {
        Child<QPushButton>(*form_, "RefreshBtn")->click();
        ASSERT_TRUE(WaitFor([this] { return Child<QPushButton>(*form_, "ChangesBtn")->isEnabled(); }));
        ASSERT_TRUE(Activate(*form_)) << FocusName().toStdString();
        ASSERT_TRUE(WaitFor([this] { return grid().hasFocus(); })) << FocusName().toStdString();
    }
    QComboBox& selector() { return *Child<QComboBox>(*form_, "ComboBox1"); }
    TSetupForm& setup() { return window_->windows().setupForm; }

    // Runs `act` while the settings window is up and active, as "Настройка" opens it; a
    // window `act` left open is closed without a question, so a failing test never hangs.
    void inSettings(const std::function<void()>& act)
    {
        QTimer::singleShot(0, &setup(), [&] {
            [&] {
                ASSERT_TRUE(Activate(setup()));
                act();
            }();
            if (setup().isVisible())
                setup().done(QDialog::Rejected);
        });
        form_->SetupBtnClick();
    }

    // The view and check boxes as the user left them: extended, both boxes ticked.
    void setViewChoices()
    {
        Child<QRadioButton>(*form_, "RadioButton2")->click();
        ASSERT_TRUE(WaitFor([this] { return window_->gridRows().columns() == ColumnCountOf(ViewMode::Extended); }));
        Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->setChecked(true);
        Child<QCheckBox>(*form_, "ShowZeroCheckBox")->setChecked(true);
    }
    void expectViewChoicesKept()
    {
        EXPECT_TRUE(Child<QRadioButton>(*form_, "RadioButton2")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(*form_, "ShowZeroCheckBox")->isChecked());
        EXPECT_EQ(window_->gridRows().columns(), ColumnCountOf(ViewMode::Extended));
    }

    // In the settings window: "Добавить", a name and a store, "OK".
    void addTask(const QString& name)
    {
        Click(setup(), "AddButton");
        Child<QLineEdit>(setup(), "EditName")->setText(name);
        Child<QLineEdit>(setup(), "EditStore")->setText(QStringLiteral("9"));
        Click(setup(), "OKButton");
    }

    QStringList taskNames() const
    {
        QStringList names;
        for (int row = 1; row < window_->tasks.rows(); ++row)
            names << window_->tasks.cell(TaskTable::ColName, row);
        return names;
    }
};

TEST_F(MainFormKeyboard, TabGoesFromTheGridThroughEveryControlAndBack)
{
    // A second list: "Изменения…" under the grid has a previous one to compare with.
    secondList();
    // Tab visits the view group at its chosen button (the arrows move inside it).
    const QStringList order{"ChangesBtn", "ComboBox1", "RadioButton1", "ShowHiddenCheckBox", "ShowZeroCheckBox", "RefreshBtn",
                            "SearchBtn", "GroupBtn", "ExportBtn", "PrintBtn", "SetupBtn", "HelpBtn", "BitBtn2",
                            "BitBtn1", "DataGrid"};
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        Press(Qt::Key_Tab);
        seen << FocusName();
    }
    EXPECT_EQ(seen, order);
    QStringList back, expectedBack;
    for (int i = 0; i < order.size(); ++i) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        back << FocusName();
        expectedBack.prepend(order[i]);
    }
    expectedBack.move(0, expectedBack.size() - 1);   // ... the selector, then the grid again
    EXPECT_EQ(back, expectedBack);

    // Inside the grid the keys move the row; Tab leaves it at once.
    ASSERT_EQ(FocusName(), QStringLiteral("DataGrid"));
    const int row = grid().currentIndex().row();
    Press(Qt::Key_Down);
    Press(Qt::Key_PageDown);
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(grid().currentIndex().row(), row);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("ChangesBtn"));
}

TEST_F(MainFormKeyboard, AltAndALetterPressEachControlOfTheMainWindow)
{
    secondList();   // "Изменения…" takes its letter once enabled
    const struct {
        QChar letter;
        const char* control;
    } letters[] = {{u'О', "RefreshBtn"}, {u'И', "SearchBtn"},   {u'Г', "GroupBtn"},
                   {u'Э', "ExportBtn"},  {u'Н', "SetupBtn"},    {u'М', "BitBtn2"},
                   {u'В', "HelpBtn"},    {u'З', "BitBtn1"},    {u'П', "RadioButton1"}, {u'Р', "RadioButton2"},
                   {u'К', "ShowHiddenCheckBox"}, {u'Л', "ShowZeroCheckBox"}, {u'Ч', "PrintBtn"}, {u'Е', "ChangesBtn"}};
    ShortcutCatcher catcher(form_->findChildren<QAbstractButton*>());
    for (const auto& l : letters) {
        catcher.pressed.clear();
        PressAlt(l.letter);
        EXPECT_EQ(catcher.pressed, QStringList{QString::fromLatin1(l.control)}) << QString(l.letter).toStdString();
    }
    // Alt+С takes the focus to the selector, whose label it underlines.
    PressAlt(u'С');
    EXPECT_EQ(FocusName(), QStringLiteral("ComboBox1"));
}

TEST_F(MainFormKeyboard, CtrlPInTheGridOpensThePrintPreviewAndTheGridKeepsTheFocus)
{
    int previews = 0;
    form_->ShowPrintPreview = [&](QPrintPreviewDialog&) { ++previews; };
    grid().setFocus();
    ASSERT_TRUE(WaitFor([this] { return FocusName() == QStringLiteral("DataGrid"); }));
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(FocusName(), QStringLiteral("DataGrid"));
    form_->ShowPrintPreview = nullptr;
}

TEST_F(MainFormKeyboard, AltAndALetterChooseTheViewAndEnterAndEscapeWorkInTheEditor)
{
    PressAlt(u'Р');
    ASSERT_TRUE(WaitFor([this] { return window_->gridRows().columns() == ColumnCountOf(ViewMode::Extended); }));
    EXPECT_TRUE(Child<QRadioButton>(*form_, "RadioButton2")->isChecked());

    inSettings([&] {
        // Enter in the task table opens the current task; Escape in the editor is its "Отмена".
        ASSERT_EQ(FocusName(), QStringLiteral("TaskGrid"));
        Press(Qt::Key_Return);
        ASSERT_TRUE(setup().editorOpen());
        EXPECT_EQ(Child<QLineEdit>(setup(), "EditName")->text(), StoreNames[0]);
        Press(Qt::Key_Escape);
        EXPECT_FALSE(setup().editorOpen());
        EXPECT_TRUE(setup().isVisible());

        // A new task by keyboard alone: Alt+Д, its fields, Enter for "OK".
        PressAlt(u'Д');
        ASSERT_TRUE(setup().editorOpen());
        ASSERT_EQ(FocusName(), QStringLiteral("EditName"));
        Type(QApplication::focusWidget(), QStringLiteral("Склад у вокзала"));
        PressAlt(u'С');   // "Склад:", the store number's label
        ASSERT_EQ(FocusName(), QStringLiteral("EditStore"));
        Type(QApplication::focusWidget(), QStringLiteral("4"));
        PressAlt(u'Б');   // "Свободный остаток"
        EXPECT_TRUE(Child<QRadioButton>(setup(), "BalanceFree")->isChecked());
        Press(Qt::Key_Return);
        EXPECT_FALSE(setup().editorOpen());
        ASSERT_EQ(window_->tasks.rows(), 5);
        EXPECT_EQ(window_->tasks.cell(TaskTable::ColName, 4), QStringLiteral("Склад у вокзала"));
        EXPECT_EQ(window_->tasks.cell(TaskTable::ColStore, 4), QStringLiteral("4"));
        EXPECT_EQ(window_->tasks.cell(TaskTable::ColBalanceKind, 4), QStringLiteral("Свободное"));

        // "OK" by its Latin letter (the key of "Щ" with the Russian layout), "Отмена" by its own.
        PressAlt(u'И');
        ASSERT_TRUE(setup().editorOpen());
        Child<QLineEdit>(setup(), "EditName")->setText(QStringLiteral("Другое имя"));
        PressAlt(u'О');
        EXPECT_FALSE(setup().editorOpen());
        EXPECT_EQ(window_->tasks.cell(TaskTable::ColName, 4), QStringLiteral("Склад у вокзала"));
        PressAlt(u'И');
        Child<QLineEdit>(setup(), "EditName")->setText(QStringLiteral("Другое имя"));
        Press(Qt::Key_O, Qt::AltModifier);
        Wait(250);
        EXPECT_FALSE(setup().editorOpen());
        EXPECT_EQ(window_->tasks.cell(TaskTable::ColName, 4), QStringLiteral("Другое имя"));

        // Enter on a focused button presses that one.
        Press(Qt::Key_Tab);
        ASSERT_EQ(FocusName(), QStringLiteral("AddButton"));
        Press(Qt::Key_Return);
        ASSERT_TRUE(setup().editorOpen());
        Press(Qt::Key_Escape);
        Press(Qt::Key_Escape);   // a change: the question comes, "Отмена" keeps the window
        EXPECT_TRUE(setup().isVisible());
    });
    EXPECT_EQ(window_->messages.recordedTexts(), QStringList{QStringLiteral("Сохранить изменения?")});
}

TEST_F(MainFormKeyboard, TheStoreListTakesAStoreOnClickDoubleClickAndEnter)
{
    inSettings([&] {
        Click(setup(), "AddButton");
        auto* path = Child<QLineEdit>(setup(), "EditPath");
        path->setText(program_.accountingDir);
        auto* stores = Child<QTableWidget>(setup(), "StoreList");
        ASSERT_EQ(stores->rowCount(), 1);
        auto* store = Child<QLineEdit>(setup(), "EditStore");
        const QPoint first = stores->visualItemRect(stores->item(0, 1)).center();

        QTest::mouseClick(stores->viewport(), Qt::LeftButton, {}, first);
        EXPECT_EQ(store->text(), QStringLiteral("1"));
        store->clear();
        QTest::mouseDClick(stores->viewport(), Qt::LeftButton, {}, first);
        EXPECT_EQ(store->text(), QStringLiteral("1"));
        store->clear();
        stores->setFocus();
        ASSERT_TRUE(WaitFor([&] { return stores->hasFocus(); }));
        Press(Qt::Key_Return);
        EXPECT_EQ(store->text(), QStringLiteral("1"));
        EXPECT_TRUE(setup().editorOpen()) << "Enter on a store does not also press OK";
        // Tab leaves the list for the next control.
        Press(Qt::Key_Tab);
        EXPECT_EQ(FocusName(), QStringLiteral("PriceList"));
        Click(setup(), "CancelButton");
    });
}

// Closed by Escape or the title bar after a change: "Сохранить изменения?". "Да" saves as
// "Закрыть" does, "Нет" drops every change, "Отмена" keeps the window; the view and the
// check boxes of the main window stay as they are whatever the answer.
TEST_F(MainFormKeyboard, ClosingTheChangedSettingsAsksAndEachAnswerDoesWhatItSays)
{
    setViewChoices();
    const QStringList before = taskNames();
    const QString savedBefore = ReadConfigText(program_.programDir);

    // "Отмена", then "Нет": the task is gone, the file as it was.
    window_->messages.setNextThreeWayAnswer(UserQuestions::Answer::Cancel);
    window_->messages.setNextThreeWayAnswer(UserQuestions::Answer::No);
    inSettings([&] {
        addTask(QStringLiteral("Лишний склад"));
        Press(Qt::Key_Escape);
        EXPECT_TRUE(setup().isVisible());
        EXPECT_EQ(taskNames().last(), QStringLiteral("Лишний склад"));
        setup().close();   // the title bar's close
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_EQ(window_->messages.recordedTexts(), QStringList(2, QStringLiteral("Сохранить изменения?")));
    EXPECT_EQ(taskNames(), before);
    EXPECT_EQ(ReadConfigText(program_.programDir), savedBefore);
    EXPECT_EQ(selector().count(), 3);
    expectViewChoicesKept();

    // "Да": saved as "Закрыть" saves, with the view on screen.
    window_->messages.clearRecorded();
    window_->messages.setNextThreeWayAnswer(UserQuestions::Answer::Yes);
    inSettings([&] {
        addTask(QStringLiteral("Новый склад"));
        Press(Qt::Key_Escape);
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_EQ(window_->messages.recordedTexts(), QStringList{QStringLiteral("Сохранить изменения?")});
    EXPECT_EQ(taskNames(), QStringList(before) << QStringLiteral("Новый склад"));
    EXPECT_TRUE(ReadConfigText(program_.programDir).contains(QStringLiteral("Name=Новый склад")));
    EXPECT_TRUE(ReadConfigText(program_.programDir).contains(QStringLiteral("CurrentViewerMode=1"))) << ReadConfigText(program_.programDir).toStdString();
    EXPECT_EQ(selector().count(), 4);
    expectViewChoicesKept();

    // Nothing changed: no question.
    window_->messages.clearRecorded();
    inSettings([&] {
        Press(Qt::Key_Escape);
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty());
    expectViewChoicesKept();
}

TEST_F(MainFormKeyboard, AnOpenEditorCountsAsAChangeAndYesSavesWhatItHolds)
{
    window_->messages.setNextThreeWayAnswer(UserQuestions::Answer::Yes);
    inSettings([&] {
        Click(setup(), "EditButton");
        ASSERT_TRUE(setup().editorOpen());
        Child<QLineEdit>(setup(), "EditName")->setText(QStringLiteral("Центральный, переименованный"));
        setup().close();
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_EQ(window_->tasks.cell(TaskTable::ColName, 1), QStringLiteral("Центральный, переименованный"));
    EXPECT_TRUE(ReadConfigText(program_.programDir).contains(QStringLiteral("Name=Центральный, переименованный")));
}

TEST_F(MainFormKeyboard, TheTimerDoesNotRefreshWhileTheSettingsWindowIsOpen)
{
    const QString copy = program_.programDir + QStringLiteral("Temp1/ost.dbf");
    ASSERT_TRUE(QFile::exists(copy));
    ASSERT_TRUE(QFile::remove(copy));
    inSettings([&] {
        form_->Timer1Timer();
        Wait(100);
        EXPECT_FALSE(QFile::exists(copy)) << "a refresh ran behind the settings window";
        EXPECT_FALSE(window_->windows().exportForm.isVisible());
        Child<QPushButton>(setup(), "CloseButton")->click();
    });
    // The tick it missed comes once the window has closed.
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(window_->gridHolds(QStringLiteral("Белила")));
}

// The selector loads what it names: a store reached by the arrows after a short pause, one
// refresh for the last of quick presses, the focus staying in the selector for the next.
TEST_F(MainFormKeyboard, TheStoreTheSelectorNamesIsTheOneShown)
{
    int refreshes = 0;
    QObject::connect(&window_->gridRows(), &QAbstractItemModel::modelReset, [&] { ++refreshes; });
    selector().setFocus();
    ASSERT_TRUE(WaitFor([this] { return FocusName() == QStringLiteral("ComboBox1"); }));

    Press(Qt::Key_Down);
    EXPECT_EQ(form_->CurrentStoreIndex, 1);
    EXPECT_EQ(selector().currentText(), StoreNames[1]);
    ASSERT_TRUE(WaitFor([this] { return window_->gridHolds(QStringLiteral("Только во втором")); }));
    EXPECT_FALSE(window_->gridHolds(QStringLiteral("Белила")));
    ASSERT_TRUE(Activate(*form_));
    EXPECT_EQ(FocusName(), QStringLiteral("ComboBox1"));
    EXPECT_EQ(refreshes, 1);

    // Up and down again quickly: only the store the selector names at the end is loaded.
    refreshes = 0;
    Press(Qt::Key_Down);
    Press(Qt::Key_Up);
    Press(Qt::Key_Down);
    EXPECT_EQ(selector().currentText(), StoreNames[2]);
    ASSERT_TRUE(WaitFor([this] { return window_->gridHolds(QStringLiteral("Только в третьем")); }));
    Wait(300);
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(Activate(*form_));
    EXPECT_EQ(FocusName(), QStringLiteral("ComboBox1"));

    // A typed prefix completes to a store, which is loaded the same way; Enter loads at
    // once and hands the focus to the grid.
    refreshes = 0;
    selector().lineEdit()->clear();
    Type(selector().lineEdit(), QStringLiteral("Центр"));
    EXPECT_EQ(selector().currentText(), StoreNames[0]);
    Press(Qt::Key_Return);
    EXPECT_TRUE(window_->gridHolds(QStringLiteral("Белила")));
    ASSERT_TRUE(Activate(*form_));
    EXPECT_EQ(FocusName(), QStringLiteral("DataGrid"));
    Wait(300);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty()) << window_->messages.recordedTexts().join(u'\n').toStdString();
}

// A path typed by hand and left with a click on "OK": the click is not lost to the
// message about the path (which a real box would have taken while the button was down).
TEST_F(MainFormKeyboard, ThePathMessageDoesNotEatTheClickThatLeftTheField)
{
    window_->messages.setRecording(false);
    int boxes = 0;
    QTimer closer;
    closer.setInterval(100);   // a box stays up as long as a user takes to read it
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->accept();
        }
    });
    inSettings([&] {
        Click(setup(), "AddButton");
        auto* path = Child<QLineEdit>(setup(), "EditPath");
        Child<QLineEdit>(setup(), "EditStore")->setText(QStringLiteral("5"));
        path->setFocus();
        ASSERT_TRUE(WaitFor([&] { return path->hasFocus(); }));
        Type(path, QStringLiteral("/нет/такого/каталога/"));
        closer.start();

        // Pressed and released as a hand does: the release comes while a box opened by
        // the press would still be up.
        auto* ok = Child<QPushButton>(setup(), "OKButton");
        QWindow* window = setup().windowHandle();
        const QPoint at = ok->mapTo(&setup(), ok->rect().center());
        QTimer::singleShot(40, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); });
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        EXPECT_TRUE(WaitFor([&] { return !setup().editorOpen(); })) << "the click on OK was lost";
        Wait(100);
        closer.stop();
        Click(setup(), "CloseButton");
    });
    EXPECT_EQ(window_->tasks.cell(TaskTable::ColPath, 4), QStringLiteral("/нет/такого/каталога/"));
    EXPECT_EQ(boxes, 0) << "the path was taken with OK: nothing to tell";
}

class FirstRunKeyboard : public MainFormKeyboard {
protected:
    void SetUp() override
    {
        withTasks_ = false;
        MainFormKeyboard::SetUp();
    }
};

// No tallomir.cfg yet: "Нет" drops the new task as later, nothing is saved at exit.
TEST_F(FirstRunKeyboard, NoDropsTheTasksAsOnLaterRuns)
{
    ASSERT_FALSE(window_->tasks.holdsTasks());
    window_->messages.setNextThreeWayAnswer(UserQuestions::Answer::No);
    inSettings([&] {
        addTask(QStringLiteral("Первый склад"));
        Press(Qt::Key_Escape);
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_FALSE(window_->tasks.holdsTasks());
    for (int item = 0; item < selector().count(); ++item)
        EXPECT_TRUE(selector().itemText(item).isEmpty()) << selector().itemText(item).toStdString();
    EXPECT_TRUE(ReadConfigText(program_.programDir).isEmpty());
    EXPECT_FALSE(Child<QPushButton>(*form_, "RefreshBtn")->isEnabled());
}

} // namespace
