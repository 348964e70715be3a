/*
 * Swaps the whole text of a query object for new lines.
 */
#include "source/QueryText.h"

#include "dbase/SqlDatabase.h"

namespace tallomir {

void SetQueryText(dbase::Query& query, const QStringList& lines)
{
    query.sql().clear();
    query.sql().append(lines);
}

} // namespace tallomir
