/*
 * Builds the two-level group tree widget and fills it from a GroupTree, one top-level item per
 * group with its subgroups below.
 */
#include "source/gui/GroupTreeView.h"

#include <QTreeWidget>

namespace tallomir {

QTreeWidget* MakeGroupTreeView(QWidget* parent)
{
    auto* view = new QTreeWidget(parent);
    view->setObjectName(QStringLiteral("TreeView1"));
    view->setHeaderHidden(true);
    view->setIndentation(19);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void FillGroupTreeView(QTreeWidget& view, const GroupTree& tree)
{
    view.clear();
    for (const GroupTreeNode& node : tree) {
        // Passing the parent to the constructor appends the item and gives the parent ownership,
        // so clear() deletes it later.
        auto* group = new QTreeWidgetItem(&view, QStringList{node.caption});
        for (const QString& child : node.children)
            new QTreeWidgetItem(group, QStringList{child});
    }
}

bool IsNoSubgroupNode(const QTreeWidgetItem* node)
{
    return node && node->parent() && node->text(0) == QString::fromUtf16(NoSubgroupName);
}

} // namespace tallomir
