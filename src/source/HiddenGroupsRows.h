#pragma once
// The hidden-groups editor's grid as data: a task's list read into rows named from the
// group directory, rows made from a node of the group tree, and the list written back.

#include <QString>
#include <optional>
#include <vector>

namespace tallomir {

class GroupDirectory;

struct HiddenGroupsRow {
    QString group;            // "Гр"
    QString subgroup;         // "ПГр", empty for a whole group
    QString name;             // "Наименование": the group's name, or group \ subgroup
    // Kept apart from an empty subgroup number, so an item "7-" of the list is written
    // back as it was read and does not turn into the whole group 7.
    bool wholeGroup = true;
};

// What the tree and the grid show for a group, or for one of its subgroups.
QString HiddenGroupsDisplayName(const QString& groupName, const std::optional<QString>& subgroupName);

// The list by the reading rule; numbers the directory does not hold get its placeholder names.
std::vector<HiddenGroupsRow> HiddenGroupsRowsOf(const QString& list, const GroupDirectory& directory);

// The row for a node of the directory's tree: a group (no subgroup caption) or a subgroup
// under the group captioned `groupCaption`. A name the directory does not hold gives an
// empty number.
HiddenGroupsRow HiddenGroupsRowOfNode(const GroupDirectory& directory, const QString& groupCaption,
                                      const std::optional<QString>& subgroupCaption);

// Whether `rows` already hold the same item (group, subgroup and kind).
bool HoldsHiddenGroupsItem(const std::vector<HiddenGroupsRow>& rows, const HiddenGroupsRow& item);

// "G;" for a whole group, "G-S;" for a subgroup, in row order.
QString HiddenGroupsListOf(const std::vector<HiddenGroupsRow>& rows);

} // namespace tallomir
