/*
 * Shows the group tree and returns the caption of the node the user picks. Mouse presses and Enter
 * reach the form through one event filter; a press is only remembered, while a double click or
 * Enter goes on to choose(), which stores the caption and closes the window.
 */
#include "dialogs/gui/TGroupForm.h"

#include "common/UserMessages.h"
#include "source/gui/GroupTreeView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tallomir {

TGroupForm::TGroupForm(QWidget* parent, UserMessages* messages) : QDialog(parent), messages_(messages)
{
    setObjectName(QStringLiteral("GroupForm"));
    setWindowTitle(QStringLiteral("Просмотр групп и подгрупп"));
    resize(360, 460);
    TreeView1 = MakeGroupTreeView(this);
    TreeView1->setAccessibleName(QStringLiteral("Группы и подгруппы"));
    // Mouse events go to the viewport and key events to the tree itself, so both are watched.
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    BitBtn1 = new QPushButton(QStringLiteral("&Закрыть"), this);
    BitBtn1->setObjectName(QStringLiteral("CloseButton"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
}

void TGroupForm::setTree(const GroupTree& tree)
{
    // Forgotten before refilling, so that no later double click uses a node of the old tree.
    pressedNode_ = nullptr;
    FillGroupTreeView(*TreeView1, tree);
}

std::optional<QString> TGroupForm::chooseGroup()
{
    // Closing the window leaves chosen_ alone, so the last showing's choice must go first.
    chosen_.reset();
    exec();
    return chosen_;
}

bool TGroupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        TreeView1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        // Enter on the current node chooses it, as a double click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TreeView1->currentItem()) {
            choose(TreeView1->currentItem());
            // Handled here, so neither the tree nor the dialog sees the Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGroupForm::TreeView1MouseDown(const QPoint& position)
{
    pressedNode_ = TreeView1->itemAt(position);
}

void TGroupForm::TreeView1DblClick()
{
    // Set by the press that came before the double click; null when that press hit empty space.
    if (pressedNode_)
        choose(pressedNode_);
}

void TGroupForm::choose(const QTreeWidgetItem* node)
{
    // The placeholder node leaves the window open for another pick.
    if (IsNoSubgroupNode(node)) {
        if (messages_)
            messages_->showMessage(QStringLiteral("Невозможно выбирать не определенную группу!"));
        return;
    }
    chosen_ = node->text(0);
    accept();
}

} // namespace tallomir
