#include "source/GroupDirectory.h"

#include "source/HiddenGroups.h"

#include <QLocale>
#include <cmath>

namespace tallomir {

namespace {

// The first match wins, as it does for a scan from the first row.
template <typename Key>
void KeepFirst(QHash<Key, QString>& hash, const Key& key, const QString& value)
{
    // QHash::insert would overwrite the value of an existing key, so a later duplicate is skipped
    // here.
    if (!hash.contains(key))
        hash.insert(key, value);
}

template <typename Key>
QString Lookup(const QHash<Key, QString>& hash, const Key& key, const QString& missing)
{
    const auto found = hash.constFind(key);
    return found == hash.constEnd() ? missing : *found;
}

} // namespace

QString NumberText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // 12.0 gives "12" and 12.5 falls through to the shortest form. Below 1e15 the cast to
        // qint64 cannot overflow and a double still holds whole numbers exactly.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

QString GroupFilterClause(const QString& hiddenGroupsList)
{
    // Subgroup terms are off: "3;12-4;" gives only "(mc_gr.NG<>3)", because group 12 stays visible
    // when one subgroup of it is hidden. The empty column name is therefore never used.
    return HiddenGroupsCondition(hiddenGroupsList, {QStringLiteral("mc_gr.NG"), QString(), false});
}

QString SubgroupFilterClause(const QString& hiddenGroupsList)
{
    return HiddenGroupsCondition(hiddenGroupsList,
                                 {QStringLiteral("mc_pgr.NG"), QStringLiteral("mc_pgr.NPG"), true});
}

void GroupDirectory::assign(std::vector<GroupRow> groups, std::vector<SubgroupRow> subgroups)
{
    groups_ = std::move(groups);
    subgroups_ = std::move(subgroups);
    nameByGroup_.clear();
    groupByName_.clear();
    nameBySubgroup_.clear();
    subgroupByName_.clear();
    tree_.clear();

    // Gathered before the groups are walked. A subgroup whose group has no row gets no place in
    // the tree, but the lookups still find it.
    QHash<QString, QStringList> childrenOf;
    for (const SubgroupRow& row : subgroups_) {
        KeepFirst(nameBySubgroup_, Pair(row.group, row.number), row.name);
        KeepFirst(subgroupByName_, Pair(row.group, row.name), row.number);
        childrenOf[row.group].append(row.name);
    }
    tree_.reserve(groups_.size());
    for (const GroupRow& row : groups_) {
        // Of two groups with the same number or name the lookups keep the first, while the tree
        // shows both.
        KeepFirst(nameByGroup_, row.number, row.name);
        KeepFirst(groupByName_, row.name, row.number);
        QStringList children = childrenOf.value(row.number);
        if (children.isEmpty())
            children.append(QString::fromUtf16(NoSubgroupName));
        tree_.push_back({row.name, std::move(children)});
    }
}

QString GroupDirectory::GroupNameOf(const QString& group) const
{
    return Lookup(nameByGroup_, group, QString::fromUtf16(NoGroupName));
}

QString GroupDirectory::SubgroupNameOf(const QString& group, const QString& subgroup) const
{
    return Lookup(nameBySubgroup_, Pair(group, subgroup), QString::fromUtf16(NoSubgroupName));
}

QString GroupDirectory::GroupNumberOf(const QString& groupName) const
{
    return Lookup(groupByName_, groupName, QString());
}

QString GroupDirectory::SubgroupNumberOf(const QString& group, const QString& subgroupName) const
{
    return Lookup(subgroupByName_, Pair(group, subgroupName), QString());
}

StockRowNames GroupDirectory::NamesOf(const QString& group, const QString& subgroup, const QString& unit) const
{
    // The widths of the calculated fields the stock list was laid out for.
    return {GroupNameOf(group).left(48), SubgroupNameOf(group, subgroup).left(48), UnitNameOf(unit)};
}

} // namespace tallomir
