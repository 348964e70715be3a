#pragma once
// The dBASE files of one directory as tables of an SQLite connection. A table a statement
// only reads is read in place from the file's bytes; a table a statement changes is copied
// into SQLite and written back to its file afterwards. Either is made again when its file
// has changed since.

#include "dbase/ChangedRecords.h"
#include "dbase/DbfTable.h"
#include "dbase/DbfVirtualTable.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

struct sqlite3;

namespace tallomir::dbase {

// Declared column types; the query results take their value types from them.
inline constexpr const char* TextColumnType = "TEXT";
inline constexpr const char* SmallIntColumnType = "SMALLINT";
inline constexpr const char* IntegerColumnType = "INTEGER";
inline constexpr const char* DoubleColumnType = "DOUBLE";
inline constexpr const char* DateColumnType = "DATE";
inline constexpr const char* LogicalColumnType = "BOOLEAN";
inline constexpr const char* MemoColumnType = "MEMO";

class SqlTables {
public:
    // `beforeDrop` is called just before a table is dropped (to be read again or because
    // its file is gone): SQLite drops no table while any statement of the connection reads.
    // It gets the table's key when only the statements that read that table must be done
    // with it, an empty text when every statement must.
    SqlTables(sqlite3* db, std::filesystem::path directory,
              std::function<void(const QString& readersOf)> beforeDrop = {}, TableRead read = TableRead::Copy);

    // Makes every name of `names` that is a .dbf file of the directory (found without
    // regard to case) a current table of the connection, `target` (the table the statement
    // changes, if any) a copied one. Of several tables a statement reads, the largest is
    // scanned as the outer loop and the others are found by their join key (see
    // InPlaceTables::Role). Throws SqlError or DbfError (a damaged number is found as the
    // table is read, whichever way).
    // `checkNumbers` false leaves the numbers of a table read in place unchecked for a
    // caller that reads every row to the end and stops at the first damaged one anyway;
    // the next statement prepared with the check makes it.
    void Prepare(const QStringList& names, const QString& target, bool checkNumbers = true);

    // "INSERT INTO <target> SELECT ..." into a target whose file holds no live record: the
    // SELECT's rows go straight into a new file of the target, as the engine would have
    // stored them and written them back, without holding them in the engine. Returns
    // false, having changed nothing, when the statement has another form or a value needs
    // the engine's own conversion: the caller runs it the ordinary way then.
    // `beforeWrite(key)` runs just before the target's file is replaced. Throws SqlError
    // or DbfError as the ordinary way would, the target's file left as it was.
    bool InsertStreamed(const QString& statement, const std::function<void(const QString&)>& beforeWrite);
    // The files of an earlier run of the next InsertStreamed into the table `name`: `target`
    // is what it made of `source`, an earlier version of its one source table's file.
    // When the source's file now differs from `source` only in some records' bytes
    // (ChangedRecords), only those are converted again and the others taken from `target`:
    // the same file as converting every record. Otherwise, or at any doubt, every record
    // is converted. For files this program wrote and replaces only by a rename, whose
    // identities the caller found unchanged since they reached the disk. Used once.
    // `begun`, when given, is the copy of `target`'s records already begun by the caller
    // (taken when it makes the file this statement fills, as this statement would make it).
    struct Earlier {
        EarlierFiles files;
        std::shared_ptr<FromEarlierTable> begun;
    };
    void ConvertedBefore(const QString& name, Earlier earlier);
    // The records all connections of this process took from such earlier files.
    static std::uint64_t TakenFromEarlier();
    // For "INSERT INTO t [(columns)] SELECT ...", once its tables are loaded: a number field
    // of t filled straight from a field of a loaded table that holds no numbers (L, M, D,
    // C) throws DbfError naming that table, the field and its type (CheckNumberSource).
    void CheckInsertSources(const QString& statement);

    // The file of the table `name` (any case), as it is now, is as the writer left it:
    // numbers the reader reads back and no deleted record, as one this connection wrote
    // (see Database::trustNumbers).
    void TrustNumbers(const QString& name);

    // The key of a loaded table named `name` (any case); empty when there is none.
    QString Loaded(const QString& name) const;

    // Writes the connection's table back to its file, through a temporary file.
    void WriteBack(const QString& key);

    // The message of a damaged value met by the engine in a table read in place; taken once.
    std::optional<QString> TakeReadFailure();

    // The records the scans of tables read in place handed to the engine (InPlaceTables).
    std::uint64_t RecordsHandedInPlace() const;

private:
    struct Table {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::vector<DbfField> fields;
        CodePage codePage = CodePage::Cp866;
        std::optional<DbfTable> inPlace;   // the file's bytes, for a table read in place
        std::size_t records = 0;
        bool numbersChecked = false;
    };

    std::map<QString, std::filesystem::path> DbfFiles() const;
    bool Current(const Table& table) const;
    // A new entry for `file`, read now (its size and time taken first: a change while we
    // read shows as a change next time).
    // `everyRecord`: deleted records are taken as live ones (the caller reads records by
    // their number in the file).
    Table Read(const std::filesystem::path& file, bool everyRecord = false) const;
    void Copy(const QString& key, Table entry);
    void ReadInPlace(const QString& key, Table entry, bool checkNumbers);
    void Remember(Table& table) const;
    // Notes the file `file` of the table `key` as this connection has just written it;
    // returns true.
    bool Written(const std::filesystem::path& file, const QString& key);

    void Drop(const QString& key);
    // Drops whatever the connection holds as `key`, for a new table of that name.
    void ClearWay(const QString& key);

    sqlite3* db_;
    std::filesystem::path directory_;
    std::function<void(const QString& readersOf)> beforeDrop_;
    std::map<QString, Table> tables_;
    std::map<QString, Earlier> earlier_;   // by the key of the table to be filled
    // Size and time of the files this connection wrote, as they were after the writing.
    std::map<std::filesystem::path, std::pair<std::uintmax_t, std::filesystem::file_time_type>> written_;
    InPlaceTables* inPlace_;
    TableRead read_;
};

// "ОШИБКА! ..." with SQLite's own message.
[[noreturn]] void ThrowSqlite(sqlite3* db, const QString& what);

} // namespace tallomir::dbase
