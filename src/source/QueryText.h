#pragma once
// Every statement of this part replaces the whole text of its query object.

#include <QStringList>

namespace tallomir::dbase {
class Query;
}

namespace tallomir {

// Clears the query's text and puts `lines` in its place.
void SetQueryText(dbase::Query& query, const QStringList& lines);

} // namespace tallomir
