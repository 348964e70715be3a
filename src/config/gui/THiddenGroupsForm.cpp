#include "config/gui/THiddenGroupsForm.h"

#include "common/gui/HeadingLabel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tallomir {

THiddenGroupsForm::THiddenGroupsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HiddenGroupsForm"));
    setWindowTitle(QStringLiteral("Выбор скрытых групп"));
    setFixedSize(521, 341);
    QLabel* heading = MakeHeadingLabel(QStringLiteral("Выбор скрытых групп"), this);
    auto* note = new QLabel(QStringLiteral("Выбранные группы могут быть скрыты при просмотре для удобства."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(buttons);
}

} // namespace tallomir
