// The user's guide behind F1, under Xvfb (the keys and the focus matter): F1 in the main
// window and "Справка" open the guide with its pictures, Ctrl+F finds a word (Enter the
// next match, Shift+Enter the one before), Escape closes the find field, then the window;
// every link of the contents leads to a heading.

#include "app/support/ThreeStores.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"
#include "support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QAbstractTextDocumentLayout>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The guide as the build tree holds it beside the program, pictures and all.
const QString GuideFile = QStringLiteral(TALLOMIR_BIN_DIR "/guide/user-guide.md");

void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

QString FocusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("nothing");
}

class HelpForm : public ThreeStoreWindow {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        ThreeStoreWindow::SetUp();
        if (HasFatalFailure())
            return;
        help().setGuideFile(GuideFile);
        window_->showAndActivate(QSize(900, 600));
        ASSERT_TRUE(activateMain());
    }

    // Without a window manager nobody else activates a window: asked, it takes the focus.
    bool activateMain()
    {
        form_->activateWindow();
        return WaitFor([this] {
            const QWidget* focus = QApplication::focusWidget();
            return focus && focus->window() == form_;
        });
    }

    THelpForm& help() { return window_->windows().helpForm; }
    QTextBrowser& text() { return *Child<QTextBrowser>(help(), "GuideText"); }
    QLineEdit& findEdit() { return *Child<QLineEdit>(help(), "FindEdit"); }

    bool helpHasFocus()
    {
        return WaitFor([this] {
            const QWidget* focus = QApplication::focusWidget();
            return help().isVisible() && focus && focus->window() == &help();
        });
    }

    // Finds `word` from the top: the match's position, -1 when none was selected.
    int selectionOf(const QString& word)
    {
        const QTextCursor cursor = text().textCursor();
        return cursor.selectedText().compare(word, Qt::CaseInsensitive) == 0 ? cursor.selectionStart() : -1;
    }
};

TEST_F(HelpForm, F1OpensTheGuideWithItsPicturesAndCtrlFFindsAWord)
{
    Press(Qt::Key_F1);
    ASSERT_TRUE(helpHasFocus());
    EXPECT_EQ(FocusName(), QStringLiteral("GuideText"));
    const QString shown = text().toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Просмотр остатков: руководство пользователя"))) << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Сообщения программы")));

    // Every picture is read from the guide's folder and drawn as wide as the text has room.
    int pictures = 0;
    QTextDocument& document = *text().document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            ++pictures;
            EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl(image.name())).isNull()) << image.name().toStdString();
            // Every picture is wider than 500 pixels, the window's text too.
            EXPECT_GT(image.width(), 500) << image.name().toStdString();
            EXPECT_LE(image.width(), text().viewport()->width()) << image.name().toStdString();
        }
    EXPECT_GE(pictures, 13);
    EXPECT_EQ(text().horizontalScrollBar()->maximum(), 0) << "the guide is wider than its window";

    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(FocusName(), QStringLiteral("FindEdit"));
    const QString word = QStringLiteral("нулевые");
    Type(&findEdit(), word);
    Press(Qt::Key_Return);
    const int first = selectionOf(word);
    EXPECT_GE(first, 0) << text().textCursor().selectedText().toStdString();
    Press(Qt::Key_Return);
    const int second = selectionOf(word);
    EXPECT_GT(second, first);
    Press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selectionOf(word), first);
    EXPECT_EQ(FocusName(), QStringLiteral("FindEdit"));   // Enter stays in the field
    EXPECT_TRUE(Child<QLabel>(help(), "FindStatus")->text().isEmpty());

    // A word the guide does not hold keeps the match and says so.
    findEdit().selectAll();
    Type(&findEdit(), QStringLiteral("щщщщъ"));
    Press(Qt::Key_Return);
    EXPECT_EQ(Child<QLabel>(help(), "FindStatus")->text(), QStringLiteral("Не найдено"));
    EXPECT_EQ(selectionOf(word), first);

    // Escape: first the field, then the window.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Child<QWidget>(help(), "FindBar")->isVisible());
    EXPECT_TRUE(help().isVisible());
    EXPECT_EQ(FocusName(), QStringLiteral("GuideText"));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(help().isVisible());
}

TEST_F(HelpForm, TheHelpButtonOpensTheGuideAndAMissingGuideIsSaid)
{
    Click(*form_, "HelpBtn");
    ASSERT_TRUE(helpHasFocus());
    EXPECT_TRUE(text().toPlainText().contains(QStringLiteral("Первый запуск")));
    help().close();
    ASSERT_TRUE(activateMain());

    help().setGuideFile(program_.programDir + QStringLiteral("guide/user-guide.md"));
    Press(Qt::Key_F1);
    ASSERT_TRUE(helpHasFocus());
    EXPECT_TRUE(text().toPlainText().startsWith(QStringLiteral("Руководство пользователя не найдено: нет файла ")))
        << text().toPlainText().toStdString();
}

TEST_F(HelpForm, EveryLinkOfTheGuideLeadsToAHeadingOfIt)
{
    help().showGuide();
    ASSERT_TRUE(helpHasFocus());
    QTextDocument& document = *text().document();
    QStringList anchors, links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            anchors += format.anchorNames();
            if (format.anchorHref().startsWith(u'#'))
                links += format.anchorHref().mid(1);
        }
    EXPECT_GE(links.size(), 6);
    for (const QString& link : links)
        EXPECT_TRUE(anchors.contains(link)) << link.toStdString();

    // A click on a link of the contents shows its heading at the top of the text.
    const QString messages = QStringLiteral("сообщения-программы");
    ASSERT_TRUE(links.contains(messages));
    Q_EMIT text().anchorClicked(QUrl(u'#' + messages));
    QApplication::processEvents();
    QTextBlock heading = document.begin();
    while (heading.isValid()
           && (heading.blockFormat().headingLevel() == 0 || heading.text() != QStringLiteral("Сообщения программы")))
        heading = heading.next();
    ASSERT_TRUE(heading.isValid());
    // Every line of text is laid out where it is drawn, however the pictures changed.
    const auto expectLaidOut = [&](const char* when) {
        int blank = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (!block.text().trimmed().isEmpty() && document.documentLayout()->blockBoundingRect(block).height() <= 0)
                ++blank;
        EXPECT_EQ(blank, 0) << when;
    };
    const auto expectAtTop = [&](const char* when) {
        const QRect shown = text().cursorRect(QTextCursor(heading));
        EXPECT_GE(shown.top(), 0) << when;
        EXPECT_LT(shown.top(), text().viewport()->height() / 4) << when;
    };
    expectAtTop("after the click");
    expectLaidOut("after the click");

    // A narrower window makes the pictures above smaller; the heading stays in view.
    help().resize(help().width() - 250, help().height());
    WaitFor([] { return false; });   // two seconds for the window system and the deferred fit
    expectAtTop("after the window was narrowed");
    expectLaidOut("after the window was narrowed");
}

} // namespace
