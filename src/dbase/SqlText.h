#pragma once
// What the SQL layer needs to know of a statement before SQLite runs it: the names in
// it that may be tables, its verb and the table it changes.

#include <QString>
#include <QStringList>

namespace tallomir::dbase {

struct StatementShape {
    QString verb;          // the first word, upper case ("SELECT", "INSERT", ...); "SELECT" for
                           // "EXPLAIN QUERY PLAN SELECT ..." too
    QString target;        // the table an INSERT, UPDATE or DELETE changes; empty otherwise
    QStringList names;     // every identifier and quoted name, in order, without quotes
};

StatementShape ShapeOf(const QString& statement);

} // namespace tallomir::dbase
