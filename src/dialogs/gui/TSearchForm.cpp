/*
 * Connects the search dialog's controls to a GridSearch, which holds the row the walk has reached,
 * and reports found rows through the context's callbacks. Opening the dialog and editing the text
 * both put the walk back to the top; a press of find next moves it on. The grid is held by
 * reference and must outlive the dialog.
 */
#include "dialogs/gui/TSearchForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tallomir {

// search_ is built from context_.grid, which works because context_ is declared before it in the
// class.
TSearchForm::TSearchForm(SearchFormContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), search_(context_.grid)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Поиск"));
    // Each control has a letter of its own for Alt.
    auto* label = new QLabel(QStringLiteral("Най&ти:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    label->setBuddy(EditSearch);
    SearchInIN = new QCheckBox(QStringLiteral("Искать &по номенклатурному номеру"), this);
    SearchInIN->setObjectName(QStringLiteral("SearchInIN"));
    BitBtn1 = new QPushButton(QStringLiteral("Найти &далее..."), this);
    BitBtn1->setObjectName(QStringLiteral("FindNextButton"));
    BitBtn1->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("Искать с &начала"), this);
    BitBtn3->setObjectName(QStringLiteral("FindFromStartButton"));
    BitBtn3->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("&Закрыть"), this);
    BitBtn2->setObjectName(QStringLiteral("CloseButton"));
    BitBtn2->setAutoDefault(false);

    connect(EditSearch, &QLineEdit::textChanged, this, &TSearchForm::EditSearchChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TSearchForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSearchForm::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSearchForm::BitBtn2Click);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(EditSearch, 0, 1);
    layout->addWidget(BitBtn1, 0, 2);
    layout->addWidget(SearchInIN, 1, 1);
    layout->addWidget(BitBtn3, 1, 2);
    layout->addWidget(BitBtn2, 2, 2);
    // Comes after the layout is filled, as sizeHint() depends on it: at least 460 wide, as high as
    // needed.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void TSearchForm::openSearch()
{
    // 0 and 1 begin at the same row, since findNext starts no earlier than row 1.
    search_.restart(0);
    exec();
    // However the dialog was closed ("Закрыть", Escape, the title bar).
    if (context_.focusGrid)
        context_.focusGrid();
}

void TSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSearchForm::FormShow()
{
    // Clearing a text left from the last showing emits textChanged and so restarts the walk at 1.
    EditSearch->clear();
    EditSearch->setFocus();
}

void TSearchForm::EditSearchChange()
{
    search_.restart(1);
}

void TSearchForm::BitBtn1Click()
{
    const int row = search_.findNext(EditSearch->text(), SearchInIN->isChecked());
    // -1 means nothing more matched and leaves the current row alone. With matches in rows 3 and
    // 7, three presses give 3, 7 and -1.
    if (row >= 0 && context_.selectRow)
        context_.selectRow(row);
}

void TSearchForm::BitBtn3Click()
{
    search_.restart(1);
    BitBtn1Click();
}

void TSearchForm::BitBtn2Click()
{
    reject();
}

} // namespace tallomir
