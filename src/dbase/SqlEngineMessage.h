#pragma once
// The engine's reason for a failed statement as the user reads it: a limit of the
// engine is said in Russian with what to do about it; other reasons keep the engine's
// own text, which names the column or the syntax at fault.

#include <QString>

struct sqlite3;

namespace tallomir::dbase {

QString EngineMessage(sqlite3* db);

// "ОШИБКА! Таблица <file> имеет <n> полей, а SQL-машина работает не более чем с <limit>
// столбцами." when `fields` exceeds the engine's column limit; empty otherwise.
QString ColumnLimitProblem(sqlite3* db, const QString& file, int fields);

} // namespace tallomir::dbase
