#pragma once
// SQL over the dBASE tables of one directory. SQLite runs the statements as they are
// written; the tables a statement names are read from their files (names found without
// regard to case) and the table an INSERT fills is written back as a dBASE file. As a
// dBASE engine stores them, texts longer than their field are cut to its width there;
// a number too wide for its field is an error and leaves the file as it was.

#include "common/Error.h"

#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tallomir::dbase {

class FromEarlierTable;

class SqlError : public Error {
public:
    using Error::Error;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // "PATH=<dir>", "DEFAULT DRIVER=dBASE", "ENABLE BCD=FALSE", as the callers set them.
    QStringList& params();
    void connect();      // throws SqlError (no PATH, PATH not a directory)
    void disconnect();   // closes every query on this connection
    bool connected() const;
    std::filesystem::path directory() const;
    // For a directory of files only this program writes, and only by replacing them with
    // a rename (a snapshot directory): its tables are mapped, not read into memory
    // (TableRead). Off by default; takes effect at the next connect().
    void setTablesMapped(bool mapped);
    // After connect(): the table `table` (its file's name without ".dbf", any case), as
    // its file is now, is read as this program's writer left it: its numbers without the
    // check before the first row, its records without a look at their deletion flags
    // (the writer writes no deleted record). For a file this program wrote and whose
    // identity the caller has found unchanged since it reached the disk. Lasts until the
    // file changes or the connection ends.
    void trustNumbers(const QString& table);
    // After connect(): the next INSERT ... SELECT that fills the table `table` with columns
    // of one other table may start from `earlierTarget`, the file that very statement made
    // of `earlierSource`, an earlier version of that table's file: when the two versions
    // differ only in the bytes of some records, only those records are converted again (see
    // SqlTables::ConvertedBefore); the file is the same as converting them all. For files
    // this program wrote and whose identities the caller has found unchanged since they
    // reached the disk. Lasts for that statement, or until the connection ends.
    // `begun`: the copy of `earlierTarget`'s records into the new file, begun by the caller
    // beforehand (used when it makes the file the statement fills, as the statement would).
    void convertedBefore(const QString& table, const std::filesystem::path& earlierTarget,
                         const std::filesystem::path& earlierSource, std::shared_ptr<FromEarlierTable> begun = {});
    // The records of tables read in place that the engine was handed since connect(): a
    // scan passes over those its conditions reject on their bytes (for tests and
    // benchmarks).
    std::uint64_t recordsHandedInPlace() const;

    struct Impl;
    Impl& impl();

private:
    std::unique_ptr<Impl> d_;
};

// The records the conversions of this process took as they were from an earlier file
// rather than converting them again (Database::convertedBefore), for tests and benchmarks.
std::uint64_t RecordsTakenFromEarlier();

class Query {
public:
    explicit Query(Database& database);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QStringList& sql();          // the statement, one or more lines
    void execSql();              // without result; throws SqlError
    void open();                 // runs a SELECT and holds all its rows; throws SqlError
    void close();
    bool active() const;

    int recordCount() const;
    void first();
    void next();
    bool eof() const;
    int recordNumber() const;    // 0-based position of the current record

    int fieldCount() const;
    QString fieldName(int position) const;
    int fieldPosition(QStringView name) const;  // without case; -1 if none
    // The current record's value: QString, int (small integer and integer columns),
    // double, QDate, bool, or a null QVariant for a blank field.
    QVariant field(int position) const;
    QVariant fieldByName(QStringView name) const;
    // What field(position).toDouble() and .toString() give, without making the QVariant:
    // for a walk that reads every field of every record.
    double fieldAsDouble(int position) const;
    QString fieldAsString(int position) const;
    // The UTF-8 bytes of the current record's text value (the view lasts as long as the
    // result); none for a blank field, a number, a date or a blob.
    std::optional<QByteArrayView> fieldUtf8(int position) const;

private:
    friend class Database;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tallomir::dbase
