#pragma once
// The read-only two-level tree of groups and subgroups, as the group tree viewer and the
// hidden-groups editor show it.

#include "source/GroupDirectory.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tallomir {

QTreeWidget* MakeGroupTreeView(QWidget* parent);

// Replaces the view's nodes by a copy of `tree`.
void FillGroupTreeView(QTreeWidget& view, const GroupTree& tree);

// The child that stands for the missing subgroups of a group; it cannot be chosen.
bool IsNoSubgroupNode(const QTreeWidgetItem* node);

} // namespace tallomir
