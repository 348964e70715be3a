#include "dialogs/gui/TSearchForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tallomir {

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Поиск"));
    auto* label = new QLabel(QStringLiteral("Найти:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    EditSearch = new QLineEdit(this);
    SearchInIN = new QCheckBox(QStringLiteral("Искать по номенклатурному номеру"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Найти далее..."), this);
    BitBtn1->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("Искать с начала"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(EditSearch, 0, 1);
    layout->addWidget(BitBtn1, 0, 2);
    layout->addWidget(SearchInIN, 1, 1);
    layout->addWidget(BitBtn3, 1, 2);
    layout->addWidget(BitBtn2, 2, 2);
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

} // namespace tallomir
