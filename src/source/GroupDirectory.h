#pragma once
// Goods groups and their subgroups: the two directory tables of the snapshot loaded into
// memory, the two-level tree of their names, and the lookups between numbers and names.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace tallomir::dbase {
class Query;
}

namespace tallomir {

inline constexpr const char16_t* NoGroupName = u"<Группа не определена>";
inline constexpr const char16_t* NoSubgroupName = u"<Подгруппа не определена>";

// A group or subgroup number read from a table, as text. Numbers are compared as texts
// everywhere, so a directory whose NG is stored with decimals (N(5,1): 12.0) must give the
// same text as the working table's small-integer NG (12): a whole floating-point value is
// written without a fraction. Other values: the shortest text that reads back the same
// ("12.5"); a blank field gives "".
QString NumberText(const QVariant& value);

// Conditions on mc_gr and mc_pgr that leave out the groups and subgroups of a hidden-groups
// list, "" when nothing is to be left out. Throw BadHiddenGroupNumber (HiddenGroups.h) for
// a number that would go into the text and is not a whole number.
QString GroupFilterClause(const QString& hiddenGroupsList);
QString SubgroupFilterClause(const QString& hiddenGroupsList);

struct GroupRow {
    QString number;
    QString name;
};

struct SubgroupRow {
    QString group;
    QString number;
    QString name;
};

// One top-level entry per group in table order, captioned with its name; its children are
// the names of its subgroups in table order, or the single NoSubgroupName.
struct GroupTreeNode {
    QString caption;
    QStringList children;
};
using GroupTree = std::vector<GroupTreeNode>;

// What a stock row shows besides its own fields: NAME_G, NAME_PG and NAME_ED.
struct StockRowNames {
    QString groupName;      // at most 48 characters
    QString subgroupName;   // at most 48 characters
    QString unitName;       // at most 20 characters
};

class GroupDirectory {
public:
    // Loads both tables through `query2` (on the connection pointed at the snapshot
    // directory), leaving out what `hiddenGroupsFilter` hides, and rebuilds the tree.
    // Errors of the SQL layer pass through; the directory is then as before the call.
    void TakeGroupsButtonClick(dbase::Query& query2, const QString& hiddenGroupsFilter);

    // Replaces both tables (already in their order) and rebuilds the tree and the lookups.
    void assign(std::vector<GroupRow> groups, std::vector<SubgroupRow> subgroups);

    // The first row that matches, as a scan of the table would find it; the placeholder
    // name or "" when none does.
    QString GroupNameOf(const QString& group) const;
    QString SubgroupNameOf(const QString& group, const QString& subgroup) const;
    QString GroupNumberOf(const QString& groupName) const;
    QString SubgroupNumberOf(const QString& group, const QString& subgroupName) const;

    StockRowNames NamesOf(const QString& group, const QString& subgroup, const QString& unit) const;
    // The unit's name as NamesOf gives it.
    static QString UnitNameOf(const QString& unit) { return unit.left(20); }

    const std::vector<GroupRow>& groups() const { return groups_; }
    const std::vector<SubgroupRow>& subgroups() const { return subgroups_; }
    const GroupTree& tree() const { return tree_; }

private:
    using Pair = std::pair<QString, QString>;

    std::vector<GroupRow> groups_;
    std::vector<SubgroupRow> subgroups_;
    GroupTree tree_;
    QHash<QString, QString> nameByGroup_;
    QHash<QString, QString> groupByName_;
    QHash<Pair, QString> nameBySubgroup_;   // (group, subgroup) -> name
    QHash<Pair, QString> subgroupByName_;   // (group, name) -> subgroup
};

} // namespace tallomir
