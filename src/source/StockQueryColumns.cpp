/*
 * Turns the column table into the select list and the result's field names, both indexed by
 * StockQueryField, so position and name agree.
 */
#include "source/StockQueryColumns.h"

namespace tallomir {

QString StockQuerySelectText()
{
    QString text = QStringLiteral("select ");
    for (int position = 0; position < StockQueryFieldCount; ++position) {
        const StockQueryColumn& column = StockQueryColumns[position];
        if (position > 0)
            text += QStringLiteral(", ");
        text += QLatin1String(column.table) + u'.';
        if (column.quoted)
            text += u'\'' + QLatin1String(column.field) + u'\'';
        else
            text += QLatin1String(column.field);
    }
    return text + QStringLiteral(" FROM alx_ost, alx_edizm ");
}

QString StockQueryFieldName(StockQueryField field)
{
    // The quotes around IN belong to the SQL text alone; the name returned here is bare.
    return QLatin1String(StockQueryColumns[field].field);
}

} // namespace tallomir
