#include "dbase/SqlTables.h"

#include "dbase/DbfFormat.h"
#include "dbase/RussianCollation.h"
#include "dbase/SqlDatabase.h"

#include <array>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace tallomir::dbase {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

QString Quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

void Execute(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "?");
        sqlite3_free(message);
        throw SqlError(QStringLiteral("ОШИБКА! Ошибка базы данных: %1\nЗапрос: %2").arg(text, sql));
    }
}

Statement Compile(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        ThrowSqlite(db, sql);
    return Statement(statement, &sqlite3_finalize);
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

// Column names as the header gives them; a duplicate or empty one gets its position.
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
        if (name.isEmpty() || taken(name))
            name = QStringLiteral("%1_%2").arg(name.isEmpty() ? QStringLiteral("FIELD") : name).arg(i + 1);
        names.push_back(name);
    }
    return names;
}

// Single-byte code page to UTF-8, one table per code page: texts go to SQLite without
// a detour through UTF-16.
const std::array<std::string, 256>& Utf8Table(CodePage codePage)
{
    auto build = [](CodePage page) {
        std::array<std::string, 256> table;
        for (int byte = 0; byte < 256; ++byte) {
            const char raw = char(byte);
            table[std::size_t(byte)] = Decode(page, QByteArrayView(&raw, 1)).toStdString();
        }
        return table;
    };
    return PerCodePage(codePage, build);
}

void BindText(sqlite3_stmt* insert, int column, QByteArrayView raw, const std::array<std::string, 256>& utf8,
              std::string& buffer)
{
    while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
        raw.chop(1);
    buffer.clear();
    for (char byte : raw) {
        const unsigned char code = static_cast<unsigned char>(byte);
        if (code < 0x80)
            buffer.push_back(byte);
        else
            buffer += utf8[code];
    }
    sqlite3_bind_text(insert, column, buffer.data(), int(buffer.size()), SQLITE_STATIC);
}

void BindValue(sqlite3_stmt* insert, int column, const DbfValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(insert, column, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(insert, column, *real);
    } else if (const auto* date = std::get_if<QDate>(&value)) {
        char text[16];
        const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year(), date->month(), date->day());
        sqlite3_bind_text(insert, column, text, length, SQLITE_TRANSIENT);
    } else if (const auto* truth = std::get_if<bool>(&value)) {
        sqlite3_bind_int(insert, column, *truth ? 1 : 0);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        const QByteArray bytes = text->toUtf8();
        sqlite3_bind_text(insert, column, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(insert, column);
    }
}

// A column value of the connection as the field of the file takes it.
DbfValue ValueFor(const DbfField& field, sqlite3_stmt* row, int column, const std::filesystem::path& file)
{
    const int type = sqlite3_column_type(row, column);
    if (type == SQLITE_NULL)
        return std::monostate();
    const auto text = [row, column] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    };
    switch (field.type) {
    case 'C':
        return text();
    case 'N': case 'F':
        if (type == SQLITE_INTEGER)
            return std::int64_t(sqlite3_column_int64(row, column));
        if (type == SQLITE_FLOAT)
            return sqlite3_column_double(row, column);
        {
            std::int64_t integer = 0;
            double real = 0;
            const QByteArray bytes = text().toLatin1();
            switch (ParseNumber(bytes, field.decimals == 0, integer, real)) {
            case NumberParse::Integer: return integer;
            case NumberParse::Real: return real;
            case NumberParse::Null: return std::monostate();
            case NumberParse::Bad: break;
            }
            throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 не записана: в числовое поле %2 записывается «%3».")
                               .arg(TablePathText(file), field.name, text()));
        }
    case 'D': {
        const QDate date = QDate::fromString(text(), Qt::ISODate);
        if (date.isValid())
            return date;
        return std::monostate();
    }
    case 'L':
        return sqlite3_column_int64(row, column) != 0;
    default:
        return text();
    }
}

} // namespace

void ThrowSqlite(sqlite3* db, const QString& what)
{
    throw SqlError(QStringLiteral("ОШИБКА! Ошибка выполнения запроса: %1\nЗапрос: %2")
                       .arg(QString::fromUtf8(sqlite3_errmsg(db)), what));
}

SqlTables::SqlTables(sqlite3* db, std::filesystem::path directory, std::function<void()> beforeDrop)
    : db_(db), directory_(std::move(directory)), beforeDrop_(std::move(beforeDrop))
{
}

void SqlTables::Drop(const QString& key)
{
    if (beforeDrop_)
        beforeDrop_();
    Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));
}

std::map<QString, std::filesystem::path> SqlTables::DbfFiles() const
{
    std::map<QString, std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory_, error);
    for (const auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
        const std::filesystem::path& file = entries->path();
        const QString name = QString::fromStdString(file.filename().string());
        if (!name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
            continue;
        const QString key = name.chopped(4).toLower();
        // Of two names that differ only in case, the one that sorts first, so the choice
        // does not depend on the directory's order.
        const auto found = files.find(key);
        if (found == files.end() || file.filename() < found->second.filename())
            files[key] = file;
    }
    if (error) {
        throw SqlError(QStringLiteral("ОШИБКА! Каталог базы данных %1 не читается: %2.")
                           .arg(TablePathText(directory_), QString::fromLocal8Bit(error.message())));
    }
    return files;
}

bool SqlTables::Current(const Table& table) const
{
    std::error_code error;
    const auto size = std::filesystem::file_size(table.file, error);
    if (error)
        return false;
    const auto modified = std::filesystem::last_write_time(table.file, error);
    return !error && size == table.size && modified == table.modified;
}

void SqlTables::Remember(Table& table) const
{
    std::error_code error;
    table.size = std::filesystem::file_size(table.file, error);
    table.modified = std::filesystem::last_write_time(table.file, error);
}

void SqlTables::Prepare(const QStringList& names)
{
    std::map<QString, std::filesystem::path> files;
    bool listed = false;
    QStringList seen;
    for (const QString& name : names) {
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.append(key);
        const auto loaded = tables_.find(key);
        if (loaded != tables_.end() && Current(loaded->second))
            continue;
        if (!listed) {
            files = DbfFiles();
            listed = true;
        }
        const auto file = files.find(key);
        if (file != files.end()) {
            Load(key, file->second);
        } else if (loaded != tables_.end()) {
            // The file is gone: so is the table, rather than rows nobody can see on disk.
            tables_.erase(loaded);
            Drop(key);
        }
    }
}

QString SqlTables::Loaded(const QString& name) const
{
    const QString key = name.toLower();
    return tables_.count(key) ? key : QString();
}

void SqlTables::Load(const QString& key, const std::filesystem::path& file)
{
    if (tables_.erase(key))
        Drop(key);
    else
        Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));   // none, or one left by a failure

    Table entry;
    entry.file = file;
    Remember(entry);   // before reading: a change while we read shows as a change next time
    const DbfTable dbf = DbfTable::Open(file);
    entry.fields = dbf.fields();
    entry.codePage = dbf.codePage();

    const std::vector<QString> names = ColumnNames(entry.fields);
    QString create = QStringLiteral("CREATE TABLE ") + Quoted(key) + QStringLiteral(" (");
    QString insert = QStringLiteral("INSERT INTO ") + Quoted(key) + QStringLiteral(" VALUES (");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char* type = ColumnTypeOf(entry.fields[i]);
        create += (i ? QStringLiteral(", ") : QString()) + Quoted(names[i]) + u' ' + QLatin1StringView(type);
        if (type == TextColumnType)
            create += QStringLiteral(" COLLATE ") + QLatin1StringView(RussianCollationName);
        insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    Execute(db_, create + u')');

    try {
        Execute(db_, QStringLiteral("BEGIN"));
        const Statement statement = Compile(db_, insert + u')');
        sqlite3_stmt* row = statement.get();
        const auto& utf8 = Utf8Table(entry.codePage);
        std::vector<std::string> buffers(entry.fields.size());
        std::vector<ValueKind> kinds(entry.fields.size());
        for (std::size_t i = 0; i < entry.fields.size(); ++i)
            kinds[i] = KindOf(entry.fields[i]);
        const int columns = int(entry.fields.size());
        for (std::size_t record = 0; record < dbf.recordCount(); ++record) {
            // The fields lie in their record as the header places them.
            const char* bytes = dbf.raw(record, 0).data() - entry.fields[0].offset;
            for (int column = 0; column < columns; ++column) {
                const DbfField& field = entry.fields[std::size_t(column)];
                const QByteArrayView raw(bytes + field.offset, field.length);
                const ValueKind kind = kinds[std::size_t(column)];
                if (kind == ValueKind::Text) {
                    BindText(row, column + 1, raw, utf8, buffers[std::size_t(column)]);
                } else if (field.type == 'N' || field.type == 'F') {
                    std::int64_t integer = 0;
                    double real = 0;
                    switch (ParseNumber(raw, kind != ValueKind::Double, integer, real)) {
                    case NumberParse::Null: sqlite3_bind_null(row, column + 1); break;
                    case NumberParse::Integer: sqlite3_bind_int64(row, column + 1, integer); break;
                    case NumberParse::Real: sqlite3_bind_double(row, column + 1, real); break;
                    case NumberParse::Bad: BindValue(row, column + 1, dbf.value(record, column)); break;   // throws, naming the record
                    }
                } else {
                    BindValue(row, column + 1, dbf.value(record, column));
                }
            }
            if (sqlite3_step(row) != SQLITE_DONE)
                ThrowSqlite(db_, insert);
            sqlite3_reset(row);
        }
        Execute(db_, QStringLiteral("COMMIT"));
    } catch (...) {
        if (beforeDrop_)
            beforeDrop_();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, (QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        throw;
    }
    tables_[key] = std::move(entry);
}

void SqlTables::WriteBack(const QString& key)
{
    const auto found = tables_.find(key);
    if (found == tables_.end())
        return;
    Table& table = found->second;
    try {
        std::vector<NewField> fields;
        for (const DbfField& field : table.fields)
            fields.push_back({field.name, field.type, field.length, field.decimals});
        DbfWriter writer(table.file, fields, table.codePage);
        const QString select = QStringLiteral("SELECT * FROM ") + Quoted(key) + QStringLiteral(" ORDER BY rowid");
        const Statement statement = Compile(db_, select);
        sqlite3_stmt* row = statement.get();
        const int columns = int(fields.size());
        int step;
        while ((step = sqlite3_step(row)) == SQLITE_ROW) {
            writer.startRecord();
            for (int i = 0; i < columns; ++i) {
                const char type = fields[std::size_t(i)].type;
                const int stored = sqlite3_column_type(row, i);
                if (stored == SQLITE_NULL)
                    continue;
                if (type == 'C' && stored == SQLITE_TEXT) {
                    writer.putText(i, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                                                       std::size_t(sqlite3_column_bytes(row, i))));
                } else if ((type == 'N' || type == 'F') && stored == SQLITE_INTEGER) {
                    writer.putInteger(i, sqlite3_column_int64(row, i));
                } else if ((type == 'N' || type == 'F') && stored == SQLITE_FLOAT) {
                    writer.putReal(i, sqlite3_column_double(row, i));
                } else {
                    writer.putValue(i, ValueFor(table.fields[std::size_t(i)], row, i, table.file));
                }
            }
            writer.finishRecord();
        }
        if (step != SQLITE_DONE)
            ThrowSqlite(db_, select);
        writer.commit();
        Remember(table);
    } catch (...) {
        // The file keeps what it had; the connection must not pretend otherwise.
        tables_.erase(found);
        if (beforeDrop_)
            beforeDrop_();
        sqlite3_exec(db_, (QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        throw;
    }
}

} // namespace tallomir::dbase
