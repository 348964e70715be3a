/*
 * Reads groups and then subgroups through one query object into local vectors, and replaces the
 * directory's contents once both are complete. The numbers pass through NumberText, so the keys of
 * the two tables compare equal however their fields are stored.
 */
#include "source/GroupDirectory.h"

#include "dbase/SqlDatabase.h"
#include "source/QueryText.h"

namespace tallomir {

namespace {

QStringList Statement(const QString& select, const QString& filter, const QString& condition,
                      const QString& orderBy)
{
    // The condition can be empty although the filter is not: "12-4;" hides no whole group, and the
    // group statement must then have no WHERE line. For "3;" that line reads "WHERE
    // ((mc_gr.NG<>3))".
    QStringList lines{select};
    if (!filter.isEmpty() && !condition.isEmpty())
        lines.append(QStringLiteral("WHERE (") + condition + u')');
    lines.append(orderBy);
    return lines;
}

} // namespace

void GroupDirectory::TakeGroupsButtonClick(dbase::Query& query2, const QString& hiddenGroupsFilter)
{
    // Both conditions first: a list that cannot go into SQL stops the load before any runs.
    const QString groupCondition = hiddenGroupsFilter.isEmpty() ? QString() : GroupFilterClause(hiddenGroupsFilter);
    // This call can throw where the one for groups did not: "12-x;" gives no group term, so its
    // subgroup number is first checked here.
    const QString subgroupCondition =
        hiddenGroupsFilter.isEmpty() ? QString() : SubgroupFilterClause(hiddenGroupsFilter);

    std::vector<GroupRow> groups;
    query2.close();
    SetQueryText(query2, Statement(QStringLiteral("SELECT mc_gr.NG, mc_gr.NAME_G FROM mc_gr"), hiddenGroupsFilter,
                                   groupCondition, QStringLiteral("ORDER BY mc_gr.NG")));
    query2.open();
    groups.reserve(static_cast<std::size_t>(query2.recordCount()));
    for (query2.first(); !query2.eof(); query2.next())
        groups.push_back({NumberText(query2.field(0)), query2.field(1).toString()});

    std::vector<SubgroupRow> subgroups;
    query2.close();
    SetQueryText(query2, Statement(QStringLiteral("SELECT mc_pgr.NG, mc_pgr.NPG, mc_pgr.NAME_PG FROM mc_pgr"),
                                   hiddenGroupsFilter, subgroupCondition,
                                   QStringLiteral("ORDER BY mc_pgr.NG, mc_pgr.NPG")));
    query2.open();
    subgroups.reserve(static_cast<std::size_t>(query2.recordCount()));
    for (query2.first(); !query2.eof(); query2.next())
        subgroups.push_back({NumberText(query2.field(0)), NumberText(query2.field(1)), query2.field(2).toString()});
    query2.close();

    // Reached only after both reads have succeeded, so an exception above leaves the old directory
    // whole.
    assign(std::move(groups), std::move(subgroups));
}

} // namespace tallomir
