// Qt's own dialogs speak Russian whatever the system's language (tests and many servers
// run in the C locale, whose dates read "7 Nov 2023"): the file chooser's buttons,
// captions, dates and sizes, and the question boxes with their safe default buttons.

#include "app/gui/MessageBoxes.h"
#include "common/gui/FileDialogs.h"
#include "common/gui/RussianTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <utime.h>

using namespace tallomir;

namespace {

// Installs the Russian texts on the running application, then opens a real file chooser and real
// question boxes and reads back what they show. The chooser test writes a file of known size and
// time, waits for its row to appear and checks cells, headers and buttons. The box test goes
// through WhileAsked, which looks at a box while it is open and then dismisses it, so each
// question also returns an answer to check.
class RussianQtTexts : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The application object must exist by then,
    // because the pointer is dereferenced here.
    static void SetUpTestSuite() { ASSERT_TRUE(UseRussianTexts(*QCoreApplication::instance())); }
};

bool HasLatinLetters(const QString& text)
{
    // Plain ASCII letters only: Cyrillic, digits and punctuation pass, so "07.11.2023" has none,
    // while "Nov" or "KB" is caught.
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

TEST_F(RussianQtTexts, TheFileChooserShowsRussianTextsDatesAndSizes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("остатки.xlsx"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // At 3000 bytes the size is shown with a unit, and the unit is the text under test.
    out.write(QByteArray(3000, 'x'));
    out.close();
    const QDateTime written(QDate(2023, 11, 7), QTime(18, 30));
    // Access time, then modification time. Both come from a local date and time, so the chooser's
    // conversion back to local time gives 18:30 in whatever zone the test runs.
    const utimbuf times{written.toSecsSinceEpoch(), written.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);

    const std::unique_ptr<QFileDialog> dialog =
        FileDialogs::makeDialog(nullptr, QStringLiteral("Файл книги Excel"), dir.path(), false, QStringLiteral("xlsx"));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    QModelIndex row;
    QElapsedTimer waited;
    waited.start();
    // The chooser's model reads the directory in the background and delivers rows through events,
    // so the loop must process events until the row appears or five seconds have passed.
    while (!row.isValid() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The search starts at the first entry of the shown directory and goes over its siblings.
        // While the directory has no rows yet the start index is invalid, nothing is found and the
        // loop tries again.
        const QModelIndexList found = model->match(view->rootIndex().isValid() ? model->index(0, 0, view->rootIndex())
                                                                               : QModelIndex(),
                                                   Qt::DisplayRole, QStringLiteral("остатки.xlsx"), 1, Qt::MatchExactly);
        if (!found.isEmpty())
            row = found.first();
    }
    ASSERT_TRUE(row.isValid()) << "the file never showed in the chooser";

    EXPECT_EQ(model->index(row.row(), 3, row.parent()).data().toString(), QStringLiteral("07.11.2023 18:30"));
    const QString size = model->index(row.row(), 1, row.parent()).data().toString();
    EXPECT_FALSE(HasLatinLetters(size)) << size.toStdString();
    for (int column = 0; column < 4; ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        EXPECT_FALSE(HasLatinLetters(caption)) << caption.toStdString();
    }
    const auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    for (const QAbstractButton* button : buttons->buttons())
        EXPECT_FALSE(HasLatinLetters(button->text())) << button->text().toStdString();
    // Month and day names of the program's locale, where a format names them.
    EXPECT_EQ(QLocale().toString(written.date(), QStringLiteral("dddd, d MMMM yyyy")),
              QStringLiteral("вторник, 7 ноября 2023"));
}

// The box as it opens: the button Enter presses and the one Escape presses.
struct BoxSeen {
    QString defaultButton;
    QString escapeButton;
    QStringList buttons;
};

// The question call blocks in the box's own event loop, so the inspection is queued first and runs
// from inside that loop. Capturing by reference works because this function returns only after the
// call does.
template <typename Ask>
BoxSeen WhileAsked(Ask ask)
{
    BoxSeen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        if (box->escapeButton())
            seen.escapeButton = box->escapeButton()->text();
        for (const QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        // Closes the box without pressing a button, which lets the blocked question return.
        box->reject();
    });
    ask();
    return seen;
}

TEST_F(RussianQtTexts, QuestionBoxesSpeakRussianAndKeepTheirSafeDefaults)
{
    MessageBoxes boxes;
    // A deletion: Enter says "Нет".
    bool answer = true;
    // The answer starts as true, so the false checked below can only have come from the box.
    BoxSeen seen = WhileAsked([&] { answer = boxes.askYesNo(QStringLiteral("Вы уверены, что хотите удалить задание: Склад?")); });
    EXPECT_FALSE(answer);
    // The ampersand marks the keyboard shortcut and is part of the text that the button returns.
    EXPECT_EQ(seen.defaultButton, QStringLiteral("&Нет"));
    EXPECT_EQ(seen.buttons.size(), 2);
    for (const QString& text : seen.buttons)
        EXPECT_FALSE(HasLatinLetters(text)) << text.toStdString();
    // Unsaved settings: Enter keeps them, Escape keeps the window.
    UserQuestions::Answer three = UserQuestions::Answer::Yes;
    seen = WhileAsked([&] { three = boxes.askYesNoCancel(QStringLiteral("Сохранить изменения?")); });
    EXPECT_EQ(three, UserQuestions::Answer::Cancel);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("&Да"));
    EXPECT_EQ(seen.escapeButton, QStringLiteral("Отмена"));
    EXPECT_EQ(seen.buttons.size(), 3);
    for (const QString& text : seen.buttons)
        EXPECT_FALSE(HasLatinLetters(text)) << text.toStdString();
}

} // namespace
