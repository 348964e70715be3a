/*
 * Rewords SQLite's limit errors for the user and checks a table's width against the column limit
 * before the engine has to refuse it.
 */
#include "dbase/SqlEngineMessage.h"

#include <sqlite3.h>

namespace tallomir::dbase {

// The text belongs to the connection's latest failure, so this must be called before another
// statement runs on it. Prefixes are compared because SQLite may add details after them.
QString EngineMessage(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    if (message.startsWith(QStringLiteral("Expression tree is too large"))) {
        return QStringLiteral("Условие запроса слишком сложно для SQL-машины (вложенность больше %1 уровней; "
                              "например, слишком длинный список скрытых групп)")
            .arg(sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, -1));
    }
    if (message.startsWith(QStringLiteral("too many terms in compound SELECT")))
        return QStringLiteral("в запросе слишком много частей UNION (больше %1)")
            .arg(sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, -1));
    if (message.startsWith(QStringLiteral("too many columns")))
        return QStringLiteral("в запросе больше %1 столбцов").arg(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1));
    if (message.startsWith(QStringLiteral("string or blob too big")) || message.startsWith(QStringLiteral("statement too long")))
        return QStringLiteral("текст запроса или значение длиннее, чем допускает SQL-машина");
    return message;
}

QString ColumnLimitProblem(sqlite3* db, const QString& file, int fields)
{
    const int limit = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
    // The limit itself is allowed: with a limit of 2000, 2000 fields pass and 2001 give the
    // message.
    if (fields <= limit)
        return QString();
    return QStringLiteral("ОШИБКА! Таблица %1 имеет %2 полей, а SQL-машина работает не более чем с %3 столбцами.")
        .arg(file)
        .arg(fields)
        .arg(limit);
}

} // namespace tallomir::dbase
