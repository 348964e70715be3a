// Where the keyboard focus goes in the main window. Run under Xvfb with the xcb
// platform: the offscreen platform never moves the focus, so these tests would pass or
// fail there for the wrong reason.

#include "support/FindChild.h"
#include "support/Keyboard.h"

#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "common/EventLog.h"
#include "config/TaskTable.h"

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
using tallomir::testing::Child;
using tallomir::testing::Type;
using tallomir::testing::WaitFor;

namespace {


class MainFormFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
        ASSERT_TRUE(dir_.isValid());
        const QString programDir = dir_.path() + QStringLiteral("/");
        QFile file(programDir + QStringLiteral("tallomir.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder encoder("windows-1251");
        file.write(encoder.encode(QStringLiteral(
            "[Settings]\r\nNumberOfStores=2\r\n"
            "[Store1]\r\nName=Центральный склад\r\nPath=/data/fin1/\r\nInterval=60\r\nStore=1\r\n"
            "[Store2]\r\nName=Склад № 2\r\nPath=/data/fin2/\r\nInterval=30\r\nStore=2\r\n")));
        file.close();
        messages_.setRecording(true);
        log_ = std::make_unique<EventLog>(programDir + QStringLiteral("tallomir.log"));
        form_ = std::make_unique<TMainForm>(programDir, tasks_, *log_, messages_);
        Child<QTimer>(*form_, "Timer1")->stop();
        form_->FillLayoutTables();
        form_->resize(760, 540);
        form_->show();
        // Without a window manager nobody else activates the window.
        form_->activateWindow();
        ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }));
        combo_ = Child<QComboBox>(*form_, "ComboBox1");
        grid_ = Child<QTableView>(*form_, "DataGrid");
        ASSERT_TRUE(grid_->isVisible());
        combo_->lineEdit()->setFocus();
        ASSERT_TRUE(WaitFor([this] { return combo_->lineEdit()->hasFocus(); }));
    }

    QTemporaryDir dir_;
    TaskTable tasks_;
    MessageBoxes messages_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<TMainForm> form_;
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
