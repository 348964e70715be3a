#pragma once
// dBASE tables as DOS and Windows accounting programs write them: a reader that never
// reads past its buffer and a writer that never leaves a half-written file.

#include "common/CodePage.h"
#include "common/Error.h"
#include "common/ReplaceFile.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QFile;

namespace tallomir::dbase {

// Every fault of a table: the text names the file and what is wrong (and the record and
// field for a bad value).
class DbfError : public Error {
public:
    using Error::Error;
};

struct DbfField {
    QString name;     // as in the header, cut at the first NUL
    char type = 'C';  // 'C' 'N' 'F' 'D' 'L' 'I' 'B' 'Y' 'M' 'G' 'P' ...
    int length = 0;
    int decimals = 0;
    int offset = 0;   // within the record; the deletion flag is byte 0
};

// How a field reaches the program (and the SQL engine).
enum class ValueKind { Text, SmallInt, Integer, Double, Date, Logical, MemoPointer };
ValueKind KindOf(const DbfField& field);

// NULL, text (already decoded from the table's code page), whole number, floating point,
// date, logical.
using DbfValue = std::variant<std::monostate, QString, std::int64_t, double, QDate, bool>;

// How a table's bytes reach memory. A mapping costs nothing up front, but when the file
// is cut short under it, reading the lost pages ends the program (SIGBUS): only for files
// that are replaced by a rename and never changed in place, as the snapshot's own copies
// and working tables are. A table of the accounting directory, which the accounting
// program writes whenever it likes, is read into memory.
enum class TableRead { Copy, Map };

// Whether the records' deletion flags are read at opening (which reads a byte of every
// record, so every page of the file), or every counted record is live: for a file this
// program wrote, which writes no deleted record, unchanged since.
enum class RecordFlags { Read, AllLive };

class DbfTable {
public:
    static DbfTable Open(const std::filesystem::path& file, TableRead read = TableRead::Copy,
                         RecordFlags flags = RecordFlags::Read);   // throws DbfError
    // A table whose bytes are already in memory; `file` names it in messages.
    static DbfTable Parse(const std::filesystem::path& file, QByteArray bytes);

    const std::filesystem::path& path() const;
    std::uint8_t version() const;
    CodePage codePage() const;
    QDate lastUpdate() const;                                  // invalid when the header's is
    const std::vector<DbfField>& fields() const;
    int fieldIndex(QStringView name) const;                    // without case; -1 if none

    // Live records only, in file order: deleted ones are skipped, a partial last record
    // and records the header does not yet count are not seen.
    std::size_t recordCount() const;
    DbfValue value(std::size_t record, int field) const;       // throws DbfError on garbage

    // The field's bytes as the file holds them, for readers that decode in bulk.
    QByteArrayView raw(std::size_t record, int field) const;
    // The record's number in the file (0-based, deleted records counted), as messages give it.
    std::size_t physicalRecord(std::size_t record) const;

    // For a reader going through the records in file order (a scan, a conversion): on a
    // mapped table, the pages of the records some megabytes behind `record` leave the
    // process's memory as it passes them, so a scan holds a window of the file rather
    // than all of it; the file keeps them and a later read brings them back. Nothing for a
    // table read into memory. Safe from several threads.
    void passing(std::size_t record) const;

private:
    struct Data;
    static DbfTable Build(const std::filesystem::path& file, QByteArray bytes, std::shared_ptr<QFile> mapping,
                          RecordFlags flags = RecordFlags::Read);
    static void ReleaseMapped(const Data& data, qsizetype until);
    std::shared_ptr<const Data> d_;
};

struct NewField {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool operator==(const NewField&) const = default;
};

// Writes a whole table under a temporary name in the target's directory; commit()
// finishes the header, flushes to disk (unless `sync` says not to) and renames it into
// place. Destroyed without commit(), it removes the temporary file and leaves any old
// table untouched.
class DbfWriter {
    struct State;

public:
    DbfWriter(std::filesystem::path file, std::vector<NewField> fields,
              CodePage codePage = CodePage::Cp866, FileSync sync = FileSync::ToDisk);
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    // One record, a value per field; a text too long for its field or a number too wide
    // is a DbfError, never a silent cut.
    void append(const std::vector<DbfValue>& record);

    // The same record by record, field by field, for callers that hold values in other
    // forms (an SQL engine's UTF-8 texts): startRecord(), a put for each field that is not
    // blank, finishRecord(). A put that fails throws as append() does and drops the record.
    void startRecord();
    void putText(int field, std::string_view utf8);
    void putInteger(int field, std::int64_t value);
    void putReal(int field, double value);
    void putValue(int field, const DbfValue& value);
    void finishRecord();

    void commit();

    // Records put apart from the writer, on another thread as well, and appended to it in
    // one piece: the puts of a block only read the writer's fields.
    class Block {
    public:
        explicit Block(const DbfWriter& writer);
        void startRecord();
        void putText(int field, std::string_view utf8);
        void putInteger(int field, std::int64_t value);
        void putReal(int field, double value);
        void putValue(int field, const DbfValue& value);
        // The bytes of a number field of a table read by DbfTable, into number field
        // `field` as putting the value the reader makes of them would write it, without
        // making the value; false, nothing written, when that takes the value (then put
        // it). `whole`: the source field has no decimals.
        bool putNumberBytes(int field, QByteArrayView raw, bool whole);
        // The same for a text field of a table of `codePage`: its bytes as they are when
        // the writer's code page is the same and each byte comes back as itself.
        bool putTextBytes(int field, QByteArrayView raw, CodePage codePage);
        void finishRecord();
        std::size_t bytes() const { return bytes_.size(); }

    private:
        friend class DbfWriter;
        template <typename Put>
        void PutField(int field, Put put);

        const State* state_;
        std::string bytes_;   // whole records, and the one being put at recordStart_
        std::size_t recordStart_ = 0;
        bool inRecord_ = false;
        std::uint32_t count_ = 0;
    };
    // The block's whole records after those appended so far; the block is empty after.
    void append(Block& block);
    // `records` whole records of this writer's layout as they stand in the open file `fd`
    // from `offset` on (a table this writer's layout made before), after those appended so
    // far, copied without passing through memory.
    void appendRecordsFrom(int fd, qint64 offset, std::uint32_t records);
    // The block's one whole record in place of record `record` (0-based) of those appended
    // so far; the block is empty after.
    void replaceRecord(std::size_t record, Block& block);
    // Starts writing what was appended so far to disk, without waiting for it (see
    // ReplacingFile::writeBehind).
    void writeBehind();
    // The length of each record: 1 (the deletion flag) + the fields' lengths.
    int recordLength() const;
    // The header as commit() would write it now: today's date, the records appended so far.
    QByteArray header() const;

private:
    std::unique_ptr<State> s_;
    Block records_;   // of the writer's own puts, until they are flushed

    void Flush();
};

} // namespace tallomir::dbase
