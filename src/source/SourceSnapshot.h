#pragma once
// The snapshot of one task's accounting tables: every later step reads these copies,
// never the accounting directory, which is only read.

#include "source/FileCopy.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tallomir::dbase {
class FromEarlierTable;
}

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
// `today` chooses the month. Every copy holds one version of its source (see
// CopyFileConsistently). Stops at the first copy that fails, logs it (naming the
// directory at fault and why) and returns false; the copies made before it stay. Copies
// everything every time; temporaries a killed copy left behind are removed. The caller
// holds the directory's SnapshotLock. `failure`, when given, gets SnapshotCopy::failure.
bool CopySourceTables(const QString& accountingDir, const QString& snapshotDir,
                      const QString& templateDir, const QDate& today, EventLog& log,
                      UserMessages& messages, QString* failure = nullptr);

// What one copy of the snapshot did, table by table.
struct SnapshotTable {
    QString target;        // the name in the snapshot directory ("ost.dbf", ...)
    bool unchanged = false;  // the copy from the last time was kept: the source is the same
    QString source;          // the accounting table it is a copy of ("" for a template)
};

// `text` (a message about the snapshot's tables) with every copy of an accounting table
// named as that table, the copy in brackets: the user knows the accounting file.
QString NamedAfterSources(const QString& text, const QString& snapshotDir, const std::vector<SnapshotTable>& tables);

struct SnapshotCopy {
    bool copied = false;     // all seven are in place (what CopySourceTables returns)
    // Every table is the one of the last copy and the working tables are still those the
    // last conversion wrote (see NoteWorkingTablesWritten): the conversion may be skipped.
    bool unchanged = false;
    // With `unchanged`: the working tables as the SQL layer names them ("alx_ost", ...),
    // whose numbers need no check (dbase::Database::trustNumbers): this program wrote
    // them, they reached the disk before the record that says so, and they still have the
    // identities recorded then.
    QStringList trustedTables;
    std::vector<SnapshotTable> tables;   // in the order of copying, up to the one that failed
    // When the working table alx_ost is made again from a balance table whose earlier copy
    // it was converted from: that copy and that working table, each as the record holds
    // them (synced, identities unchanged), under the second names RetireForLater gave them
    // (or the balance table's own name when it was kept). The conversion may take the
    // records that did not change from there (dbase::Database::convertedBefore).
    struct Earlier {
        std::filesystem::path balance;
        std::filesystem::path stockTable;
        // When the balance table was copied anew: the copy of the earlier stock table's
        // records into the new one, begun before the balance table's copy so that the two
        // go at once (its template's layout as it was then).
        std::shared_ptr<dbase::FromEarlierTable> begun;
    };
    std::optional<Earlier> earlierStock;
    // Second names of the big copies this one replaced (RetireForLater): their space is
    // freed by RemoveRetired once the list is shown; a later copy removes what is left.
    std::vector<std::filesystem::path> retired;
    // When the copy failed for a cause on our side or in time (the snapshot directory cannot
    // take the copy, or the table kept changing), or because the accounting directory
    // itself is missing or cannot be read (then before any warning about the month): the
    // line that names the place and the cause, which the user must see instead of the
    // general message about the accounting directory.
    QString failure;
};

// CopySourceTables, keeping the copy of a source whose identity (size, last-write time to
// the nanosecond, device and inode) is the one recorded at its last copy when that copy is
// still intact in the snapshot directory. A last-write time of the last two seconds (or
// one in the future) proves nothing on shares with coarse timestamps: such a file is
// copied. Only copies a record written to disk marks as synced are kept (a copy only
// written may have lost its bytes in a power loss and kept its identity). The two
// templates are kept only when all five sources are, and the working tables are those
// recorded by NoteWorkingTablesWritten. Also removes temporaries a killed
// copy left behind. The caller holds the directory's SnapshotLock. `progress` hears
// (tables done, 7) after each table.
SnapshotCopy CopySourceTablesReusing(const QString& accountingDir, const QString& snapshotDir,
                                     const QString& templateDir, const QDate& today, EventLog& log,
                                     UserMessages& messages,
                                     const std::function<void(int done, int total)>& progress = {});

// Records the working tables "alx_ost.dbf" and "alx_edizm.dbf" of `snapshotDir` as the
// conversion has just written them, so that the next CopySourceTablesReusing over
// unchanged sources keeps them, in this process or another: the copies and working tables
// are flushed to disk, then the record that marks them synced. Call it after a conversion
// that succeeded, under the lock. Returns "" or, when a file could not be flushed or the
// record could not be written, the log line that says so (the next refresh then copies
// and converts again).
QString NoteWorkingTablesWritten(const QString& snapshotDir);

// Makes the next CopySourceTablesReusing copy the templates again and so the conversion
// run again: after a refresh that failed on working tables it had kept, which may be the
// reason it failed (a table cut short by a power loss, say). Under the lock. Returns ""
// or the log line saying the record could not be written.
QString ForgetWorkingTables(const QString& snapshotDir);

// The identities of the seven tables in `snapshotDir` (size -1 for one that is missing),
// in the order of copying: any copy or conversion into the directory changes them.
std::vector<FileIdentity> SnapshotIdentities(const QString& snapshotDir);

// The file that holds the identities of the copied sources.
inline constexpr const char* SnapshotSourcesFileName = "tallomir.sources";

} // namespace tallomir
