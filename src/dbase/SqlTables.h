#pragma once
// The dBASE files of one directory as tables of an SQLite connection: a table is read
// into SQLite when a statement first names it (again when its file has changed since),
// and written back to its file after a statement changed it.

#include "dbase/DbfTable.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>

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
    SqlTables(sqlite3* db, std::filesystem::path directory, std::function<void()> beforeDrop = {});

    // Makes every name of `names` that is a .dbf file of the directory (found without
    // regard to case) a current table of the connection. Throws SqlError or DbfError.
    void Prepare(const QStringList& names);

    // The key of a loaded table named `name` (any case); empty when there is none.
    QString Loaded(const QString& name) const;

    // Writes the connection's table back to its file, through a temporary file.
    void WriteBack(const QString& key);

private:
    struct Table {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::vector<DbfField> fields;
        CodePage codePage = CodePage::Cp866;
    };

    std::map<QString, std::filesystem::path> DbfFiles() const;
    bool Current(const Table& table) const;
    void Load(const QString& key, const std::filesystem::path& file);
    void Remember(Table& table) const;

    void Drop(const QString& key);

    sqlite3* db_;
    std::filesystem::path directory_;
    std::function<void()> beforeDrop_;
    std::map<QString, Table> tables_;
};

// "ОШИБКА! ..." with SQLite's own message.
[[noreturn]] void ThrowSqlite(sqlite3* db, const QString& what);

} // namespace tallomir::dbase
