// The progress window of the stock list pass.

#include "common/Error.h"
#include "stocklist/gui/TExportForm.h"

#include "support/FindChild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tallomir;
using tallomir::testing::Child;

// Runs passes through TExportForm::runPass and checks what the window does before, during and
// after them. The work is a callback that receives a PassProgress to report steps. It runs inside
// runPass, so a test can read the window's visibility, position and bar from within the callback
// and compare them with what is left after the return. Outcomes come back in two ways: the bool
// result and the error text passed by pointer, which some tests leave null.
TEST(ExportFormTest, GeometryAndCaption)
{
    TExportForm form;
    EXPECT_EQ(form.size(), QSize(438, 91));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выгрузка данных об остатках"));
    EXPECT_EQ(Child<QProgressBar>(form, "ProgressBar1")->geometry(), QRect(9, 41, 417, 16));
}

TEST(ExportFormTest, ShownInTheMiddleOfTheScreenWhereverTheMainWindowIs)
{
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 300, 200);
    mainWindow.show();
    TExportForm form(&mainWindow);
    QPoint centre;
    QString error;
    // The centre is read inside the callback, while the window is shown. The main window's own
    // centre is (149, 99), so centring on the parent would miss the screen's middle on an ordinary
    // screen.
    ASSERT_TRUE(form.runPass([&](const PassProgress&) { centre = form.geometry().center(); }, &error));
    const QPoint screenCentre = mainWindow.screen()->availableGeometry().center();
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

TEST(ExportFormTest, PassRunsWhileTheWindowIsShownAndItClosesAfter)
{
    TExportForm form;
    bool shownDuringPass = false;
    bool runningDuringPass = false;
    int lastValue = -1;
    // A marker text: a successful pass must leave the caller's string as it was, not clear it.
    QString error = QStringLiteral("untouched");
    const bool ok = form.runPass(
        [&](const PassProgress& progress) {
            shownDuringPass = form.isVisible() && QApplication::activeModalWidget() == &form;
            runningDuringPass = form.isPassRunning();
            // 5001 reports, 0 to 5000 inclusive. The bar is read straight after the last one, so
            // the final step has to be on the bar before the pass returns.
            for (int i = 0; i <= 5000; ++i)
                progress(i, 5000);
            lastValue = Child<QProgressBar>(form, "ProgressBar1")->value();
        },
        &error);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shownDuringPass);
    EXPECT_TRUE(runningDuringPass);
    EXPECT_EQ(lastValue, 5000);
    EXPECT_EQ(Child<QProgressBar>(form, "ProgressBar1")->maximum(), 5000);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isPassRunning());
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

TEST(ExportFormTest, EventsRunDuringALongPass)
{
    TExportForm form;
    bool timerRan = false;
    form.runPass([&](const PassProgress& progress) {
        // A zero timer fires only when events are processed, so the flag turns true during the
        // loop only if reporting progress lets events through.
        QTimer::singleShot(0, &form, [&] { timerRan = true; });
        QElapsedTimer busy;
        busy.start();
        // The five-second bound turns a window that never handles events into a failed
        // expectation, not a hang.
        for (int i = 0; !timerRan && busy.elapsed() < 5000; ++i)
            progress(i % 100, 100);
    }, nullptr);
    EXPECT_TRUE(timerRan);
}

TEST(ExportFormTest, FailedPassClosesTheWindowAndReportsTheText)
{
    TExportForm form;
    const struct {
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {[] { throw Error(QStringLiteral("ОШИБКА! Запрос не выполнен.")); }, QStringLiteral("ОШИБКА! Запрос не выполнен.")},
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
    };
    // Both cases use one form, so a failed pass must also leave it ready for the next.
    for (const auto& c : cases) {
        QString error;
        const bool ok = form.runPass([&](const PassProgress& progress) {
            progress(1, 10);
            c.fail();
        }, &error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.text);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.isPassRunning());
    }
}

TEST(ExportFormTest, TheUserCannotCloseItDuringThePass)
{
    TExportForm form;
    bool stillOpen = false;
    const bool ok = form.runPass([&](const PassProgress&) {
        // Both ways of dismissing a dialog are tried, reject() as Esc does and close() as the
        // title bar does.
        form.reject();
        form.close();
        stillOpen = form.isVisible();
    }, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(form.isVisible());
}

TEST(ExportFormTest, NoSecondPassInsideARunningOne)
{
    TExportForm form;
    bool innerOk = true;
    QString innerError;
    form.runPass([&](const PassProgress&) {
        // The inner call must be refused with false and some text; innerOk starts true so that the
        // refusal is visible.
        innerOk = form.runPass([](const PassProgress&) {}, &innerError);
    }, nullptr);
    EXPECT_FALSE(innerOk);
    EXPECT_FALSE(innerError.isEmpty());
}
