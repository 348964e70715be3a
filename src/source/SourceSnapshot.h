#pragma once
// The snapshot of one task's accounting tables: every later step reads these copies,
// never the accounting directory, which is only read.

#include <QDate>
#include <QString>

namespace tallomir {

class EventLog;
class UserMessages;

// programDir + "Temp" + (storeIndex + 1) + "/": a directory of its own for every task.
QString SnapshotDirOf(const QString& programDir, int storeIndex);

// The directory to copy into: `wantedDir`, created (one level) when missing; `programDir`
// itself, with a log line, when it cannot be created.
QString PrepareSnapshotDir(const QString& wantedDir, const QString& programDir, EventLog& log);

// Copies the month's balance table (or, with a warning, the previous month's) and the
// store, group, subgroup and nomenclature tables from `accountingDir`, and the two
// working-table templates from `templateDir` (normally the program directory), into
// `snapshotDir`. Names inside the accounting tree are found without regard to case.
// `today` chooses the month. Stops at the first copy that fails, logs it and returns
// false; the copies made before it stay.
bool CopySourceTables(const QString& accountingDir, const QString& snapshotDir,
                      const QString& templateDir, const QDate& today, EventLog& log,
                      UserMessages& messages);

} // namespace tallomir
