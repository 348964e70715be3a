/*
 * Converts between the text of a hidden-groups list and editor rows, taking names and numbers from
 * the group directory. Reading and writing are inverse for items ended by ";", because the row
 * keeps the item's own numbers and kind even when the directory does not know them.
 */
#include "source/HiddenGroupsRows.h"

#include "source/GroupDirectory.h"
#include "source/HiddenGroups.h"

#include <algorithm>

namespace tallomir {

QString HiddenGroupsDisplayName(const QString& groupName, const std::optional<QString>& subgroupName)
{
    if (!subgroupName)
        return groupName;
    return groupName + QStringLiteral(" \\ ") + *subgroupName;
}

std::vector<HiddenGroupsRow> HiddenGroupsRowsOf(const QString& list, const GroupDirectory& directory)
{
    std::vector<HiddenGroupsRow> rows;
    for (const HiddenGroupItem& item : ParseHiddenGroups(list)) {
        const QString groupName = directory.GroupNameOf(item.group);
        if (item.wholeGroup)
            rows.push_back({item.group, QString(), groupName, true});
        else
            rows.push_back({item.group, item.subgroup,
                            HiddenGroupsDisplayName(groupName, directory.SubgroupNameOf(item.group, item.subgroup)),
                            false});
    }
    return rows;
}

HiddenGroupsRow HiddenGroupsRowOfNode(const GroupDirectory& directory, const QString& groupCaption,
                                      const std::optional<QString>& subgroupCaption)
{
    const QString group = directory.GroupNumberOf(groupCaption);
    const QString name = HiddenGroupsDisplayName(groupCaption, subgroupCaption);
    if (!subgroupCaption)
        return {group, QString(), name, true};
    // The number is sought under the first group with this caption. The placeholder child of a
    // group without subgroups normally matches no name, which leaves the number empty and the row
    // still a subgroup row.
    return {group, directory.SubgroupNumberOf(group, *subgroupCaption), name, false};
}

bool HoldsHiddenGroupsItem(const std::vector<HiddenGroupsRow>& rows, const HiddenGroupsRow& item)
{
    return std::any_of(rows.begin(), rows.end(), [&](const HiddenGroupsRow& row) {
        // Names are ignored. Items "7" and "7-" both have an empty subgroup, so only the kind
        // tells them apart.
        return row.group == item.group && row.subgroup == item.subgroup && row.wholeGroup == item.wholeGroup;
    });
}

QString HiddenGroupsListOf(const std::vector<HiddenGroupsRow>& rows)
{
    QString list;
    for (const HiddenGroupsRow& row : rows) {
        list += row.group;
        if (!row.wholeGroup)
            list += u'-' + row.subgroup;
        // The last item needs its ";" too, as ParseHiddenGroups drops an unended one.
        list += u';';
    }
    return list;
}

} // namespace tallomir
