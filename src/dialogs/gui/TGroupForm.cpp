#include "dialogs/gui/TGroupForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tallomir {

TGroupForm::TGroupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GroupForm"));
    setWindowTitle(QStringLiteral("Просмотр групп и подгрупп"));
    resize(360, 460);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn1 = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
}

} // namespace tallomir
