// Every window on a small screen, under Xvfb at twice the scale (a 1280 × 1024 screen is
// then 640 × 512 to the program): none is larger than the screen's available area, and
// what does not fit scrolls instead of being cut off.

#include "app/support/ThreeStores.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"
#include "support/WidgetLookup.h"

#include "common/gui/CentreOnScreen.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Adds the screen's available area to the three-store window and two checks against it: a window
// lies wholly inside that area, and a control can be scrolled fully into view.
class SmallScreen : public ThreeStoreWindow {
protected:
    void SetUp() override
    {
        // The sizes mean something only on a real X screen, so another platform stops the test
        // here.
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        ThreeStoreWindow::SetUp();
        // A fatal failure in the base `SetUp` returns only from that function, so it has to be
        // asked for here.
        if (HasFatalFailure())
            return;
        available_ = QGuiApplication::primaryScreen()->availableGeometry();
        // A 1024-pixel screen at twice the scale is 512 high and passes; without the scale it
        // would be 1024, and everything would fit too easily.
        ASSERT_LE(available_.height(), 600) << "the test runs at twice the scale (QT_SCALE_FACTOR=2)";
    }

    void expectOnScreen(const QWidget& window, const char* what)
    {
        // Containment tests position as well as size: a small window placed partly off the screen
        // fails too.
        EXPECT_TRUE(available_.contains(window.geometry())) << what << ": " << window.width() << "×"
                                                            << window.height() << " at " << window.x() << ","
                                                            << window.y();
    }

    // `control` can be seen, scrolling `area` to it where it must.
    static bool Reachable(QScrollArea& area, QWidget& control)
    {
        area.ensureWidgetVisible(&control);
        QApplication::processEvents();
        // The control's rectangle is taken in viewport coordinates after scrolling and must lie
        // wholly inside, so a button cut at the edge does not count as reachable.
        const QRect shown(control.mapTo(area.viewport(), QPoint()), control.size());
        return area.viewport()->rect().contains(shown);
    }

    QRect available_;
};

TEST_F(SmallScreen, NoWindowIsLargerThanTheScreenAndWhatDoesNotFitScrolls)
{
    form_->resize(form_->firstSize(available_.size()));
    CentreOnScreen(*form_);
    form_->show();
    form_->activateWindow();   // no window manager does it here
    // Activation starts the first refresh; measuring waits until its rows are in the grid, so the
    // window is checked with its contents.
    ASSERT_TRUE(WaitFor([this] { return window_->gridHolds(QStringLiteral("Белила")); }));
    expectOnScreen(*form_, "main window");
    auto* commands = Child<QScrollArea>(*form_, "SidePanelArea");
    EXPECT_TRUE(Reachable(*commands, *Child<QPushButton>(*form_, "BitBtn1")));
    EXPECT_TRUE(Reachable(*commands, *Child<QPushButton>(*form_, "RefreshBtn")));

    for (QWidget* dialog : std::initializer_list<QWidget*>{&window_->windows().searchForm, &window_->windows().excelForm,
                                                           &window_->windows().aboutForm, &window_->windows().groupForm,
                                                           &window_->windows().hiddenGroupsForm, &window_->windows().exportForm}) {
        dialog->show();
        QApplication::processEvents();
        expectOnScreen(*dialog, dialog->objectName().toUtf8().constData());
        dialog->hide();
    }

    TSetupForm& setup = window_->windows().setupForm;
    setup.show();
    QApplication::processEvents();
    expectOnScreen(setup, "settings");
    // The editor's controls are checked only once a new task has opened it.
    Click(setup, "AddButton");
    auto* editor = Child<QScrollArea>(setup, "MiddleArea");
    // Controls from different parts of the editor are tried, each scrolled to in turn.
    for (const char* control : {"OKButton", "CancelButton", "HiddenGroups", "EditName", "ExcelFileButton"})
        EXPECT_TRUE(Reachable(*editor, *Child<QWidget>(setup, control))) << control;
    EXPECT_TRUE(Child<QPushButton>(setup, "CloseButton")->isVisible());
    Click(setup, "CancelButton");
    setup.hide();
}

} // namespace
