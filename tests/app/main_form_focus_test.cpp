// Where the keyboard focus goes in the main window. Run under Xvfb with the xcb
// platform: the offscreen platform never moves the focus, so these tests would pass or
// fail there for the wrong reason.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

class MainFormFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        WriteConfigText(program_.programDir,
                        QStringLiteral("[Settings]\nNumberOfStores=2\n"
                                       "[Store1]\nName=Центральный склад\nPath=/data/fin1/\nInterval=60\nStore=1\n"
                                       "[Store2]\nName=Склад № 2\nPath=/data/fin2/\nInterval=30\nStore=2\n"));
        window_ = std::make_unique<MainWindow>(program_, MainWindow::Options{.refreshes = false, .timer = false});
        form_ = &window_->form();
        window_->show();
        // Without a window manager nobody else activates the window.
        form_->activateWindow();
        ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }));
        combo_ = Child<QComboBox>(*form_, "ComboBox1");
        grid_ = Child<QTableView>(*form_, "DataGrid");
        ASSERT_TRUE(grid_->isVisible());
        combo_->lineEdit()->setFocus();
        ASSERT_TRUE(WaitFor([this] { return combo_->lineEdit()->hasFocus(); }));
    }

    TinyProgram program_;
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
    QComboBox* combo_ = nullptr;
    QTableView* grid_ = nullptr;
};

TEST_F(MainFormFocusTest, ChoosingAStoreFromTheListFocusesTheGrid)
{
    combo_->showPopup();
    QAbstractItemView* list = combo_->view();
    ASSERT_TRUE(WaitFor([list] { return list->isVisible(); }));
    list->setCurrentIndex(list->model()->index(1, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(WaitFor([this] { return grid_->hasFocus(); }))
        << "focus is on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    EXPECT_EQ(form_->CurrentStoreIndex, 1);
    EXPECT_EQ(combo_->currentText(), QStringLiteral("Склад № 2"));
}

TEST_F(MainFormFocusTest, TypingAPrefixKeepsTheFocusAndSelectsTheCompletedStore)
{
    combo_->lineEdit()->clear();
    Type(combo_->lineEdit(), QStringLiteral("Ск"));
    // The inline completion shows the whole name; the store is the one shown.
    EXPECT_EQ(combo_->currentText(), QStringLiteral("Склад № 2"));
    EXPECT_EQ(form_->CurrentStoreIndex, 1);
    EXPECT_TRUE(combo_->lineEdit()->hasFocus());
    EXPECT_FALSE(grid_->hasFocus());

    // A text that names no store selects none.
    combo_->lineEdit()->clear();
    Type(combo_->lineEdit(), QStringLiteral("Я"));
    EXPECT_EQ(form_->CurrentStoreIndex, -1);
    EXPECT_TRUE(combo_->lineEdit()->hasFocus());
}

} // namespace
