// Every window of the program, offscreen, as seen by a keyboard and by a screen reader:
// each button and check box has a letter of its own for Alt (a caption's underlined
// letter, or a shortcut where the caption is a picture or "..."), and each control the
// Tab key reaches has a name to read.

#include "app/support/ThreeStores.h"
#include "support/FindChild.h"
#include "support/Mnemonics.h"
#include "support/WidgetLookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QScrollArea>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// A control of the window itself, not a part of a list, selector or scroll bar.
bool OwnControl(const QWidget& window, const QWidget* widget)
{
    if (!widget->isVisibleTo(&window))
        return false;
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QComboBox*>(up))
            return false;
    return true;
}

// Letter -> the controls it presses in `window`: underlined letters of buttons and of
// labels (which hand the focus to their field), and Alt shortcuts.
QMap<QString, QStringList> AltLetters(const QWidget& window)
{
    QMap<QString, QStringList> letters;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!OwnControl(window, button))
            continue;
        const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
        QString letter = MnemonicLetter(button->text());
        if (letter.isEmpty() && !button->shortcut().isEmpty()
            && button->shortcut()[0].keyboardModifiers() == Qt::AltModifier)
            letter = QString(QChar(char16_t(button->shortcut()[0].key()))).toUpper();
        letters[letter].append(name);   // "" collects the buttons without one
    }
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (OwnControl(window, label) && label->buddy())
            letters[MnemonicLetter(label->text())].append(label->text());
    return letters;
}

void ExpectALetterEach(const QWidget& window, const char* what)
{
    const QMap<QString, QStringList> letters = AltLetters(window);
    EXPECT_FALSE(letters.contains(QString())) << what << ": without a letter: "
                                              << letters.value(QString()).join(u", ").toStdString();
    for (auto it = letters.begin(); it != letters.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << what << ": Alt+" << it.key().toStdString() << " presses "
                                        << it.value().join(u", ").toStdString();
}

void ExpectNamesToRead(const QWidget& window, const char* what)
{
    int controls = 0;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!OwnControl(window, widget) || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (qobject_cast<QScrollArea*>(widget) || widget->inherits("QScrollBar"))
            continue;
        ++controls;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(reader, nullptr) << what;
        const QString name = PlainCaption(reader->text(QAccessible::Name)).trimmed();
        EXPECT_FALSE(name.isEmpty()) << what << ": " << widget->metaObject()->className() << " "
                                     << widget->objectName().toStdString() << " has no name to read";
    }
    EXPECT_GT(controls, 0) << what;
}

class WindowsAccess : public ThreeStoreWindow {
protected:
    void check(QWidget& window, const char* what)
    {
        window.show();
        QApplication::processEvents();
        ExpectALetterEach(window, what);
        ExpectNamesToRead(window, what);
        window.hide();
    }
};

TEST_F(WindowsAccess, EveryButtonHasItsLetterAndEveryControlAName)
{
    check(*form_, "main window");
    check(window_->windows().searchForm, "search");
    check(window_->windows().excelForm, "export dialog");
    check(window_->windows().aboutForm, "about box");
    check(window_->windows().groupForm, "group tree");
    check(window_->windows().hiddenGroupsForm, "hidden groups");
    check(window_->windows().setupForm, "settings, the task table");
    // The guide's window with its find field open.
    THelpForm& help = window_->windows().helpForm;
    help.openFind();
    check(help, "help");
    // The task editor, and the letters of the whole window together: the bottom panel's
    // stay there, disabled, while the editor is open.
    TSetupForm& setup = window_->windows().setupForm;
    setup.show();
    Click(setup, "AddButton");
    ASSERT_TRUE(setup.editorOpen());
    ExpectALetterEach(setup, "settings, the editor");
    ExpectNamesToRead(setup, "settings, the editor");
    Click(setup, "CancelButton");
    setup.hide();
}

} // namespace
