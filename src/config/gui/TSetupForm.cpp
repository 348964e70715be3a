#include "config/gui/TSetupForm.h"

#include "common/gui/HeadingLabel.h"
#include "config/TaskTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace tallomir {

TSetupForm::TSetupForm(TaskTable& tasks, QWidget* parent) : QDialog(parent), tasks_(tasks)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Настройка программы"));
    setFixedSize(622, 413);

    QLabel* heading = MakeHeadingLabel(QStringLiteral("Настройка программы просмотра"), this);

    TaskGrid = new QTableView(this);
    TaskGrid->setObjectName(QStringLiteral("TaskGrid"));
    TaskGrid->setModel(&tasks_);
    TaskGrid->verticalHeader()->hide();
    TaskGrid->verticalHeader()->setDefaultSectionSize(18);
    TaskGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskGrid->setWordWrap(false);
    const std::array<int, 9> widths{22, 111, 149, 210, 72, 45, 64, 64, 64};
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        TaskGrid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);

    AddButton = new QPushButton(QStringLiteral("Добавить"), this);
    EditButton = new QPushButton(QStringLiteral("Изменить"), this);
    DeleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton);
    buttons->addWidget(EditButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(heading);
    layout->addWidget(TaskGrid, 1);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
}

} // namespace tallomir
