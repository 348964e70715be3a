/*
 * Maps dBASE fields to SQLite columns: names, declared types, number conversion and UTF-8 text.
 * ColumnDefinitions joins the names and types into one column list, and AffinityOf is derived from
 * that same declared type, so the conversion in StoredNumber follows the declaration.
 * FieldDecoding gathers a table, the kind of each field and the code page's table once, so that
 * decoding a record looks nothing up again.
 */
#include "dbase/SqlColumns.h"

#include "dbase/RussianCollation.h"
#include "dbase/SqlTables.h"

#include <limits>
#include <string_view>

namespace tallomir::dbase {

QString Quoted(const QString& name)
{
    QString escaped = name;
    // An inner quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

std::vector<QString> ColumnNames(const std::vector<DbfField>& fields)
{
    std::vector<QString> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QString name = fields[i].name;
        const auto taken = [&names](const QString& candidate) {
            for (const QString& other : names)
                if (other.compare(candidate, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        // Positions count from 1: fields QTY, qty and an unnamed third one become QTY, qty_2 and
        // FIELD_3.
        if (name.isEmpty() || taken(name))
            name = QStringLiteral("%1_%2").arg(name.isEmpty() ? QStringLiteral("FIELD") : name).arg(i + 1);
        names.push_back(name);
    }
    return names;
}

const char* ColumnTypeOf(const DbfField& field)
{
    switch (KindOf(field)) {
    case ValueKind::Text: return TextColumnType;
    case ValueKind::SmallInt: return SmallIntColumnType;
    case ValueKind::Integer: return IntegerColumnType;
    case ValueKind::Double: return DoubleColumnType;
    case ValueKind::Date: return DateColumnType;
    case ValueKind::Logical: return LogicalColumnType;
    case ValueKind::MemoPointer: return MemoColumnType;
    }
    return MemoColumnType;
}

QString ColumnDefinitions(const std::vector<DbfField>& fields)
{
    const std::vector<QString> names = ColumnNames(fields);
    QString columns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char* type = ColumnTypeOf(fields[i]);
        columns += (i ? QStringLiteral(", ") : QString()) + Quoted(names[i]) + u' ' + QLatin1StringView(type);
        // Declared on the column, the collation applies to comparisons and ORDER BY without the
        // statement naming it.
        if (KindOf(fields[i]) == ValueKind::Text)
            columns += QStringLiteral(" COLLATE ") + QLatin1StringView(RussianCollationName);
    }
    return columns;
}

Affinity AffinityOf(const DbfField& field)
{
    // By content: two copies of the same literal need not share an address.
    const std::string_view type = ColumnTypeOf(field);
    if (type == TextColumnType)
        return Affinity::Text;
    if (type == DoubleColumnType)
        return Affinity::Real;
    return Affinity::Numeric;
}

EngineNumber StoredNumber(Affinity affinity, std::int64_t value)
{
    if (affinity == Affinity::Real)
        return {false, 0, double(value)};
    return {true, value, 0};
}

EngineNumber StoredNumber(Affinity affinity, double value)
{
    if (affinity == Affinity::Numeric) {
        // The engine's own test: exact, and strictly inside the 64-bit range.
        constexpr double Limit = 9223372036854775808.0;
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined; NaN fails the test too. 5.0 becomes the integer 5, while 2.5
        // truncates to 2, differs and stays real.
        if (value > -Limit && value < Limit) {
            const auto whole = std::int64_t(value);
            if (double(whole) == value && whole != std::numeric_limits<std::int64_t>::min()
                && whole != std::numeric_limits<std::int64_t>::max())
                return {true, whole, 0};
        }
    } else if (affinity == Affinity::Real && value == 0) {
        value = 0.0;   // a stored zero comes back without its sign
    }
    return {false, 0, value};
}

const Utf8Bytes& Utf8Table(CodePage codePage)
{
    auto build = [](CodePage page) {
        Utf8Bytes table;
        for (int byte = 0; byte < 256; ++byte) {
            const char raw = char(byte);
            table[std::size_t(byte)] = Decode(page, QByteArrayView(&raw, 1)).toStdString();
        }
        return table;
    };
    return PerCodePage(codePage, build);
}

// The struct declares table before utf8, so the code page is read from the member already moved
// in. Swapping the two declarations would read it too early.
FieldDecoding::FieldDecoding(DbfTable dbf) : table(std::move(dbf)), utf8(&Utf8Table(table.codePage()))
{
    for (const DbfField& field : table.fields())
        kinds.push_back(KindOf(field));
}

} // namespace tallomir::dbase
