#include "dialogs/gui/TExcelForm.h"

#include "common/gui/HeadingLabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tallomir {

TExcelForm::TExcelForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExcelForm"));
    setWindowTitle(QStringLiteral("Экспорт данных в Microsoft Excel"));
    setFixedSize(432, 294);

    QLabel* heading = MakeHeadingLabel(QStringLiteral("Экспорт данных об остатках в Microsoft Excel"), this);

    auto* group = new QGroupBox(QStringLiteral(" Форма выгрузки данных: "), this);
    RadioButton3 = new QRadioButton(QStringLiteral("Передать данные об остатках в MS Excel"), group);
    RadioButton3->setChecked(true);
    RadioButton1 = new QRadioButton(QStringLiteral("Краткая форма:"), group);
    RadioButton2 = new QRadioButton(QStringLiteral("Подробный отчет"), group);
    RadioButton2->setEnabled(false);
    EditShortFile = new QLineEdit(group);
    EditFullFile = new QLineEdit(group);
    EditFullFile->setEnabled(false);
    auto* grid = new QGridLayout(group);
    grid->addWidget(RadioButton3, 0, 0, 1, 3);
    grid->addWidget(RadioButton1, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Файл:"), group), 2, 0);
    grid->addWidget(EditShortFile, 2, 1);
    grid->addWidget(RadioButton2, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Файл:"), group), 4, 0);
    grid->addWidget(EditFullFile, 4, 1);

    BitBtn3 = new QPushButton(QStringLiteral("Экспорт"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Отмена"), this);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(heading);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(group, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
}

} // namespace tallomir
