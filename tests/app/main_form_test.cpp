// The main window under the offscreen platform: start-up branches, layout, view mode,
// exit, tray and keyboard. Message boxes record instead of showing.

#include "app/ColumnLayout.h"
#include "app/support/MainWindow.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <algorithm>
#include <map>
#include <cmath>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include "support/WidgetLookup.h"
#include "support/Mnemonics.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Compared as a whole string by count(), so the wording here has to match the program's message
// character for character, or the count stays at 0.
const QString NoStoreMessage = QStringLiteral("Необходимо выбрать склад!");
const QString NoTasksMessage =
    QStringLiteral("ВНИМАНИЕ! Нет информации о базах данных ФинЭко. Необходимо настроить программу!");

// Builds a configuration with two stores whose balance kinds differ, "Свободное" and "Текущее".
// The settings text lands directly under [Settings], so it must end with a newline; otherwise the
// [Store1] header would be glued to its last value.
QString TwoTasks(const QString& settings)
{
    return QStringLiteral("[Settings]\n") + settings +
           QStringLiteral("[Store1]\nName=Центральный склад\nPath=/data/fin1/\nExcelFileName=\nInterval=60\n"
                          "Store=1\nPriceType=Прейскурантская\nOstType=Свободное\nHiddenGroups=\n"
                          "[Store2]\nName=Склад № 2\nPath=/data/fin2/\nExcelFileName=\nInterval=30\n"
                          "Store=2\nPriceType=Средняя\nOstType=Текущее\nHiddenGroups=\n");
}

// Each test writes the configuration it wants, calls create() and then showAndActivate(), in that
// order, because activation is what reads the file. The helpers below go through form_, which is
// null until create() has run.
class MainFormTest : public ::testing::Test {
protected:
    // The window with the program's windows, but no refresh gets past its checks here, and
    // the refresh timer would fire in the middle of a test. In another program directory
    // when `programDir` is given.
    void create(const QString& programDir = {})
    {
        const MainWindow::Options options{.refreshes = false, .timer = false};
        // Both branches use program_'s log, so a test can read the log lines through program_ even
        // when the window works from another directory.
        window_ = programDir.isEmpty()
                      ? std::make_unique<MainWindow>(program_, options)
                      : std::make_unique<MainWindow>(ProgramPlaces::Beside(programDir), *program_.log, options);
        // A borrowed pointer into window_: another create() replaces the window, and pointers
        // taken from the old form then dangle.
        form_ = &window_->form();
    }

    // Shows the window and lets the window system activate it, as at start-up.
    void showAndActivate() { window_->showAndActivate(QSize(620, 490)); }

    // May be called again while the window is open; the new text takes effect at the next
    // activation that reads the file.
    void writeConfig(const QString& text) { WriteConfigText(programDir_, text); }

    // Gives back what is on disk now, or an empty string when the file cannot be opened, which
    // makes the contains() checks on it fail.
    QString readConfig() const
    {
        QFile file(programDir_ + QStringLiteral("tallomir.cfg"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The file is single-byte Cyrillic text. Read as UTF-8, names such as "Склад № 2" would
        // come out garbled and never match the literals in the tests.
        QStringDecoder decoder("windows-1251");
        return decoder.decode(file.readAll());
    }

    // Counts the recorded messages equal to the whole text, not those merely containing it. It
    // covers everything since the last clearRecorded(), so a test interested in one action clears
    // first.
    int count(const QString& text) const { return static_cast<int>(window_->messages.recordedTexts().count(text)); }

    // Not the opposite of commandsDisabled(): if some of the four buttons are enabled and others
    // are not, both return false, so a half-switched state fails whichever check a test makes.
    bool commandsEnabled() const
    {
        return Child<QPushButton>(*form_, "RefreshBtn")->isEnabled() && Child<QPushButton>(*form_, "SearchBtn")->isEnabled() && Child<QPushButton>(*form_, "GroupBtn")->isEnabled()
            && Child<QPushButton>(*form_, "ExportBtn")->isEnabled();
    }
    bool commandsDisabled() const
    {
        return !Child<QPushButton>(*form_, "RefreshBtn")->isEnabled() && !Child<QPushButton>(*form_, "SearchBtn")->isEnabled() && !Child<QPushButton>(*form_, "GroupBtn")->isEnabled()
            && !Child<QPushButton>(*form_, "ExportBtn")->isEnabled();
    }

    // Declared before window_ because members are destroyed in reverse order: the window, which
    // was built on this program's places and log, has to go first.
    TinyProgram program_;
    // Initialised from program_, so it must stay below it. The tests append file names to it
    // directly, which relies on the path ending with a separator.
    const QString programDir_ = program_.programDir;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormTest, CaptionsAndHints)
{
    // The window is never shown here, so everything checked below is the state left by
    // construction, before any configuration is read.
    create();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Программа просмотра информации по остаткам"));
    EXPECT_EQ(form_->minimumSize(), QSize(620, 490));
    EXPECT_EQ(Child<QLabel>(*form_, "HeadingLabel")->text(),
              QStringLiteral("Программа просмотра складской информации комплекса \"ФинЭко\""));
    // The button pointers come from lookups by object name. An empty hint is an expectation too:
    // that button must have no tooltip at all.
    const struct {
        QPushButton* button;
        QString text;
        QString hint;
    } buttons[] = {
        {Child<QPushButton>(*form_, "RefreshBtn"), QStringLiteral("Обновить данные"), QStringLiteral("Обновить данные об остатках")},
        {Child<QPushButton>(*form_, "SearchBtn"), QStringLiteral("Поиск"), QStringLiteral("Поиск")},
        {Child<QPushButton>(*form_, "GroupBtn"), QStringLiteral("Группы и подгруппы"), QString()},
        {Child<QPushButton>(*form_, "ExportBtn"), QStringLiteral("Экспорт данных"), QString()},
        {Child<QPushButton>(*form_, "PrintBtn"), QStringLiteral("Печать"), QStringLiteral("Печать списка остатков (Ctrl+P)")},
        {Child<QPushButton>(*form_, "SetupBtn"), QStringLiteral("Настройка"), QStringLiteral("Настройка складов")},
        {Child<QPushButton>(*form_, "BitBtn2"), QStringLiteral("О программе..."), QString()},
        {Child<QPushButton>(*form_, "BitBtn1"), QStringLiteral("Завершение работы"), QStringLiteral("Выход из программы")},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(PlainCaption(b.button->text()), b.text);
        // The caption is streamed into the failure text because the loop otherwise gives no clue
        // which button was wrong.
        EXPECT_EQ(b.button->toolTip(), b.hint) << b.text.toStdString();
    }
    EXPECT_EQ(PlainCaption(Child<QRadioButton>(*form_, "RadioButton1")->text()), QStringLiteral("Простой"));
    EXPECT_TRUE(Child<QRadioButton>(*form_, "RadioButton1")->isChecked());
    EXPECT_EQ(PlainCaption(Child<QRadioButton>(*form_, "RadioButton2")->text()), QStringLiteral("Расширенный"));
    EXPECT_EQ(PlainCaption(Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->text()), QStringLiteral("Показывать скрытые"));
    EXPECT_EQ(PlainCaption(Child<QCheckBox>(*form_, "ShowZeroCheckBox")->text()), QStringLiteral("Показывать нулевые"));
    EXPECT_EQ(Child<QLabel>(*form_, "Label2")->text(), QStringLiteral("Дата актуальн. остатков"));
    EXPECT_EQ(Child<QSystemTrayIcon>(*form_, "TrayIcon1")->toolTip(), QStringLiteral("Просмотр остатков"));
    EXPECT_FALSE(Child<QSystemTrayIcon>(*form_, "TrayIcon1")->isVisible());
    EXPECT_TRUE(Child<QComboBox>(*form_, "ComboBox1")->isEditable());
    EXPECT_EQ(Child<QTimer>(*form_, "Timer1")->interval(), 1000);
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), ColumnCountOf(ViewMode::Simple));
    EXPECT_EQ(form_->CurrentStoreIndex, 0);
}

TEST_F(MainFormTest, TimerStartsEnabled)
{
    // Builds its own window with the default options, since create() switches the timer off. No
    // event loop runs in this test, so the active timer has no chance to fire.
    MainWindow window(program_);
    EXPECT_TRUE(Child<QTimer>(window.form(), "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(window.form(), "Timer1")->interval(), 1000);
}

TEST_F(MainFormTest, MissingFileHidesGridAndDisablesCommands)
{
    // No configuration was written, so the file does not exist when the window is activated. The
    // absence is reported in the log only, with no message box.
    create();
    showAndActivate();
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(commandsDisabled());
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty());
    // Must stop the test when it fails: last() on an empty list is undefined.
    ASSERT_FALSE(program_.log->lines().isEmpty());
    EXPECT_TRUE(program_.log->lines().last().endsWith(QStringLiteral("ВНИМАНИЕ! Файл конфигурации ") + programDir_ +
                                              QStringLiteral("tallomir.cfg не найден!")));
    EXPECT_EQ(form_->ProgramDir, programDir_);
}

TEST_F(MainFormTest, NoTasksSaysSoOnceAndDisablesCommands)
{
    writeConfig(QStringLiteral("[Settings]\nNumberOfStores=0\nCurrentViewerMode=0\nCurrentBase=0\n"));
    create();
    showAndActivate();
    // Further passes of the event loop, and the window activated again by the system.
    form_->update();
    // A handful of passes delivers activation and paint events that were only queued, so a
    // repeated message would have been recorded before the count is taken.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(count(NoTasksMessage), 1);
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(commandsDisabled());
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->count(), 0);
    EXPECT_TRUE(program_.log->lines().last().endsWith(QStringLiteral(
        "ВНИМАНИЕ! В настройках не введена информация о базах данных. Необходимо настроить программу!")));
}

// A real box this time: its closing activates the main window again, which must not
// start the activation over and show the box a second time.
TEST_F(MainFormTest, NoTasksBoxClosingDoesNotRepeatTheActivation)
{
    writeConfig(QStringLiteral("[Settings]\nNumberOfStores=0\n"));
    create();
    // With recording off a genuine modal QMessageBox opens and runs its own event loop, so the
    // call that shows it does not return until something closes the box.
    window_->messages.setRecording(false);
    int boxes = 0;
    QTimer closer;
    closer.setInterval(10);
    // Plays the user. It acts only on a QMessageBox, so other modal windows, such as the settings
    // window further down, are left alone.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // A looping activation would open boxes for ever: stop showing them after a few.
            if (++boxes >= 3)
                window_->messages.setRecording(true);
            box->reject();
            // As a window manager does: the focus goes back to the main window.
            QTimer::singleShot(0, form_, [this] { QApplication::setActiveWindow(form_); });
        }
    });
    // Has to run before the window is activated: the box blocks inside showAndActivate(), and only
    // a timer already ticking can fire in the box's event loop.
    closer.start();
    showAndActivate();
    QElapsedTimer waited;
    waited.start();
    // 300 ms is room for about thirty ticks of the 10 ms closer, enough for a second box to appear
    // and be counted if the activation repeated.
    while (waited.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    closer.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(window_->messages.shownCount(), 1);
    // Coming back from another window does not read the configuration over the user's
    // unsaved choices again; closing the settings window with "Закрыть" does.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    // Restarted before the focus returns, so a box appearing here would be counted and closed
    // rather than block the test.
    closer.start();
    QApplication::setActiveWindow(form_);
    waited.restart();
    while (waited.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(boxes, 1);
    // Queued first because SetupBtnClick() does not return while the settings window is open; the
    // timer fires inside that window's event loop and presses its button.
    QTimer::singleShot(50, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            Click(*modal, "CloseButton");
    });
    form_->SetupBtnClick();
    waited.restart();
    while (waited.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    closer.stop();
    // One box from the start plus one after the settings window closed. The limit of three in the
    // closer has not been reached, so the second box was a real one as well.
    EXPECT_EQ(boxes, 2);
}

TEST_F(MainFormTest, ReturningToTheWindowKeepsUnsavedViewChoices)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentViewerMode=0\nShowZero=0\n")));
    create();
    showAndActivate();
    // Differs from the ShowZero=0 in the file, so reading the file again on return would visibly
    // clear the box.
    Child<QCheckBox>(*form_, "ShowZeroCheckBox")->setChecked(true);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    QApplication::setActiveWindow(form_);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(Child<QCheckBox>(*form_, "ShowZeroCheckBox")->isChecked());
}

TEST_F(MainFormTest, TasksFillSelectorAndSelectFirstStore)
{
    // The saved store is the second one; the start shows the first whatever was saved.
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentViewerMode=0\nCurrentBase=2\nShowHidden=0\nShowZero=0\n")));
    // CurrentBase counts from 1, so the saved 2 would mean index 1; the checks below expect index
    // 0 and the first name instead.
    create();
    showAndActivate();
    ASSERT_EQ(Child<QComboBox>(*form_, "ComboBox1")->count(), 2);
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->itemText(0), QStringLiteral("Центральный склад"));
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->itemText(1), QStringLiteral("Склад № 2"));
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QStringLiteral("Центральный склад"));
    EXPECT_EQ(form_->CurrentStoreIndex, 0);
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty());
}

TEST_F(MainFormTest, LaterActivationKeepsTheChosenStore)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentBase=0\n")));
    create();
    showAndActivate();
    Child<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for the user's own choice, so
    // the handler is called by hand.
    form_->ComboBox1Change();
    EXPECT_EQ(form_->CurrentStoreIndex, 1);
    // Called directly, to run the activation step again without depending on focus events from the
    // window system.
    form_->FormActivate();
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QStringLiteral("Склад № 2"));
    EXPECT_EQ(form_->CurrentStoreIndex, 1);   // CurrentBase 0 leaves the index alone
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->count(), 2);
}

TEST_F(MainFormTest, CurrentBasePastTheLastTaskMeansNoStore)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentBase=0\n")));
    create();
    showAndActivate();
    // A later activation reads an index past the table: the refresh refuses it.
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentBase=7\nShowZero=1\n")));
    form_->FormActivate();
    // The file's 7 becomes index 7 - 1 = 6, while two tasks allow only 0 and 1. The value is
    // stored as read, so every user of the index has to check it against the table.
    EXPECT_EQ(form_->CurrentStoreIndex, 6);
    // Drops anything recorded during the activations, so the count below belongs to the refresh
    // alone.
    window_->messages.clearRecorded();
    form_->RefreshBtnClick();
    EXPECT_EQ(count(NoStoreMessage), 1);
    // The view change that reads the task's balance kind does not look past the table either.
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    // Going from extended back to simple is the step that looks up the task's balance kind, here
    // with index 6 still in place. The extended button must be checked first, or this line would
    // change nothing.
    Child<QRadioButton>(*form_, "RadioButton1")->setChecked(true);
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), ColumnCountOf(ViewMode::Simple));
}

TEST_F(MainFormTest, NegativeStoreIndexAsksForAStore)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\n")));
    create();
    showAndActivate();
    // The text matches no item in the list, which the handler turns into index -1, the other way
    // besides a too large CurrentBase to have no store.
    Child<QComboBox>(*form_, "ComboBox1")->setEditText(QStringLiteral("нет такого"));
    form_->ComboBox1Change();
    EXPECT_EQ(form_->CurrentStoreIndex, -1);
    form_->RefreshBtnClick();
    EXPECT_EQ(count(NoStoreMessage), 1);
}

TEST_F(MainFormTest, TypingAStoreNameKeepsTheFocusInTheSelector)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\n")));
    create();
    showAndActivate();
    QLineEdit* edit = Child<QComboBox>(*form_, "ComboBox1")->lineEdit();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    edit->clear();
    for (const QChar letter : QStringLiteral("Склад № 2")) {
        // Key code 0 with a text: the line edit inserts the event's text, so Cyrillic letters can
        // be typed without key codes for them.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        // The focus widget is looked up anew for each letter. If a partly typed name moved the
        // focus away, the remaining letters would go elsewhere and the text below would come out
        // short.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->currentText(), QStringLiteral("Склад № 2"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(form_->CurrentStoreIndex, 1);
    // Choosing from the list still selects the store.
    Child<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(0);
    // Emitted by hand because setCurrentIndex() alone does not count as a user's choice; this goes
    // through the signal connection rather than calling the handler.
    Q_EMIT Child<QComboBox>(*form_, "ComboBox1")->activated(0);
    EXPECT_EQ(form_->CurrentStoreIndex, 0);
}

TEST_F(MainFormTest, NonNumericKeyIsReportedAndGridHidden)
{
    // "два" is a word where a number is needed. The message has to name both the key and the full
    // path of the file, so the user can find the line to correct.
    writeConfig(QStringLiteral("[Settings]\nNumberOfStores=два\n[Store1]\nName=Склад\n"));
    create();
    showAndActivate();
    ASSERT_EQ(window_->messages.recordedTexts().size(), 1);
    const QString text = window_->messages.recordedTexts().first();
    EXPECT_TRUE(text.contains(QStringLiteral("NumberOfStores")));
    EXPECT_TRUE(text.contains(programDir_ + QStringLiteral("tallomir.cfg")));
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(MainFormTest, ViewModeAndCheckBoxesRestoredFromFile)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentViewerMode=1\nShowHidden=1\nShowZero=0\n")));
    create();
    showAndActivate();
    EXPECT_TRUE(Child<QRadioButton>(*form_, "RadioButton2")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(*form_, "RadioButton1")->isChecked());
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), ColumnCountOf(ViewMode::Extended));
    EXPECT_TRUE(Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*form_, "ShowZeroCheckBox")->isChecked());
    // Activated again with the same file: the extended grid keeps its eight columns.
    form_->FormActivate();
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), ColumnCountOf(ViewMode::Extended));

    // Unreadable values for the view mode and a check box fall back to the simple view and an
    // unchecked box. ShowZero=1 stands after them to show that the remaining keys are still read.
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentViewerMode=x\nShowHidden=да\nShowZero=1\n")));
    form_->FormActivate();
    EXPECT_TRUE(Child<QRadioButton>(*form_, "RadioButton1")->isChecked());
    EXPECT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), ColumnCountOf(ViewMode::Simple));
    EXPECT_FALSE(Child<QCheckBox>(*form_, "ShowHiddenCheckBox")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(*form_, "ShowZeroCheckBox")->isChecked());
}

TEST_F(MainFormTest, ExitSavesViewModeAndCheckBoxes)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\nCurrentViewerMode=0\nShowHidden=0\nShowZero=0\n")));
    create();
    showAndActivate();
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    Child<QCheckBox>(*form_, "ShowZeroCheckBox")->setChecked(true);
    Child<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(1);
    form_->ComboBox1Change();
    // Goes through the button's click, so the connection to the exit handler is tested along with
    // the saving.
    Child<QPushButton>(*form_, "BitBtn1")->click();
    EXPECT_FALSE(form_->isVisible());
    const QString saved = readConfig();
    EXPECT_TRUE(saved.contains(QStringLiteral("CurrentViewerMode=1"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("ShowHidden=0")));
    EXPECT_TRUE(saved.contains(QStringLiteral("ShowZero=1")));
    // The chosen index 1 is written as 1 + 1 = 2, the reverse of the subtraction made on reading.
    EXPECT_TRUE(saved.contains(QStringLiteral("CurrentBase=2")));
    EXPECT_TRUE(saved.contains(QStringLiteral("NumberOfStores=2")));
    // The tasks have to survive the rewriting of the settings, and "№" shows that the text was
    // written in the encoding readConfig() expects.
    EXPECT_TRUE(saved.contains(QStringLiteral("Name=Склад № 2")));
}

TEST_F(MainFormTest, FailedSaveAsksBeforeLeaving)
{
    // The program directory has gone: the settings cannot be written there.
    const QString gone = programDir_ + QStringLiteral("gone/");
    create(gone);
    showAndActivate();
    // Sets the reply to the coming question in advance, since recorded boxes are never shown and
    // nobody can press a button.
    window_->messages.setNextAnswer(false);
    form_->BitBtn1Click();
    // Two messages in a fixed order: first the failure with the path of the file, then the
    // question. The assertion stops the test before at() could reach past the list.
    ASSERT_EQ(window_->messages.recordedTexts().size(), 2);
    EXPECT_TRUE(window_->messages.recordedTexts().at(0).contains(gone + QStringLiteral("tallomir.cfg")))
        << window_->messages.recordedTexts().at(0).toStdString();
    EXPECT_EQ(window_->messages.recordedTexts().at(1), QStringLiteral("Завершить работу без сохранения настроек?"));
    EXPECT_TRUE(form_->isVisible());   // "Нет": the user stays with the settings

    // The save fails again, as the directory is still missing, but this time the answer is yes and
    // the window closes without saving.
    window_->messages.setNextAnswer(true);
    form_->BitBtn1Click();
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(MainFormTest, ColumnWidthsAtMinimumWidthInBothViews)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\n")));
    create();
    showAndActivate();
    ASSERT_EQ(form_->width(), 620);
    const int W = Child<QTableView>(*form_, "DataGrid")->width();
    // Guards the arithmetic below: with a very narrow grid little or nothing would remain once the
    // fixed parts are subtracted, and the shares would mean nothing.
    ASSERT_GT(W, 200);
    const int F = FreeWidth(form_->Layout, W);   // W - 45 - 25 in pixels of the UI font
    // Multiplies in long double and cuts off the fraction, and the precision matters: 510 times
    // 0.7f is 356.99999, giving 356, whereas a float product would round up to 357 before the cut.
    auto share = [F](float s) { return static_cast<int>(static_cast<long double>(F) * static_cast<long double>(s)); };

    // Each view's columns: the fixed one its own width, the others their share of the rest.
    const auto expectShares = [&](ViewMode view) {
        const ColumnTable& table = ColumnTableOf(view);
        // Inside a lambda ASSERT only returns from the lambda, which must therefore return void.
        // It still keeps the loop from asking for columns the grid does not have.
        ASSERT_EQ(Child<StockGridModel>(*form_, "DataGridModel")->columns(), table.count());
        for (int column = 0; column < table.count(); ++column)
            EXPECT_EQ(Child<QTableView>(*form_, "DataGrid")->columnWidth(column),
                      table.at(column).fixed ? form_->Layout.NumberColumnPixels() : share(table.at(column).gridShare))
                << column;
    };
    expectShares(ViewMode::Simple);
    Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
    expectShares(ViewMode::Extended);

    // A wider window re-lays the columns.
    form_->resize(900, 490);
    QApplication::processEvents();
    // Measured again after the events are processed, because the grid gets its new width from the
    // layout and not from resize() itself.
    const int F2 = FreeWidth(form_->Layout, Child<QTableView>(*form_, "DataGrid")->width());
    EXPECT_GT(F2, F);
    const ColumnTable& extended = ColumnTableOf(ViewMode::Extended);
    EXPECT_EQ(Child<QTableView>(*form_, "DataGrid")->columnWidth(extended.nameColumn()),
              ShareOf(F2, extended.at(extended.nameColumn()).gridShare));
}

// The simple view built from the extended one shows the simple view's own columns, each
// taken from the extended column that shows the same thing: the unit, and the quantity
// of the task's balance kind (none for a word the table does not know).
TEST_F(MainFormTest, SimpleViewFromExtendedWithoutQuery)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\n")));
    create();
    showAndActivate();
    const ColumnTable& simple = ColumnTableOf(ViewMode::Simple);
    const ColumnTable& extended = ColumnTableOf(ViewMode::Extended);
    // The text planted in an extended cell, naming its origin: column 4, row 2 holds "c4r2". A
    // value found in the simple view therefore tells exactly which cell it was copied from.
    const auto extendedCell = [&](StockColumnId id, int row) {
        return QStringLiteral("c%1r%2").arg(extended.gridColumnOf(id)).arg(row);
    };
    const struct {
        QString ostType;
        // Empty for a balance kind the table does not know; the quantity cells and their caption
        // are then expected to be blank.
        std::optional<StockColumnId> balance;   // where the simple view's quantity comes from
        QString caption;
    } cases[] = {{QStringLiteral("Текущее"), StockColumnId::Quantity, QStringLiteral("Тек.кол-во")},
                 {QStringLiteral("Свободное"), StockColumnId::FreeBalance, QStringLiteral("Свободный остаток")},
                 {QStringLiteral("Прочее"), std::nullopt, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ostType.toStdString());
        // Row 1 of the task table is the first store, matching CurrentStoreIndex 0 on the next
        // line. The kind must be set before the switch to simple, which is when it is read.
        window_->tasks.setCell(TaskTable::ColBalanceKind, 1, c.ostType);
        form_->CurrentStoreIndex = 0;
        Child<QCheckBox>(*form_, "ShowZeroCheckBox")->setChecked(true);
        // Every case leaves the window in the simple view, so the extended one is chosen again
        // before the cells are filled.
        Child<QRadioButton>(*form_, "RadioButton2")->setChecked(true);
        StockGridModel& grid = *Child<StockGridModel>(*form_, "DataGridModel");
        // Row 0 holds the captions, so three rows mean two rows of goods. Row 0 is filled with
        // marker text as well, which shows later that the captions were replaced and not copied.
        grid.setRows(3);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < extended.count(); ++column)
                grid.setCell(column, row, QStringLiteral("c%1r%2").arg(column).arg(row));
        // The model's rows leave out the caption row: model row 1 is grid row 2, the number
        // expected after the rebuild.
        Child<QTableView>(*form_, "DataGrid")->setCurrentIndex(grid.index(1, 1));
        window_->messages.clearRecorded();
        // The step under test: the simple view is rebuilt from the cells planted above, with no
        // refresh in between.
        Child<QRadioButton>(*form_, "RadioButton1")->setChecked(true);
        ASSERT_EQ(grid.view(), ViewMode::Simple);
        ASSERT_EQ(grid.columns(), simple.count());
        // The rebuilt grid keeps the row the user was on.
        EXPECT_EQ(StockGridModel::gridRow(Child<QTableView>(*form_, "DataGrid")->currentIndex()), 2);
        ASSERT_EQ(grid.rows(), 3);
        // The captions are the simple view's.
        EXPECT_EQ(grid.cell(simple.gridColumnOf(StockColumnId::Unit), 0), QStringLiteral("Ед.Изм."));
        EXPECT_EQ(grid.cell(simple.gridColumnOf(StockColumnId::Balance), 0), c.caption);
        for (int row = 1; row < 3; ++row) {
            for (const StockColumnId id : {StockColumnId::ItemNumber, StockColumnId::Name, StockColumnId::Unit})
                EXPECT_EQ(grid.cell(simple.gridColumnOf(id), row), extendedCell(id, row));
            EXPECT_EQ(grid.cell(simple.gridColumnOf(StockColumnId::Balance), row),
                      c.balance ? extendedCell(*c.balance, row) : QString());
        }
        EXPECT_TRUE(window_->messages.recordedTexts().isEmpty());
        // Laid out again for the simple view's columns.
        const QTableView& view = *Child<QTableView>(*form_, "DataGrid");
        const std::vector<int> widths = ColumnWidths(form_->Layout, view.width(), ViewMode::Simple);
        for (int column = 0; column < simple.count(); ++column)
            EXPECT_EQ(view.columnWidth(column), widths[std::size_t(column)]) << column;
        // A lower bound for the name column: at least half of its nominal share, so a share of 200
        // pixels demands 100 or more.
        EXPECT_GE(widths[std::size_t(simple.nameColumn())],
                  ShareOf(FreeWidth(form_->Layout, view.width()), simple.at(simple.nameColumn()).gridShare) / 2);
    }
}

TEST_F(MainFormTest, CtrlFInTheGridOpensSearch)
{
    writeConfig(TwoTasks(QStringLiteral("NumberOfStores=2\n")));
    create();
    showAndActivate();
    // A search before, by number with an empty text, leaves the walk past the last row.
    QTimer::singleShot(0, [&] {
        Child<QCheckBox>(window_->windows().searchForm, "SearchInIN")->setChecked(true);
        tallomir::testing::Click(window_->windows().searchForm, "FindNextButton");
        window_->windows().searchForm.reject();
    });
    form_->SearchBtnClick();
    // Without a start row above 0 the later check for 0 would pass even if opening by Ctrl+F reset
    // nothing.
    ASSERT_GT(window_->windows().searchForm.searchStartRow(), 0);
    QWidget* seen = nullptr;
    // Begins at -1 so that a callback that never ran cannot be mistaken for a start row of 0.
    int startRow = -1;
    QTimer::singleShot(0, [&] {
        seen = QApplication::activeModalWidget();
        startRow = window_->windows().searchForm.searchStartRow();
        if (seen)
            static_cast<QDialog*>(seen)->reject();
    });
    // Ctrl with a letter yields a control character, the letter's place in the alphabet: F gives
    // 6, and G in the second part gives 7.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QString(QChar(6)));
    // Delivered synchronously: the call returns only after the search window has been closed by
    // the timer, so the captured values are ready to check.
    QApplication::sendEvent(Child<QTableView>(*form_, "DataGrid"), &press);
    ASSERT_NE(seen, nullptr);
    EXPECT_NE(qobject_cast<TSearchForm*>(seen), nullptr);
    EXPECT_EQ(startRow, 0);

    // Any other key opens nothing.
    seen = nullptr;
    bool modalSeen = false;
    QTimer::singleShot(0, [&] { modalSeen = QApplication::activeModalWidget() != nullptr; });
    QKeyEvent other(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier, QString(QChar(7)));
    QApplication::sendEvent(Child<QTableView>(*form_, "DataGrid"), &other);
    // Runs the queued probe when no window has opened. Had one opened, the probe would already
    // have fired in its event loop and set the flag.
    QApplication::processEvents();
    EXPECT_FALSE(modalSeen);
}

TEST_F(MainFormTest, MinimiseHidesToTrayAndClickRestores)
{
    create();
    // Stands in for the platform's answer, so the result does not depend on the machine having a
    // tray. It is set before minimising, the moment when the answer counts.
    form_->TrayAvailable = [] { return true; };
    showAndActivate();
    form_->showMinimized();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(Child<QSystemTrayIcon>(*form_, "TrayIcon1")->isVisible());

    // Emits what a single click on the icon would send, since there is no real icon to click under
    // the test platform.
    Q_EMIT Child<QSystemTrayIcon>(*form_, "TrayIcon1")->activated(QSystemTrayIcon::Trigger);
    QApplication::processEvents();
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(form_->isMinimized());
    EXPECT_FALSE(Child<QSystemTrayIcon>(*form_, "TrayIcon1")->isVisible());
}

TEST_F(MainFormTest, WithoutTrayMinimiseKeepsTheWindow)
{
    create();
    form_->TrayAvailable = [] { return false; };
    showAndActivate();
    form_->showMinimized();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // A window hidden with no tray icon could not be brought back by the user, so here it must
    // stay an ordinary minimised window.
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(Child<QSystemTrayIcon>(*form_, "TrayIcon1")->isVisible());
}

TEST_F(MainFormTest, SetupRefillsSelectorAndCommands)
{
    create();
    showAndActivate();
    ASSERT_TRUE(commandsDisabled());
    auto* setup = form_->Windows.SetupForm;
    // Runs while the settings window is open. It writes the name straight into the shared task
    // table instead of typing it, then accepts, so what is tested is the main window's refill
    // afterwards.
    QTimer::singleShot(0, [&] {
        window_->tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Новый склад"));
        if (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->accept();
    });
    form_->SetupBtnClick();
    // Read after the window has closed: the form outlives its modal run, so the pointer taken
    // earlier is still valid.
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("Настройка программы"));
    EXPECT_TRUE(commandsEnabled());
    ASSERT_EQ(Child<QComboBox>(*form_, "ComboBox1")->count(), 1);
    EXPECT_EQ(Child<QComboBox>(*form_, "ComboBox1")->itemText(0), QStringLiteral("Новый склад"));
}

TEST_F(MainFormTest, ShellWindowsCarryTheirCaptions)
{
    create();
    EXPECT_EQ(form_->Windows.ExportForm->windowTitle(), QStringLiteral("Выгрузка данных об остатках"));
    EXPECT_EQ(form_->Windows.SearchForm->windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(form_->Windows.ExcelForm->windowTitle(), QStringLiteral("Экспорт данных в Microsoft Excel"));
    EXPECT_EQ(form_->Windows.GroupForm->windowTitle(), QStringLiteral("Просмотр групп и подгрупп"));
    EXPECT_EQ(form_->Windows.HiddenGroupsForm->windowTitle(), QStringLiteral("Выбор скрытых групп"));
    EXPECT_TRUE(form_->Windows.AboutForm->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form_->Windows.ExportForm->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// WCAG's relative luminance of a colour.
double Luminance(QColor colour)
{
    // Undoes the sRGB curve, linear near black and a power above that. A channel of 0.5 becomes
    // about 0.214, so plain averages of channel values would misjudge contrast.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, which keeps the result between 0 for black and 1 for white.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Contrast between the text drawn in `area` and what lies behind it: the background is
// the area's most frequent colour, the text the pixel furthest from it in luminance.
double TextContrast(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops. The area must lie within the image and hold at least one pixel, or there is
    // no most frequent colour to take.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const double back = Luminance(QColor(background));
    // Starting from the background means an area of one colour ends with a ratio of 1, so missing
    // text fails the check instead of passing it.
    double text = back;
    // Smoothed letter edges lie between text and background; taking the furthest colour picks the
    // solid part of the strokes.
    for (const auto& [rgb, count] : counts)
        if (std::abs(Luminance(QColor(rgb)) - back) > std::abs(text - back))
            text = Luminance(QColor(rgb));
    // Larger over smaller, so light text on dark scores like dark on light. Black on white gives
    // 1.05 / 0.05 = 21, the highest possible value.
    return (std::max(back, text) + 0.05) / (std::min(back, text) + 0.05);
}

TEST_F(MainFormTest, AboutBoxTextsStandOutFromTheirBackground)
{
    create();
    TAboutForm& about = *form_->Windows.AboutForm;
    // grab() renders the box without showing it. The rectangles below are in widget coordinates,
    // which match image pixels at a device pixel ratio of 1.
    const QImage image = about.grab().toImage();
    const int w = about.width();
    // Title, the heading below it, the version lines.
    for (const QRect& area : {QRect(132, 22, w - 148, 40), QRect(132, 62, w - 148, 40), QRect(24, 120, w - 48, 60)})
        EXPECT_GE(TextContrast(image, area), 4.5) << area.y();
}

} // namespace
