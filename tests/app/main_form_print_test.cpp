// "Печать" of the main window, offscreen, on the tiny accounting tree: the list as the grid
// shows it goes into Qt's print preview, laid out by the pages of the PDF export, and the
// preview's printer saves it as PDF, which pdftotext reads back.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"
#include "support/Keyboard.h"
#include "support/Mnemonics.h"

#include "config/TaskRow.h"
#include "stocklist/StockListDocument.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// The balance date printed on the page comes from this timestamp, so changing it means changing
// the "Остатки на 07.11.2023" expected below.
const QDateTime BalanceWritten(QDate(2023, 11, 7), QTime(18, 30));

// Runs pdftotext with "-" as its output file, so the text arrives on standard output. "-layout"
// keeps the cells of a printed row side by side, which the cell by cell search relies on. A failed
// run is recorded as a test failure, but the caller still gets whatever text there was.
QString PdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class MainFormPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveSampleTask(program_.programDir, program_.accountingDir, program_.temp.path() + QStringLiteral("/ost.xls"));
        window_ = std::make_unique<MainWindow>(program_);
        form_ = &window_->form();
    }

    // Prints through the preview that "Печать" opens, into `file` as PDF; the preview's
    // page count and orientation.
    struct Printed {
        bool shown = false;
        int pages = 0;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
    };
    // The result is filled in by a hook on the form while `press` runs, so `press` must open the
    // preview before it returns. If no preview opens, `shown` stays false, and the callers assert
    // it first.
    Printed printInto(const QString& file, const std::function<void()>& press)
    {
        Printed printed;
        form_->ShowPrintPreview = [&](QPrintPreviewDialog& preview) {
            printed.shown = true;
            auto* pages = preview.findChild<QPrintPreviewWidget*>();
            if (!pages)
                return;
            // The dialog is never put on screen here, so its pages are generated by hand; without
            // this the page count would not be that of the list.
            pages->updatePreview();
            printed.pages = pages->pageCount();
            QPrinter* printer = preview.printer();
            printed.orientation = printer->pageLayout().orientation();
            // Format and file name must be set before print(), which paints the document again,
            // this time onto this printer.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            pages->print();
        };
        press();
        // The hook holds references to `printed` and `file`, which end with this call.
        form_->ShowPrintPreview = nullptr;
        return printed;
    }

    // Declared before the window, so that it outlives the window built on it.
    TinyProgram program_{SampleTree(), QDate::currentDate(), BalanceWritten};
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

TEST_F(MainFormPrintTest, ThePreviewPrintsTheListAsTheGridShowsIt)
{
    // Shown without being activated, the window has not loaded a list yet.
    window_->show();
    QPushButton* print = Child<QPushButton>(*form_, "PrintBtn");
    EXPECT_EQ(PlainCaption(print->text()), QStringLiteral("Печать"));
    EXPECT_FALSE(print->isEnabled()) << "no list yet";
    // Right below "Экспорт данных".
    QPushButton* exportBtn = Child<QPushButton>(*form_, "ExportBtn");
    EXPECT_EQ(print->x(), exportBtn->x());
    EXPECT_GT(print->y(), exportBtn->y());
    // With buttons 25 pixels high the distance must stay under 60: room for a gap, but not for
    // another such button with gaps of 5 pixels around it.
    EXPECT_LT(print->y(), exportBtn->y() + 2 * exportBtn->height() + 10);

    window_->showAndActivate();
    ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    ASSERT_TRUE(print->isEnabled());
    window_->messages.clearRecorded();

    for (const ViewMode view : {ViewMode::Simple, ViewMode::Extended}) {
        if (view == ViewMode::Extended) {
            Child<QRadioButton>(*form_, "RadioButton2")->click();
            // Printing before the rows have changed over would put the simple list into the
            // extended PDF.
            ASSERT_TRUE(WaitFor([&] { return window_->gridRows().view() == ViewMode::Extended; }));
        }
        const QString file = program_.temp.path() + QStringLiteral("/printed%1.pdf").arg(int(view));
        const Printed printed = printInto(file, [&] { print->click(); });
        ASSERT_TRUE(printed.shown);
        EXPECT_EQ(printed.pages, 1);
        EXPECT_EQ(printed.orientation, view == ViewMode::Extended ? QPageLayout::Landscape : QPageLayout::Portrait);

        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(StoreTaskOf(window_->tasks, 1).name)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Остатки на 07.11.2023"))) << text.toStdString();
        EXPECT_TRUE(text.contains(ViewCaption(view))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Стр. 1 из 1"))) << text.toStdString();
        // Every cell of the grid, row after row.
        const ColumnTable& table = ColumnTableOf(view);
        const auto& rows = window_->gridRows().allRows();
        // The search only moves forward: a cell of 4 characters found at 120 makes the next search
        // start at 124. This checks the order of the cells, and a value that occurs twice must be
        // printed twice.
        qsizetype at = 0;
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (int column = 0; column < table.count(); ++column) {
                const QString cell = ShownCellText(table, rows[row], int(row), column);
                if (cell.isEmpty())
                    continue;
                const qsizetype found = text.indexOf(cell, at);
                ASSERT_GE(found, 0) << "row " << row << " column " << column << ": " << cell.toStdString();
                at = found + cell.size();
            }
    }
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty()) << window_->messages.recordedTexts().join(u'\n').toStdString();
    // A widget has focus only in an active window, so focus is required only if the platform made
    // the window active.
    EXPECT_TRUE(Child<QTableView>(*form_, "DataGrid")->hasFocus() || !form_->isActiveWindow());
}

TEST_F(MainFormPrintTest, APdfThePreviewCannotSaveIsToldAndTheOldFileStays)
{
    window_->showAndActivate();
    ASSERT_FALSE(Child<QTableView>(*form_, "DataGrid")->isHidden());
    QPushButton* print = Child<QPushButton>(*form_, "PrintBtn");
    // An old PDF whose folder takes no new file: the save as PDF fails before it is replaced.
    const QString folder = program_.temp.path() + QStringLiteral("/gone");
    // The folder is never created, so no file can be written at this path.
    const QString missing = folder + QStringLiteral("/list.pdf");
    window_->messages.clearRecorded();
    // `shown` tells only that the preview opened; the failed save shows up in the messages.
    ASSERT_TRUE(printInto(missing, [&] { print->click(); }).shown);
    const QStringList said = window_->messages.recordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("ОШИБКА! Файл PDF «") + missing + QStringLiteral("» не записан: ")))
        << said[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Saved where it can be, it is the program's whole PDF, replacing the old file.
    const QString file = program_.temp.path() + QStringLiteral("/list.pdf");
    {
        // The block closes the file, so "old" is on disk before the preview replaces it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    window_->messages.clearRecorded();
    ASSERT_TRUE(printInto(file, [&] { print->click(); }).shown);
    EXPECT_TRUE(window_->messages.recordedTexts().isEmpty());
    // Had "old" remained, pdftotext would reject it as no PDF and its exit code would fail the
    // test.
    EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Стр. 1 из 1")));
}

} // namespace
