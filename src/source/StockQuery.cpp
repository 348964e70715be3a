#include "source/StockQuery.h"

#include "config/TaskTable.h"
#include "source/HiddenGroups.h"

namespace tallomir {

namespace {

QString TaskText(const TaskTable& tasks, int taskRow)
{
    return QStringLiteral("задачи \"") + tasks.cell(TaskTable::ColName, taskRow)
           + QStringLiteral("\" (№ ") + QString::number(taskRow) + u')';
}

} // namespace

QString HiddenGroupsClause(const QString& hiddenGroupsList)
{
    return HiddenGroupsCondition(hiddenGroupsList,
                                 {QStringLiteral("alx_ost.NG"), QStringLiteral("alx_ost.NPG"), true});
}

StockQuery BuildStockQuery(const TaskTable& tasks, int taskRow, bool showHidden,
                           const QString& balanceKind, bool simpleView, bool showZero)
{
    const QString store = tasks.cell(TaskTable::ColStore, taskRow);
    if (!IsWholeNumber(store))
        throw Error(QStringLiteral("ОШИБКА! Номер склада \"") + store + QStringLiteral("\" ")
                    + TaskText(tasks, taskRow)
                    + QStringLiteral(" не является целым числом! Запрос остатков не выполнен."));

    // With hidden groups shown the list never reaches the text, so it is not read at all.
    const QString list = tasks.cell(TaskTable::ColHiddenGroups, taskRow);
    QString hidden;
    if (!showHidden) {
        try {
            hidden = HiddenGroupsClause(list);
        } catch (const BadHiddenGroupNumber& bad) {
            throw Error(QStringLiteral("ОШИБКА! Список скрытых групп \"") + list + QStringLiteral("\" ")
                        + TaskText(tasks, taskRow) + QStringLiteral(" содержит недопустимый номер \"")
                        + bad.value() + QStringLiteral("\"! Запрос остатков не выполнен."));
        }
    }

    StockQuery query;
    query.sql = QStringLiteral(
        "select alx_ost.NP, alx_ost.NG, alx_ost.NPG, alx_ost.NAME, alx_ost.PRREAL, alx_ost.KOLNORM, "
        "alx_ost.KOLVS, alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, alx_ost.PRICE_IZG, "
        "alx_ost.PRICE, alx_edizm.ED, alx_ost.NN_NSPR, alx_edizm.NN, alx_ost.'IN' "
        "FROM alx_ost, alx_edizm ");

    QString condition = QStringLiteral("(alx_ost.NP=") + store + u')';
    if (!hidden.isEmpty()) {
        condition += QStringLiteral(" AND ") + hidden;
        query.hiddenGroupsFilter = list;
    }

    // Which balance must be non-zero for a row to be shown; nothing when zero rows are shown.
    QString zeroTest;
    if (!showZero) {
        if (simpleView && balanceKind == QStringLiteral("Свободное"))
            zeroTest = QStringLiteral("((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH)<>0) AND ");
        else if (simpleView)
            zeroTest = QStringLiteral("((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0) AND ");
        else
            zeroTest = QStringLiteral(
                "((alx_ost.KOLVS+alx_ost.KOLPRIH-alx_ost.KOLRASH+alx_ost.KOLSH)<>0) AND ");
    }

    query.sql += QStringLiteral(" WHERE ((") + condition + QStringLiteral(") AND ") + zeroTest
                 + QStringLiteral("(alx_ost.NN_NSPR=alx_edizm.NN))")
                 + QStringLiteral(" ORDER BY alx_ost.NG, alx_ost.NPG, alx_ost.NAME");
    return query;
}

} // namespace tallomir
