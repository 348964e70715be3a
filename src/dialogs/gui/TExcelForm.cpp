/*
 * Builds the export window and turns the state of its controls into one OutputTarget. The caller
 * fills the fields with setFiles() and then calls run(), which holds the callback while the modal
 * loop lasts; BitBtn3Click() passes choice() to that callback before the dialog closes. All the
 * option buttons have the group box as parent, so Qt keeps one of them checked at a time, and
 * choice() relies on this. The chooser buttons only put a name into their field.
 */
#include "dialogs/gui/TExcelForm.h"

#include "common/gui/AltShortcut.h"
#include "common/gui/CentreOnScreen.h"
#include "common/gui/FileDialogs.h"
#include "common/gui/HeadingLabel.h"
#include "stocklist/ListFileRowWriter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tallomir {

namespace {

// The button shows an icon and no text, so there is no caption to carry an & letter; the Alt
// letter and the description are given to it separately.
QPushButton* ChooserButton(const QString& name, QChar letter, const QString& what, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), parent);
    button->setObjectName(name);
    GiveAltShortcut(*button, letter, what);
    button->setFixedSize(24, 22);
    return button;
}

// The accessible name tells a screen reader which file the field is for, as several fields share
// the same visible caption.
QLineEdit* FileField(const QString& name, const QString& what, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(what);
    return field;
}

} // namespace

// The directory and the default file are copied, but the file dialogs are kept by reference, so
// that object must outlive this dialog.
TExcelForm::TExcelForm(const ExcelFormContext& context, QWidget* parent)
    : QDialog(parent),
      fileChooserDir_(context.fileChooserDir),
      defaultFile_(context.defaultFile),
      fileDialogs_(context.fileDialogs)
{
    setObjectName(QStringLiteral("ExcelForm"));
    setWindowTitle(QStringLiteral("Экспорт данных в Microsoft Excel"));
    setFixedSize(432, 394);

    auto* top = new QWidget(this);
    // A plain child widget lets its parent's background show through; filling it with the Base
    // colour makes the heading a band of its own.
    top->setAutoFillBackground(true);
    top->setBackgroundRole(QPalette::Base);
    auto* picture = new QLabel(top);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    Label3 = MakeHeadingLabel(QStringLiteral("Экспорт данных об остатках в Microsoft Excel"), top);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(10, 4, 10, 4);
    topLayout->addWidget(picture);
    topLayout->addWidget(Label3, 1);

    auto* group = new QGroupBox(QStringLiteral(" Форма выгрузки данных: "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // Each control has a letter of its own for Alt.
    RadioButton3 = new QRadioButton(QStringLiteral("&Передать данные об остатках в MS Excel"), group);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    // Checked from the start, so choice() has a valid answer, a workbook shown to the user, before
    // anything is clicked.
    RadioButton3->setChecked(true);
    Label4 = new QLabel(QStringLiteral("После выгрузки Excel останется активным и Вы можете произвести "
                                       "необходимые операции с данными."),
                        group);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    QFont italic = Label4->font();
    italic.setItalic(true);
    Label4->setFont(italic);
    RadioButton1 = new QRadioButton(QStringLiteral("&Краткая форма:"), group);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    EditShortFile = FileField(QStringLiteral("EditShortFile"), QStringLiteral("Файл краткой формы"), group);
    BitBtn1 = ChooserButton(QStringLiteral("BitBtn1"), u'В', QStringLiteral("Выбрать файл краткой формы"), group);
    RadioButton2 = new QRadioButton(QStringLiteral("Подробный от&чет"), group);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setEnabled(false);   // what it would produce was never settled
    EditFullFile = FileField(QStringLiteral("EditFullFile"), QStringLiteral("Файл подробного отчета"), group);
    EditFullFile->setEnabled(false);
    BitBtn2 = ChooserButton(QStringLiteral("BitBtn2"), u'Р', QStringLiteral("Выбрать файл подробного отчета"), group);

    auto* grid = new QGridLayout(group);
    // Column 0 is an indent under the options, which span all four columns; columns 1 to 3 hold
    // the label, the field and its chooser.
    grid->setColumnMinimumWidth(0, 18);
    grid->addWidget(RadioButton3, 0, 0, 1, 4);
    grid->addWidget(Label4, 1, 1, 1, 3);
    grid->addWidget(RadioButton1, 2, 0, 1, 4);
    auto* label1 = new QLabel(QStringLiteral("&Файл:"), group);
    label1->setObjectName(QStringLiteral("Label1"));
    // A label's & letter works only through its buddy: Alt with that letter moves the focus to the
    // field.
    label1->setBuddy(EditShortFile);
    grid->addWidget(label1, 3, 1);
    grid->addWidget(EditShortFile, 3, 2);
    grid->addWidget(BitBtn1, 3, 3);
    grid->addWidget(RadioButton2, 4, 0, 1, 4);
    auto* label2 = new QLabel(QStringLiteral("Фай&л:"), group);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setBuddy(EditFullFile);
    grid->addWidget(label2, 5, 1);
    grid->addWidget(EditFullFile, 5, 2);
    grid->addWidget(BitBtn2, 5, 3);

    // The list as the window shows it: a file for any program, a file for paper.
    CsvRadioButton = new QRadioButton(QStringLiteral("&Список как на экране, файл CSV:"), group);
    CsvRadioButton->setObjectName(QStringLiteral("CsvRadioButton"));
    EditCsvFile = FileField(QStringLiteral("EditCsvFile"), QStringLiteral("Файл CSV"), group);
    CsvFileBtn = ChooserButton(QStringLiteral("CsvFileBtn"), u'Д', QStringLiteral("Выбрать файл CSV"), group);
    PdfRadioButton = new QRadioButton(QStringLiteral("Список для печа&ти, файл PDF:"), group);
    PdfRadioButton->setObjectName(QStringLiteral("PdfRadioButton"));
    EditPdfFile = FileField(QStringLiteral("EditPdfFile"), QStringLiteral("Файл PDF"), group);
    PdfFileBtn = ChooserButton(QStringLiteral("PdfFileBtn"), u'А', QStringLiteral("Выбрать файл PDF"), group);
    // Rows 0 to 5 are taken above. Each pass uses two: the CSV option goes to row 6 and its field
    // to row 7, the PDF option to row 8 and its field to row 9. The option and the chooser each
    // advance the counter, so their order in the loop matters.
    int row = 6;
    for (auto [option, field, chooser] : {std::tuple{CsvRadioButton, EditCsvFile, CsvFileBtn},
                                          std::tuple{PdfRadioButton, EditPdfFile, PdfFileBtn}}) {
        grid->addWidget(option, row++, 0, 1, 4);
        // The option's own letter leads there; the label only lines the field up with
        // those above (the field has its name for a screen reader).
        grid->addWidget(new QLabel(QStringLiteral("Файл:"), group), row, 1);
        grid->addWidget(field, row, 2);
        grid->addWidget(chooser, row++, 3);
    }

    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Экспорт"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Enter in one of the file fields presses this button.
    BitBtn3->setDefault(true);
    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Отмена"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);

    auto* layout = new QVBoxLayout(this);
    // No margin at the top and sides, so the heading band reaches the window's edges; the body
    // layout below brings its own side margins.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(top);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(group, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    // clicked comes from the user's action and not from setChecked(), so checking an option in
    // code does not run these slots.
    connect(RadioButton1, &QRadioButton::clicked, this, &TExcelForm::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TExcelForm::RadioButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TExcelForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TExcelForm::BitBtn2Click);
    connect(CsvFileBtn, &QPushButton::clicked, this, &TExcelForm::CsvFileBtnClick);
    connect(PdfFileBtn, &QPushButton::clicked, this, &TExcelForm::PdfFileBtnClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TExcelForm::BitBtn3Click);
    // Closes without touching the callback, so nothing is exported.
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

// Overwrites all four file fields, including what the user typed at an earlier showing; the
// checked option stays.
void TExcelForm::setFiles(const QString& shortFile, const QString& fullFile)
{
    EditShortFile->setText(shortFile);
    EditFullFile->setText(fullFile);
    // With an empty shortFile the workbook field stays empty and choice() falls back to the
    // default later, but the CSV and PDF names are derived from the default right here.
    const QString workbook = shortFile.isEmpty() ? defaultFile_ : shortFile;
    EditCsvFile->setText(ListFileNameOf(workbook, OutputFormat::Csv));
    EditPdfFile->setText(ListFileNameOf(workbook, OutputFormat::Pdf));
}

// Returns only once the dialog is closed, so whatever the callback refers to has to live just as
// long as this call.
void TExcelForm::run(const ExportRun& exportRun)
{
    exportRun_ = exportRun;
    CentreOnScreen(*this);
    exec();
    // Drops the callback with everything it captured, since the dialog itself lives on for the
    // next showing.
    exportRun_ = nullptr;
}

OutputTarget TExcelForm::choice() const
{
    // An emptied field gets the same name setFiles() would derive from the default workbook, so a
    // list export always has a name to go to unless that derived name is empty.
    const auto listFile = [this](QLineEdit* field, OutputFormat format) {
        return OutputTarget::File(format,
                                  field->text().isEmpty() ? ListFileNameOf(defaultFile_, format) : field->text());
    };
    if (CsvRadioButton->isChecked())
        return listFile(EditCsvFile, OutputFormat::Csv);
    if (PdfRadioButton->isChecked())
        return listFile(EditPdfFile, OutputFormat::Pdf);
    // Both list options are ruled out by now. Without the short form what remains is the workbook
    // left open for the user, which needs no file name.
    if (!RadioButton1->isChecked())
        return OutputTarget::Shown(OutputFormat::Workbook);
    return OutputTarget::File(OutputFormat::Workbook,
                              EditShortFile->text().isEmpty() ? defaultFile_ : EditShortFile->text());
}

// The two forms exclude each other: enabling one field and its chooser disables the other pair.
// The CSV and PDF controls are not affected.
void TExcelForm::enableFiles(bool shortForm)
{
    EditShortFile->setEnabled(shortForm);
    BitBtn1->setEnabled(shortForm);
    EditFullFile->setEnabled(!shortForm);
    BitBtn2->setEnabled(!shortForm);
}

void TExcelForm::RadioButton1Click()
{
    enableFiles(RadioButton1->isChecked());
}

void TExcelForm::RadioButton2Click()
{
    // Negated because enableFiles() asks for the short form: a checked RadioButton2 passes false
    // and enables the detailed report's controls.
    enableFiles(!RadioButton2->isChecked());
}

// The chosen name replaces the field's whole text, and choice() reads it from there; it is stored
// nowhere else.
void TExcelForm::chooseFile(QLineEdit* field, const QString& defaultSuffix, const QString& title)
{
    // A cancelled chooser leaves the field as it was: emptied, it would send the export
    // to the default workbook instead of the task's.
    if (const std::optional<QString> chosen = fileDialogs_.chooseFile(this, title, fileChooserDir_, defaultSuffix))
        field->setText(*chosen);
}

void TExcelForm::BitBtn1Click()
{
    chooseFile(EditShortFile, QStringLiteral("xlsx"), QStringLiteral("Файл книги Excel"));
}

void TExcelForm::BitBtn2Click()
{
    chooseFile(EditFullFile, QStringLiteral("rar"), QStringLiteral("Файл книги Excel"));
}

// Choosing a file does not check the CSV option, so the export still follows whichever option is
// checked.
void TExcelForm::CsvFileBtnClick()
{
    chooseFile(EditCsvFile, QStringLiteral("csv"), QStringLiteral("Файл CSV"));
}

void TExcelForm::PdfFileBtnClick()
{
    chooseFile(EditPdfFile, QStringLiteral("pdf"), QStringLiteral("Файл PDF"));
}

void TExcelForm::BitBtn3Click()
{
    // The controls are read once, before the callback runs, so the export works on a fixed target.
    const OutputTarget chosen = choice();
    // Empty when the slot is called outside run(); then the dialog just closes.
    if (exportRun_)
        exportRun_(chosen);
    // Comes after the export, so the dialog stays open while the callback works and can serve as
    // its background until it returns.
    accept();
}

} // namespace tallomir
