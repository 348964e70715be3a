/*
 * Joins one SELECT from text pieces: the column list and FROM of StockQuerySelectText, a WHERE
 * built from the task and the view, and a fixed ordering. Values are pasted in, not bound, so the
 * store number is tested before any SQL exists, and the hidden groups become a condition before
 * the pieces are joined.
 */
#include "source/StockQuery.h"

#include "common/StoreTask.h"
#include "source/HiddenGroups.h"
#include "source/StockQueryColumns.h"

namespace tallomir {

namespace {

QString TaskText(const StoreTask& task)
{
    return QStringLiteral("задачи \"") + task.name + QStringLiteral("\" (№ ") + QString::number(task.row) + u')';
}

} // namespace

QString HiddenGroupsClause(const QString& hiddenGroupsList)
{
    return HiddenGroupsCondition(hiddenGroupsList,
                                 {QStringLiteral("alx_ost.NG"), QStringLiteral("alx_ost.NPG"), true});
}

StockQuery BuildStockQuery(const StoreTask& task, bool showHidden, ViewMode view, bool showZero)
{
    const QString& store = task.store;
    if (!IsWholeNumber(store))
        throw Error(QStringLiteral("ОШИБКА! Номер склада \"") + store + QStringLiteral("\" ")
                    + TaskText(task)
                    + QStringLiteral(" не является целым числом! Запрос остатков не выполнен."));

    // With hidden groups shown the list never reaches the text, so it is not read at all.
    const QString& list = task.hiddenGroups;
    QString hidden;
    if (!showHidden) {
        // The exception carries just the bad number; it is caught here, where the task and its
        // whole list are known and can be named.
        try {
            hidden = HiddenGroupsClause(list);
        } catch (const BadHiddenGroupNumber& bad) {
            throw Error(QStringLiteral("ОШИБКА! Список скрытых групп \"") + list + QStringLiteral("\" ")
                        + TaskText(task) + QStringLiteral(" содержит недопустимый номер \"")
                        + bad.value() + QStringLiteral("\"! Запрос остатков не выполнен."));
        }
    }

    StockQuery query;
    query.sql = StockQuerySelectText();

    QString condition = QStringLiteral("(alx_ost.NP=") + store + u')';
    if (!hidden.isEmpty()) {
        condition += QStringLiteral(" AND ") + hidden;
        // Set only together with the condition, so a list without items leaves the filter empty
        // too.
        query.hiddenGroupsFilter = list;
    }

    // Which balance must be non-zero for a row to be shown; nothing when zero rows are shown.
    QString zeroTest;
    if (!showZero) {
        const bool simple = view == ViewMode::Simple;
        // With KOLVS 5, KOLPRIH 0, KOLRASH 5 and KOLSH 2, this test gives 0 and drops the row; the
        // next gives 5 and the last 2, so both keep it.
        if (simple && task.balanceKind == BalanceFree)
            zeroTest = QStringLiteral("((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH)<>0) AND ");
        else if (simple)
            zeroTest = QStringLiteral("((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0) AND ");
        else
            zeroTest = QStringLiteral(
                "((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH+alx_ost.KOLSH)<>0) AND ");
    }

    // zeroTest brings its own trailing AND, so an empty one still leaves valid SQL. The last test
    // joins the tables; without it every stock row would pair with every unit row.
    query.sql += QStringLiteral(" WHERE ((") + condition + QStringLiteral(") AND ") + zeroTest
                 + QStringLiteral("(alx_ost.NN_NSPR=alx_edizm.NN))")
                 + QStringLiteral(" ORDER BY alx_ost.NG, alx_ost.NPG, alx_ost.NAME");
    return query;
}

} // namespace tallomir
