#pragma once
// The export dialog: a workbook left open for the user, the short form into a workbook
// file, or the list as the window shows it into a CSV or a PDF file. The export command
// fills the file fields before showing it; the dialog keeps its choice between showings.

#include "stocklist/OutputTarget.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tallomir {

class FileDialogs;

struct ExcelFormContext {
    QString fileChooserDir;   // the file choosers open here
    QString defaultFile;      // the short form's workbook when its field is empty
    FileDialogs& fileDialogs;
};

class TExcelForm : public QDialog {
    Q_OBJECT
public:
    using ExportRun = std::function<void(const OutputTarget& target)>;

    explicit TExcelForm(const ExcelFormContext& context, QWidget* parent = nullptr);

    // The task's workbook file and the detailed report's file; the CSV and PDF files are
    // the workbook's name (or the default one) with their own extensions.
    void setFiles(const QString& shortFile, const QString& fullFile);
    // Shows the dialog modally. "Экспорт" hands the chosen target to `exportRun` (which
    // runs the pass) and closes the dialog; "Отмена" closes it without.
    void run(const ExportRun& exportRun);
    // What "Экспорт" would hand over now: a new workbook shown to the user, the short
    // form's workbook file, or a CSV or PDF file (its ListView left for the caller).
    OutputTarget choice() const;
    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void CsvFileBtnClick();
    void PdfFileBtnClick();

private:
    // Runs the chooser; `field` gets the file name confirmed in it.
    void chooseFile(QLineEdit* field, const QString& defaultSuffix, const QString& title);
    void enableFiles(bool shortForm);

    QString fileChooserDir_;
    QString defaultFile_;
    FileDialogs& fileDialogs_;
    ExportRun exportRun_;

    // Controls; each has its own name as objectName, which tests find it by.
    QLabel* Label3 = nullptr;
    QRadioButton* RadioButton3 = nullptr;   // "Передать данные об остатках в MS Excel"
    QLabel* Label4 = nullptr;
    QRadioButton* RadioButton1 = nullptr;   // "Краткая форма:"
    QLineEdit* EditShortFile = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;   // "Подробный отчет", never enabled
    QLineEdit* EditFullFile = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QRadioButton* CsvRadioButton = nullptr;  // the list as shown, into a CSV file
    QLineEdit* EditCsvFile = nullptr;
    QPushButton* CsvFileBtn = nullptr;
    QRadioButton* PdfRadioButton = nullptr;  // the list as shown, on pages of a PDF file
    QLineEdit* EditPdfFile = nullptr;
    QPushButton* PdfFileBtn = nullptr;
    QPushButton* BitBtn3 = nullptr;         // "Экспорт"
    QPushButton* BitBtn4 = nullptr;         // "Отмена"
};

} // namespace tallomir
