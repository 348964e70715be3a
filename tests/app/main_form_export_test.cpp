// The export command through the main window, offscreen, on a tiny accounting tree: the
// dialog gets the task's file names, its choice runs the pass in the progress window, a
// workbook left open is handed to the desktop, a failed copy says what the refresh says,
// and a timer tick while the dialog or the export's work is up starts no refresh over it.

#include "support/FindChild.h"
#include "support/GridLines.h"
#include "source/support/TinyTree.h"
#include "workbook/WorkbookTestSupport.h"

#include "common/EventLog.h"
#include "common/gui/FileDialogs.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "dialogs/gui/TExcelForm.h"
#include "source/SnapshotLock.h"
#include "stocklist/ExportSession.h"
#include "stocklist/gui/TExportForm.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

const QDateTime BalanceWritten(QDate(2023, 11, 7), QTime(18, 30));

class MainFormExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.path() + QStringLiteral("/program/");
        accountingDir_ = dir_.path() + QStringLiteral("/finecko/");
        QDir().mkpath(programDir_);
        WriteTemplates(programDir_);
        ASSERT_TRUE(WriteTinyTreeWrittenAt(accountingDir_, SampleTree(), QDate::currentDate(), BalanceWritten));
        TaskTable tasks;
        tasks.setRows(2);
        tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Основной склад"));
        tasks.setCell(TaskTable::ColPath, 1, accountingDir_);
        tasks.setCell(TaskTable::ColExcelFileName, 1, dir_.path() + QStringLiteral("/ost.xls"));
        tasks.setCell(TaskTable::ColInterval, 1, QStringLiteral("5"));
        tasks.setCell(TaskTable::ColStore, 1, QStringLiteral("1"));
        tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Прейскурантская"));
        tasks.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("Текущее"));
        SaveConfiguration(programDir_, tasks, ViewSettings{});
        messages_.setRecording(true);
        log_ = std::make_unique<EventLog>(programDir_ + QStringLiteral("tallomir.log"));

        form_ = std::make_unique<TMainForm>(programDir_, tasks_, *log_, messages_);
        form_->OpenWorkbook = [this](const QString& path) {
            opened_.append(path);
            return true;
        };
        exportForm_ = std::make_unique<TExportForm>(form_.get());
        fileDialogs_.setRecording(true);
        excelForm_ = std::make_unique<TExcelForm>(
            ExcelFormContext{form_->Places.documentsDir, form_->Places.defaultExportFile(), fileDialogs_}, form_.get());
        MainFormWindows windows;
        windows.ExportForm = exportForm_.get();
        windows.ExcelForm = excelForm_.get();
        windows.Session = &session_;
        form_->attachWindows(windows);
        form_->FillLayoutTables();
        form_->resize(760, 540);
        form_->show();
        QApplication::setActiveWindow(form_.get());
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());   // the start-up refresh
        messages_.clearRecorded();
    }

    void TearDown() override
    {
        excelForm_.reset();
        exportForm_.reset();
        form_.reset();
    }

    // Clicks "Экспорт данных"; `inDialog` runs while the export dialog is up (it is not
    // called when the dialog never shows).
    bool exportWith(const std::function<void(TExcelForm&)>& inDialog)
    {
        bool shown = false;
        QTimer::singleShot(0, form_.get(), [&] {
            if (QApplication::activeModalWidget() != excelForm_.get())
                return;
            shown = true;
            inDialog(*excelForm_);
            if (excelForm_->isVisible())
                Child<QPushButton>(*excelForm_, "BitBtn4")->click();
        });
        Child<QPushButton>(*form_, "ExportBtn")->click();
        EXPECT_FALSE(excelForm_->isVisible());
        EXPECT_FALSE(exportForm_->isVisible());
        EXPECT_FALSE(session_.busy());
        EXPECT_FALSE(session_.Database1.connected());
        return shown;
    }

    QTemporaryDir dir_;
    QString programDir_, accountingDir_;
    TaskTable tasks_;
    MessageBoxes messages_;
    std::unique_ptr<EventLog> log_;
    ExportSession session_;
    QStringList opened_;
    FileDialogs fileDialogs_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TExportForm> exportForm_;
    std::unique_ptr<TExcelForm> excelForm_;
};

TEST_F(MainFormExportTest, TheShortFormGoesIntoTheTasksFileAsXlsx)
{
    const bool shown = exportWith([&](TExcelForm& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditShortFile")->text(), dir_.path() + QStringLiteral("/ost.xls"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditFullFile")->text(), dir_.path() + QStringLiteral("/ost.rar"));
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(messages_.recordedTexts().isEmpty()) << messages_.recordedTexts().join(u'\n').toStdString();
    const QString written = dir_.path() + QStringLiteral("/ost.xlsx");
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_TRUE(opened_.isEmpty());
    // The progress window went with the records.
    const QProgressBar& progress = *Child<QProgressBar>(*exportForm_, "ProgressBar1");
    EXPECT_GT(progress.maximum(), 5);
    EXPECT_EQ(progress.value(), progress.maximum());
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

TEST_F(MainFormExportTest, TheFirstChoiceHandsANewWorkbookToTheDesktop)
{
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) { Child<QPushButton>(dialog, "BitBtn3")->click(); }));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QDir(programDir_ + QStringLiteral("Temp1")).filePath(QStringLiteral("Основной склад 07.11.2023.xlsx")));
    EXPECT_EQ(ReadWithOpenpyxl(opened_[0])[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/ost.xlsx")));
    EXPECT_TRUE(messages_.recordedTexts().isEmpty()) << messages_.recordedTexts().join(u'\n').toStdString();
}

TEST_F(MainFormExportTest, AFailedCopySaysWhatTheRefreshSaysAndShowsTheGridAgain)
{
    const QString missing = dir_.path() + QStringLiteral("/нет такого/");
    tasks_.setCell(TaskTable::ColPath, 1, missing);
    // The copy comes with the dialog's choice, under the snapshot directory's lock.
    EXPECT_TRUE(exportWith([](TExcelForm& dialog) {
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/ost.xlsx")));
    // After the snapshot's own warning about the month, once.
    const QString expected = QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                             + QStringLiteral("\"! Обновление данных не произведено!");
    EXPECT_EQ(messages_.recordedTexts().count(expected), 1) << messages_.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(messages_.recordedTexts().last(), expected);
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

TEST_F(MainFormExportTest, ATimerTickWhileTheDialogIsUpRefreshesNothing)
{
    const QString written = dir_.path() + QStringLiteral("/ost.xlsx");
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        EXPECT_TRUE(session_.busy());
        form_->Timer1Timer();
        EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());   // no refresh showed it
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_TRUE(messages_.recordedTexts().isEmpty()) << messages_.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
}

// Another process has the store's snapshot directory when "Экспорт" is pressed: the
// export waits for it in the progress window, which goes on with its events; a timer tick
// meanwhile does nothing; once the directory is free the export is written.
TEST_F(MainFormExportTest, TheExportWaitsForAnotherProcessInTheProgressWindowAndATickDoesNothing)
{
    const QString written = dir_.path() + QStringLiteral("/ost.xlsx");
    const QString snapshot = programDir_ + QStringLiteral("Temp1/");
    bool waitedInWindow = false, tickStartedNothing = false;
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        std::optional<SnapshotLock> held = SnapshotLock::Acquire(snapshot, std::chrono::seconds(5));
        QTimer::singleShot(200, form_.get(), [&] {
            waitedInWindow = exportForm_->isVisible() && !QFile::exists(written);
            form_->Timer1Timer();
            tickStartedNothing = Child<QTableView>(*form_, "DataGrid")->isHidden() && messages_.recordedTexts().isEmpty();
            held.reset();
        });
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
        EXPECT_FALSE(held.has_value());
    }));
    EXPECT_TRUE(waitedInWindow);
    EXPECT_TRUE(tickStartedNothing);
    EXPECT_TRUE(messages_.recordedTexts().isEmpty()) << messages_.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value());
}

TEST_F(MainFormExportTest, CancelExportsNothing)
{
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn4")->click();
    }));
    EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/ost.xlsx")));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

} // namespace
