#pragma once
// The record of the list a store showed last in a view, kept in the store's snapshot
// directory so that the next refresh, in this process or another one (the window, a
// tallomir-cli run, the next morning's start), compares with it. It is written whole
// through ReplaceFile, and its length and checksum are part of it: a record that is
// missing, cut short or changed reads as no previous list, never as another one.
//
// The file is UTF-8 text: the line "tallomir previous list 1", a line with the length of
// the rest in bytes and its CRC-32 in eight hexadecimal digits, then the rest: the lines "taken"
// (UTC, ISO 8601 with milliseconds), "view" (simple or extended), "source", "query" and
// "items" (their count), each a key and its value separated by a tab, then one line per
// item: number, name, unit and balance, separated by tabs, each escaped as AppendTsvCell does.

#include "common/ViewMode.h"
#include "stocklist/ListChanges.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <sys/types.h>

namespace tallomir {

// "previous-simple.lst", "previous-extended.lst".
QString PreviousListFileName(ViewMode view);

QByteArray EncodePreviousList(const BalanceList& list);
// nullopt for anything that is not a whole record.
std::optional<BalanceList> DecodePreviousList(const QByteArray& bytes);

// The record of `view` in `snapshotDir` (ending with "/"); nullopt when there is none
// or it is not whole.
std::optional<BalanceList> ReadPreviousList(const QString& snapshotDir, ViewMode view);

// Makes `list` the record of its view in `snapshotDir`. On failure the old record stays
// whole and `reason` (when given) says why. Also removes what a write killed midway left
// of the record: only while the caller holds the directory's SnapshotLock.
bool WritePreviousList(const QString& snapshotDir, const BalanceList& list, QString* reason = nullptr);

// What a list was made from, as far as a record can be known to hold it without a
// look at its items: the rows of one remembered pass (PassMemory::passNumber), the
// list's source and its query.
struct ListOrigin {
    quint64 pass = 0;
    QString source;
    QString query;
    bool operator==(const ListOrigin&) const = default;
};

// The records a process read or wrote last, kept with the identity of their files (device,
// inode, size, times): the window's next refresh does not read back the record it wrote
// itself, and reads it again only when the file is no longer the one it saw (another
// process wrote it, someone changed or removed it). Used under the directory's lock.
class PreviousListMemory {
public:
    // The record of `view` in `snapshotDir`, nullptr when there is none or it is not
    // whole; valid until the next call.
    const BalanceList* read(const QString& snapshotDir, ViewMode view);
    // WritePreviousList, the list remembered as its record's. The list remembered before
    // is handed to `replaced` (when given) rather than freed here: a caller in a hurry
    // frees it later.
    bool write(const QString& snapshotDir, BalanceList list, QString* reason = nullptr,
               BalanceList* replaced = nullptr);
    // Right after `read` gave a record: whether it holds exactly the list made from
    // `origin`, noted by `noteHolds` since the file was last read or written (a file that
    // changed meanwhile was read anew, and nothing is noted of it yet).
    bool holds(const QString& snapshotDir, ViewMode view, const ListOrigin& origin) const;
    // The record read or written last holds exactly the list made from `origin`.
    void noteHolds(const QString& snapshotDir, ViewMode view, ListOrigin origin);

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0;   // nanoseconds
        qint64 changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> StampOf(const QString& file);

    struct Seen {
        std::optional<Stamp> stamp;   // none: not to be trusted for another read
        BalanceList list;
        std::optional<ListOrigin> holds;
    };
    std::map<QString, Seen> seen_;   // by the record's path
};

} // namespace tallomir
