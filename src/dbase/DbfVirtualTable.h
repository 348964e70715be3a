#pragma once
// A dBASE table the SQL engine reads in place, straight from the file's bytes held in
// memory: nothing is copied before a statement runs, and each value is decoded as the
// engine asks for it, exactly as a table copied into the engine would hold it. The
// engine's comparisons of a numeric field with a value (a store's "NP=3") are handed to
// the scan, which passes over the records whose bytes certainly fail them; the engine
// still tests every record it is handed. A table joined to a larger one finds its
// records by a numeric key through a lookup of its own. An ORDER BY of the table's own
// fields is the scan's too: it sorts the records that may meet the conditions as the
// engine's sorter would (ties in file order) and hands them over in that order.

#include "dbase/DbfTable.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

struct sqlite3;

namespace tallomir::dbase {

class InPlaceTables {
public:
    // Registers the module on `db`; the object is the module's and lives as long as the
    // connection.
    static InPlaceTables& Register(sqlite3* db);

    // The module's name in "CREATE VIRTUAL TABLE <key> USING dbf(<id>)".
    static constexpr const char* ModuleName = "dbf";

    // Holds `table` for the table `key` is about to become; returns its id.
    int Add(const QString& key, const DbfTable& table);
    bool Holds(const QString& key) const { return ids_.count(key) != 0; }
    // How the statements prepared from now on read the table `key`: alone; as the
    // largest of several, scanned once in file order as the outer loop (a comparison with
    // another table's field is left to the engine, so no plan scans it again for each row
    // of the others); or beside a larger one, its records found by the value of a numeric
    // field as through an index of the engine's own.
    enum class Role { Alone, Scanned, LookedUp };
    void SetRole(const QString& key, Role role);
    Role RoleOf(int id) const;
    // Forgets the table behind `key`, after the engine has dropped it.
    void Forget(const QString& key);

    // The fault of the last value that could not be read (a damaged field), if any, with
    // the table's own message; taken once.
    std::optional<QString> TakeFailure();

    // The records the scans of these tables have handed to the engine so far: the others
    // were passed over on their bytes alone, by the conditions the engine gave the scan.
    std::uint64_t RecordsHanded() const { return handed_; }

    // Whether scans opened from now on sort the records by the statement's ORDER BY
    // themselves (the default) or leave the sorting to the engine, in this process (for
    // tests and benchmarks that compare the two).
    static void HandOrderedRecords(bool ordered);

    // For the module.
    const DbfTable* Find(int id) const;
    void CountHanded() { ++handed_; }
    void Fail(const QString& text) { failure_ = text; }

private:
    InPlaceTables() = default;

    int nextId_ = 1;
    std::map<int, DbfTable> tables_;
    std::map<QString, int> ids_;
    std::map<int, Role> roles_;
    std::optional<QString> failure_;
    std::uint64_t handed_ = 0;
};

} // namespace tallomir::dbase
