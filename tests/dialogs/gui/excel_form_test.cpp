// The Excel export dialog offscreen: its first state, the choice it hands over, the file
// chooser whose cancel leaves the field as it was, the default name, the choice kept
// between showings.

#include "support/FindChild.h"
#include "support/Mnemonics.h"

#include "common/gui/FileDialogs.h"
#include "dialogs/gui/TExcelForm.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Drives one TExcelForm through its child widgets, looked up by object name, and compares the
// OutputTarget it hands over with the expected one. show() queues the test's clicks, enters run()
// and returns what the export callback received, or nothing after a cancel. choose() prepares the
// file chooser's answer and then clicks the button that asks for it. The form lives as long as the
// test, so the checked option and the field texts carry over from one show() to the next within a
// test, while a new test starts with a fresh form.
class ExcelFormTest : public ::testing::Test {
protected:
    // Shows the dialog; `act` runs once it is up. The choice "Экспорт" handed over, if any.
    std::optional<OutputTarget> show(const std::function<void()>& act)
    {
        std::optional<OutputTarget> chosen;
        // Queued before run(), because run() returns only after the dialog has closed. The zero
        // timer fires once events are processed, and by then the dialog is up.
        QTimer::singleShot(0, &form, [&] {
            act();
            // Without this click an act that only changes a radio button would leave run() waiting
            // for ever. BitBtn4 is the cancel button, so `chosen` stays empty in that case.
            if (form.isVisible())   // an act that did not close it
                Child<QPushButton>(form, "BitBtn4")->click();
        });
        // The callback is reached by an export only, so a cancelled showing returns nullopt.
        form.run([&](const OutputTarget& choice) {
            EXPECT_TRUE(form.isVisible());   // the pass runs before the dialog closes
            chosen = choice;
        });
        EXPECT_FALSE(form.isVisible());
        return chosen;
    }

    // Clicks a chooser button whose chooser answers `answer` (nullopt: cancelled).
    void choose(const char* button, const std::optional<QString>& answer)
    {
        // The answer has to be in place before the click, since the chooser is asked during the
        // click itself.
        fileDialogs.setNextAnswer(answer);
        Child<QPushButton>(form, button)->click();
    }

    QLineEdit* shortFile() { return Child<QLineEdit>(form, "EditShortFile"); }
    QRadioButton* radio(const char* name) { return Child<QRadioButton>(form, name); }

    // Recording is on before a chooser can open, because tests read recordedRequests() by position
    // from the first request on.
    void SetUp() override { fileDialogs.setRecording(true); }

    QTemporaryDir dir;
    // The order of these members matters: documentsDir is built from dir, and form takes
    // documentsDir and fileDialogs, so each must be declared before its user. The slash is added
    // here because path() ends without one and file names are simply appended.
    QString documentsDir = dir.path() + u'/';
    FileDialogs fileDialogs;
    // The second value is the default workbook, used when a file field is empty. Other formats
    // take its name with their own extension.
    TExcelForm form{ExcelFormContext{documentsDir, documentsDir + QStringLiteral("остатки.xlsx"), fileDialogs}};
};

TEST_F(ExcelFormTest, FirstStateAndCaptions)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Экспорт данных в Microsoft Excel"));
    EXPECT_EQ(form.size(), QSize(432, 394));
    EXPECT_EQ(Child<QLabel>(form, "Label3")->text(), QStringLiteral("Экспорт данных об остатках в Microsoft Excel"));
    EXPECT_TRUE(Child<QLabel>(form, "Label4")->font().italic());
    EXPECT_TRUE(radio("RadioButton3")->isChecked());
    EXPECT_EQ(PlainCaption(radio("RadioButton3")->text()), QStringLiteral("Передать данные об остатках в MS Excel"));
    EXPECT_EQ(PlainCaption(radio("RadioButton1")->text()), QStringLiteral("Краткая форма:"));
    EXPECT_EQ(PlainCaption(radio("RadioButton2")->text()), QStringLiteral("Подробный отчет"));
    EXPECT_FALSE(radio("RadioButton2")->isEnabled());
    EXPECT_TRUE(shortFile()->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(form, "BitBtn1")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(form, "EditFullFile")->isEnabled());
    // Enabled in the first state although its field is not. Choosing RadioButton1 disables it, as
    // the short form test checks.
    EXPECT_TRUE(Child<QPushButton>(form, "BitBtn2")->isEnabled());
    EXPECT_EQ(PlainCaption(Child<QPushButton>(form, "BitBtn3")->text()), QStringLiteral("Экспорт"));
    EXPECT_EQ(PlainCaption(Child<QPushButton>(form, "BitBtn4")->text()), QStringLiteral("Отмена"));
    // Everything fits the fixed size: nothing is squeezed below what it needs.
    const QSize needed = form.layout()->minimumSize();
    EXPECT_LE(needed.width(), 432);
    EXPECT_LE(needed.height(), 394);
}

TEST_F(ExcelFormTest, TheInitialChoiceIgnoresBothFiles)
{
    form.setFiles(QStringLiteral("/data/ost.xls"), QStringLiteral("/data/ost.rar"));
    const auto chosen = show([&] { Child<QPushButton>(form, "BitBtn3")->click(); });
    ASSERT_TRUE(chosen);
    // Shown takes a format and no path: with RadioButton3 checked the file fields play no part in
    // the result.
    EXPECT_EQ(*chosen, OutputTarget::Shown(OutputFormat::Workbook));
}

TEST_F(ExcelFormTest, ShortFormWithTheTasksFileOrTheDefaultName)
{
    form.setFiles(QStringLiteral("/data/ost.xls"), QStringLiteral("/data/ost.rar"));
    auto chosen = show([&] {
        radio("RadioButton1")->click();
        EXPECT_TRUE(shortFile()->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(form, "EditFullFile")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(form, "BitBtn2")->isEnabled());
        // Qt ignores click() on a disabled button, so RadioButton1 stays checked and the export
        // below still goes to the short form's file.
        radio("RadioButton2")->click();   // cannot be chosen
        Child<QPushButton>(form, "BitBtn3")->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, OutputTarget::File(OutputFormat::Workbook, QStringLiteral("/data/ost.xls")));

    // RadioButton1 is still checked from the showing before, so the act only has to export. The
    // empty first name empties the short form's field, which brings in the default workbook.
    form.setFiles(QString(), QStringLiteral("rar"));
    chosen = show([&] { Child<QPushButton>(form, "BitBtn3")->click(); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, OutputTarget::File(OutputFormat::Workbook, documentsDir + QStringLiteral("остатки.xlsx")));
}

TEST_F(ExcelFormTest, TheListGoesIntoACsvOrAPdfFileBesideTheWorkbook)
{
    form.setFiles(QStringLiteral("/data/ost.xls"), QStringLiteral("/data/ost.rar"));
    // Both names are derived from the workbook's when setFiles() is called, before any showing:
    // /data/ost.xls gives /data/ost.csv and /data/ost.pdf.
    EXPECT_EQ(Child<QLineEdit>(form, "EditCsvFile")->text(), QStringLiteral("/data/ost.csv"));
    EXPECT_EQ(Child<QLineEdit>(form, "EditPdfFile")->text(), QStringLiteral("/data/ost.pdf"));
    auto chosen = show([&] {
        radio("CsvRadioButton")->click();
        Child<QPushButton>(form, "BitBtn3")->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, OutputTarget::File(OutputFormat::Csv, QStringLiteral("/data/ost.csv")));

    const QString picked = documentsDir + QStringLiteral("склад.pdf");
    chosen = show([&] {
        radio("PdfRadioButton")->click();
        choose("PdfFileBtn", picked);
        Child<QPushButton>(form, "BitBtn3")->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, OutputTarget::File(OutputFormat::Pdf, picked));
    // A request is recorded as the file kind, a bar and the starting directory. value(0) gives an
    // empty string for an empty list, so a chooser that was never asked fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(fileDialogs.recordedRequests().value(0), QStringLiteral("Файл PDF|") + documentsDir);

    // Emptied fields: the default workbook's name with the format's extension.
    form.setFiles(QString(), QString());
    // Cleared by hand so that the path picked above cannot remain. The PDF option is still
    // checked, and остатки.xlsx becomes остатки.pdf.
    Child<QLineEdit>(form, "EditPdfFile")->clear();
    chosen = show([&] { Child<QPushButton>(form, "BitBtn3")->click(); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, OutputTarget::File(OutputFormat::Pdf, documentsDir + QStringLiteral("остатки.pdf")));
}

TEST_F(ExcelFormTest, TheChooserStartsInTheDocumentsAndACancelLeavesTheField)
{
    form.setFiles(QStringLiteral("/data/ost.xls"), QStringLiteral("/data/ost.rar"));
    const QString picked = documentsDir + QStringLiteral("склад.xlsx");
    const auto chosen = show([&] {
        radio("RadioButton1")->click();
        // The task's workbook stays the export's: cancelled, the chooser changes nothing.
        choose("BitBtn1", std::nullopt);
        EXPECT_EQ(shortFile()->text(), QStringLiteral("/data/ost.xls"));
        choose("BitBtn1", picked);
        EXPECT_EQ(shortFile()->text(), picked);
        // A field the user emptied stays empty (the default name) after a cancel.
        shortFile()->clear();
        choose("BitBtn1", std::nullopt);
        EXPECT_TRUE(shortFile()->text().isEmpty());
        shortFile()->setText(picked);
        Child<QPushButton>(form, "BitBtn3")->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->fileName, picked);
    // Cancel, pick and cancel again make three requests, so cancelled ones are recorded too. The
    // assertion also guards the index below.
    ASSERT_EQ(fileDialogs.recordedRequests().size(), 3);
    // The chooser starts in the documents directory even though the field held /data/ost.xls at
    // that moment.
    EXPECT_EQ(fileDialogs.recordedRequests()[0], QStringLiteral("Файл книги Excel|") + documentsDir);
}

TEST_F(ExcelFormTest, TheChoiceStaysForTheNextShowingAndCancelExportsNothing)
{
    form.setFiles(QStringLiteral("/data/ost.xls"), QStringLiteral("/data/ost.rar"));
    ASSERT_TRUE(show([&] {
        radio("RadioButton1")->click();
        Child<QPushButton>(form, "BitBtn3")->click();
    }));
    EXPECT_FALSE(show([&] {
        EXPECT_TRUE(radio("RadioButton1")->isChecked());
        EXPECT_TRUE(shortFile()->isEnabled());
        Child<QPushButton>(form, "BitBtn4")->click();
    }));
    // Cancelling drops the export but not the checked option.
    EXPECT_TRUE(radio("RadioButton1")->isChecked());
    // The first option back: the fields stay as they were.
    EXPECT_FALSE(show([&] {
        // This act closes nothing itself, so show() cancels the dialog, and the option changed
        // here must still survive that cancel.
        radio("RadioButton3")->click();
        EXPECT_TRUE(shortFile()->isEnabled());
    }));
    EXPECT_TRUE(radio("RadioButton3")->isChecked());
}

} // namespace
