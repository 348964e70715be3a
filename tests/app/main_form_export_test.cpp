// The export command through the main window, offscreen, on a tiny accounting tree: the
// dialog gets the task's file names, its choice runs the pass in the progress window, a
// workbook left open is handed to the desktop, a failed copy says what the refresh says,
// and a timer tick while the dialog or the export's work is up starts no refresh over it.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"
#include "workbook/WorkbookTestSupport.h"

#include "stocklist/StockCsv.h"

#include "source/SnapshotLock.h"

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
        SaveSampleTask(program_.programDir, program_.accountingDir, dir_ + QStringLiteral("/ost.xls"));
        window_ = std::make_unique<MainWindow>(program_);
        form_ = &window_->form();
        form_->OpenWorkbook = [this](const QString& path) {
            opened_.append(path);
            return true;
        };
        window_->showAndActivate();
        ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());   // the start-up refresh
        window_->messages.clearRecorded();
    }

    // Clicks "Экспорт данных"; `inDialog` runs while the export dialog is up (it is not
    // called when the dialog never shows).
    bool exportWith(const std::function<void(TExcelForm&)>& inDialog)
    {
        TExcelForm& excelForm = window_->windows().excelForm;
        bool shown = false;
        QTimer::singleShot(0, form_, [&] {
            if (QApplication::activeModalWidget() != &excelForm)
                return;
            shown = true;
            inDialog(excelForm);
            if (excelForm.isVisible())
                Child<QPushButton>(excelForm, "BitBtn4")->click();
        });
        Child<QPushButton>(*form_, "ExportBtn")->click();
        EXPECT_FALSE(excelForm.isVisible());
        EXPECT_FALSE(window_->windows().exportForm.isVisible());
        EXPECT_FALSE(window_->session.busy());
        EXPECT_FALSE(window_->session.Database1.connected());
        return shown;
    }

    // What the window says after an export into `file` added the sheet of the balance date.
    QStringList toldWritten(const QString& file) const
    {
        return {QStringLiteral("Остатки выгружены: в книгу Excel «") + file + QStringLiteral("» записан лист «07.11.2023».")};
    }

    TinyProgram program_{SampleTree(), QDate::currentDate(), BalanceWritten};
    const QString dir_ = program_.temp.path();
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
    QStringList opened_;
};

TEST_F(MainFormExportTest, TheShortFormGoesIntoTheTasksFileAsXlsx)
{
    const bool shown = exportWith([&](TExcelForm& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditShortFile")->text(), dir_ + QStringLiteral("/ost.xls"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditFullFile")->text(), dir_ + QStringLiteral("/ost.rar"));
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    });
    ASSERT_TRUE(shown);
    const QString written = dir_ + QStringLiteral("/ost.xlsx");
    EXPECT_EQ(window_->messages.recordedTexts(), toldWritten(written));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_TRUE(opened_.isEmpty());
    // The progress window went with the records.
    const QProgressBar& progress = *Child<QProgressBar>(window_->windows().exportForm, "ProgressBar1");
    EXPECT_GT(progress.maximum(), 5);
    EXPECT_EQ(progress.value(), progress.maximum());
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());

    // The same balance date again: the file has that sheet, is left as it was, and the
    // user is told so.
    const QByteArray before = FileBytes(written);
    window_->messages.clearRecorded();
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        EXPECT_TRUE(Child<QRadioButton>(dialog, "RadioButton1")->isChecked());
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_EQ(FileBytes(written), before);
    EXPECT_EQ(window_->messages.recordedTexts(),
              QStringList{QStringLiteral("ВНИМАНИЕ! Лист «07.11.2023» уже есть в книге Excel «") + written
                          + QStringLiteral("»: остатки на эту дату в нее уже выгружены. Книга оставлена без изменений.")});
}

// A workbook that has the date's sheet behind another (one the user put in front): the
// window says it is there already, not that the export failed, and the file stays.
TEST_F(MainFormExportTest, ADatesSheetBehindAnotherIsToldAsThereAlready)
{
    const QString written = dir_ + QStringLiteral("/ost.xlsx");
    {
        Workbook book = Workbook::createNew();
        book.addFirstSheet(QStringLiteral("07.11.2023")).setCellText(1, 1, QStringLiteral("прежний"));
        book.addFirstSheet(QStringLiteral("Заметки")).setCellText(1, 1, QStringLiteral("x"));
        book.saveAs(written);
    }
    const QByteArray before = FileBytes(written);
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_EQ(FileBytes(written), before);
    EXPECT_EQ(window_->messages.recordedTexts(),
              QStringList{QStringLiteral("ВНИМАНИЕ! Лист «07.11.2023» уже есть в книге Excel «") + written
                          + QStringLiteral("»: остатки на эту дату в нее уже выгружены. Книга оставлена без изменений.")});
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

TEST_F(MainFormExportTest, TheFirstChoiceHandsANewWorkbookToTheDesktop)
{
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) { Child<QPushButton>(dialog, "BitBtn3")->click(); }));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QDir(program_.programDir + QStringLiteral("Temp1")).filePath(QStringLiteral("Основной склад 07.11.2023.xlsx")));
    EXPECT_EQ(ReadWithOpenpyxl(opened_[0])[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/ost.xlsx")));
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty()) << window_->messages.recordedTexts().join(u'\n').toStdString();
}

TEST_F(MainFormExportTest, AFailedCopySaysWhatTheRefreshSaysAndShowsTheGridAgain)
{
    const QString missing = dir_ + QStringLiteral("/нет таблиц/");
    ASSERT_TRUE(QDir().mkpath(missing));
    window_->tasks.setCell(TaskTable::ColPath, 1, missing);
    // The copy comes with the dialog's choice, under the snapshot directory's lock.
    EXPECT_TRUE(exportWith([](TExcelForm& dialog) {
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/ost.xlsx")));
    // After the snapshot's own warning about the month, once.
    const QString expected = QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                             + QStringLiteral("\"! Обновление данных не произведено!");
    EXPECT_EQ(window_->messages.recordedTexts().count(expected), 1) << window_->messages.recordedTexts().join(u'\n').toStdString();
    EXPECT_EQ(window_->messages.recordedTexts().last(), expected);
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

TEST_F(MainFormExportTest, ATimerTickWhileTheDialogIsUpRefreshesNothing)
{
    const QString written = dir_ + QStringLiteral("/ost.xlsx");
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        EXPECT_TRUE(window_->session.busy());
        form_->Timer1Timer();
        EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->isHidden());   // no refresh showed it
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    EXPECT_EQ(window_->messages.recordedTexts(), toldWritten(written));
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
}

// Another process has the store's snapshot directory when "Экспорт" is pressed: the
// export waits for it in the progress window, which goes on with its events; a timer tick
// meanwhile does nothing; once the directory is free the export is written.
TEST_F(MainFormExportTest, TheExportWaitsForAnotherProcessInTheProgressWindowAndATickDoesNothing)
{
    const QString written = dir_ + QStringLiteral("/ost.xlsx");
    const QString snapshot = program_.programDir + QStringLiteral("Temp1/");
    bool waitedInWindow = false, tickStartedNothing = false;
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        std::optional<SnapshotLock> held = SnapshotLock::Acquire(snapshot, std::chrono::seconds(5));
        QTimer::singleShot(200, form_, [&] {
            waitedInWindow = window_->windows().exportForm.isVisible() && !QFile::exists(written);
            form_->Timer1Timer();
            tickStartedNothing = Child<QTableView>(*form_, "DataGrid")->isHidden() && window_->messages.recordedTexts().isEmpty();
            held.reset();
        });
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
        EXPECT_FALSE(held.has_value());
    }));
    EXPECT_TRUE(waitedInWindow);
    EXPECT_TRUE(tickStartedNothing);
    EXPECT_EQ(window_->messages.recordedTexts(), toldWritten(written));
    EXPECT_EQ(ReadWithOpenpyxl(written)[u"sheets"].toArray(), QJsonArray{QStringLiteral("07.11.2023")});
    EXPECT_TRUE(SnapshotLock::TryAcquire(snapshot).has_value());
}

TEST_F(MainFormExportTest, CancelExportsNothing)
{
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        Child<QRadioButton>(dialog, "RadioButton1")->click();
        Child<QPushButton>(dialog, "BitBtn4")->click();
    }));
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/ost.xlsx")));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
}

} // namespace

// The dialog's CSV and PDF choices write the list as the window shows it: its view and
// check boxes, its rows.
TEST_F(MainFormExportTest, TheListAsShownGoesIntoCsvAndPdfFiles)
{
    Child<QRadioButton>(*form_, "RadioButton2")->click();   // the extended view
    ASSERT_TRUE(WaitFor([&] { return window_->gridRows().view() == ViewMode::Extended; }));
    window_->messages.clearRecorded();
    const std::vector<StockGridModel::Row> shown = window_->gridRows().allRows();

    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditCsvFile")->text(), dir_ + QStringLiteral("/ost.csv"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EditPdfFile")->text(), dir_ + QStringLiteral("/ost.pdf"));
        Child<QRadioButton>(dialog, "CsvRadioButton")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    const QString csv = dir_ + QStringLiteral("/ost.csv");
    EXPECT_EQ(FileBytes(csv), StockCsv(shown, ViewMode::Extended));
    EXPECT_EQ(window_->messages.recordedTexts(),
              QStringList{QStringLiteral("Остатки выгружены: список на 07.11.2023 записан в файл «") + csv
                          + QStringLiteral("».")});
    EXPECT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    EXPECT_TRUE(Child<QPushButton>(*form_, "PrintBtn")->isEnabled());

    window_->messages.clearRecorded();
    ASSERT_TRUE(exportWith([&](TExcelForm& dialog) {
        EXPECT_TRUE(Child<QRadioButton>(dialog, "CsvRadioButton")->isChecked());   // kept from the last time
        Child<QRadioButton>(dialog, "PdfRadioButton")->click();
        Child<QPushButton>(dialog, "BitBtn3")->click();
    }));
    const QString pdf = dir_ + QStringLiteral("/ost.pdf");
    EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-"));
    EXPECT_EQ(window_->messages.recordedTexts(),
              QStringList{QStringLiteral("Остатки выгружены: список на 07.11.2023 записан в файл «") + pdf
                          + QStringLiteral("».")});
}
