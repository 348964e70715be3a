#pragma once
// How the fields of a dBASE table become columns of the SQL engine, shared by the tables
// copied into the engine and the tables it reads in place: names, declarations and the
// decoding of each field's bytes.

#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"

#include <QString>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tallomir::dbase {

QString Quoted(const QString& name);

// Column names as the header gives them; a duplicate or empty one gets its position.
std::vector<QString> ColumnNames(const std::vector<DbfField>& fields);

// The declared type of the field's column (TextColumnType and the others).
const char* ColumnTypeOf(const DbfField& field);

// "\"NAME\" TEXT COLLATE RU, \"QTY\" DOUBLE, ...": the column list of a table of `fields`,
// the same whichever way the engine holds it, so results are typed and sorted alike.
QString ColumnDefinitions(const std::vector<DbfField>& fields);

// The conversion the engine applies to a value stored in a column of the declared type:
// a whole REAL becomes an INTEGER in INTEGER and NUMERIC columns, every number a REAL in
// DOUBLE ones. Values read in place get it too, so both ways give the same values.
enum class Affinity { Text, Numeric, Real };
Affinity AffinityOf(const DbfField& field);

struct EngineNumber {
    bool isInteger = false;
    std::int64_t integer = 0;
    double real = 0;
};

// A number as a column of `affinity` stores it (a text column keeps it as it is).
EngineNumber StoredNumber(Affinity affinity, std::int64_t value);
EngineNumber StoredNumber(Affinity affinity, double value);

// Single-byte code page to UTF-8, one table per code page: texts go to the engine without
// a detour through UTF-16.
using Utf8Bytes = std::array<std::string, 256>;
const Utf8Bytes& Utf8Table(CodePage codePage);

// One table's fields as the decoder walks them.
struct FieldDecoding {
    DbfTable table;
    std::vector<ValueKind> kinds;
    const Utf8Bytes* utf8 = nullptr;

    explicit FieldDecoding(DbfTable dbf);

    // The bytes of live record `record`: its fields lie at their offsets from here.
    const char* Record(std::size_t record) const
    {
        // Readers go through the records in order: what lies far behind leaves memory.
        if ((record & 4095) == 0)
            table.passing(record);
        return RecordAnywhere(record);
    }
    // The same for a reader that goes through them in another order: nothing leaves memory.
    const char* RecordAnywhere(std::size_t record) const
    {
        return table.raw(record, 0).data() - table.fields()[0].offset;
    }

    // Throws the table's DbfError when numeric field `column` of `record` is not a number.
    void Check(std::size_t record, const char* bytes, int column) const
    {
        const DbfField& field = table.fields()[std::size_t(column)];
        std::int64_t integer = 0;
        double real = 0;
        if (ParseNumber(QByteArrayView(bytes + field.offset, field.length), kinds[std::size_t(column)] != ValueKind::Double,
                        integer, real)
            == NumberParse::Bad)
            table.value(record, column);
    }

    // Field `column` of `record` (whose bytes are `bytes`) into `sink`: sink.Null(),
    // sink.Integer(std::int64_t), sink.Real(double) or sink.Text(const char*, int), the
    // text valid until the next call with the same `buffer`. Garbage throws the table's
    // DbfError naming the file, record and field.
    template <typename Sink>
    void Decode(std::size_t record, const char* bytes, int column, std::string& buffer, Sink& sink) const
    {
        const DbfField& field = table.fields()[std::size_t(column)];
        QByteArrayView raw(bytes + field.offset, field.length);
        const ValueKind kind = kinds[std::size_t(column)];
        if (kind == ValueKind::Text) {
            while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
                raw.chop(1);
            buffer.clear();
            for (char byte : raw) {
                const unsigned char code = static_cast<unsigned char>(byte);
                if (code < 0x80)
                    buffer.push_back(byte);
                else
                    buffer += (*utf8)[code];
            }
            sink.Text(buffer.data(), int(buffer.size()));
            return;
        }
        if (field.type == 'N' || field.type == 'F') {
            std::int64_t integer = 0;
            double real = 0;
            switch (ParseNumber(raw, kind != ValueKind::Double, integer, real)) {
            case NumberParse::Null: sink.Null(); return;
            case NumberParse::Integer: sink.Integer(integer); return;
            case NumberParse::Real: sink.Real(real); return;
            case NumberParse::Bad: break;   // the table's own reading throws, naming the record
            }
        }
        const DbfValue value = table.value(record, column);
        if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            sink.Integer(*integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            sink.Real(*real);
        } else if (const auto* date = std::get_if<QDate>(&value)) {
            char text[16];
            const int length =
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year(), date->month(), date->day());
            buffer.assign(text, std::size_t(length));
            sink.Text(buffer.data(), int(buffer.size()));
        } else if (const auto* truth = std::get_if<bool>(&value)) {
            sink.Integer(*truth ? 1 : 0);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            buffer = text->toStdString();
            sink.Text(buffer.data(), int(buffer.size()));
        } else {
            sink.Null();
        }
    }
};

} // namespace tallomir::dbase
