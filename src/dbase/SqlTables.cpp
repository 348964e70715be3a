#include "dbase/SqlTables.h"

#include "dbase/DbfFormat.h"
#include "dbase/SqlColumns.h"
#include "dbase/SqlDatabase.h"
#include "dbase/SqlEngineMessage.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace tallomir::dbase {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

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

// The first `characters` characters of a UTF-8 text (single-byte code pages store one
// byte per character, so this is the field's width in the file).
std::string_view CutToCharacters(std::string_view utf8, int characters)
{
    int seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == characters)
            return utf8.substr(0, i);
    }
    return utf8;
}

} // namespace

void ThrowSqlite(sqlite3* db, const QString& what)
{
    throw SqlError(QStringLiteral("ОШИБКА! Ошибка выполнения запроса: %1\nЗапрос: %2").arg(EngineMessage(db), what));
}

SqlTables::SqlTables(sqlite3* db, std::filesystem::path directory, std::function<void()> beforeDrop)
    : db_(db), directory_(std::move(directory)), beforeDrop_(std::move(beforeDrop)),
      inPlace_(&InPlaceTables::Register(db))
{
}

void SqlTables::Drop(const QString& key)
{
    if (beforeDrop_)
        beforeDrop_();
    Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));
    inPlace_->Forget(key);
}

std::optional<QString> SqlTables::TakeReadFailure()
{
    return inPlace_->TakeFailure();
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

void SqlTables::Prepare(const QStringList& names, const QString& target)
{
    std::map<QString, std::filesystem::path> files;
    bool listed = false;
    const QString targetKey = target.toLower();
    // The names that are tables, and whether each is current as the connection holds it.
    std::vector<std::pair<QString, bool>> found;
    QStringList seen;
    for (const QString& name : names) {
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.append(key);
        const auto loaded = tables_.find(key);
        if (loaded != tables_.end() && Current(loaded->second)) {
            found.emplace_back(key, true);
            continue;
        }
        if (!listed) {
            files = DbfFiles();
            listed = true;
        }
        if (files.count(key)) {
            found.emplace_back(key, false);
        } else if (loaded != tables_.end()) {
            // The file is gone: so is the table, rather than rows nobody can see on disk.
            tables_.erase(loaded);
            Drop(key);
        }
    }
    const auto reads = std::count_if(found.begin(), found.end(),
                                     [&targetKey](const auto& table) { return table.first != targetKey; });
    for (const auto& [key, current] : found) {
        const bool copied = key == targetKey || reads > 1;
        if (current) {
            Table& loaded = tables_.at(key);
            if (loaded.inPlace && copied)
                Copy(key, loaded);   // its bytes are still those of the file
        } else if (copied) {
            Copy(key, Read(files.at(key)));
        } else {
            ReadInPlace(key, Read(files.at(key)));
        }
    }
}

QString SqlTables::Loaded(const QString& name) const
{
    const QString key = name.toLower();
    return tables_.count(key) ? key : QString();
}

SqlTables::Table SqlTables::Read(const std::filesystem::path& file) const
{
    Table entry;
    entry.file = file;
    Remember(entry);
    entry.inPlace = DbfTable::Open(file);
    const QString tooWide = ColumnLimitProblem(db_, TablePathText(file), int(entry.inPlace->fields().size()));
    if (!tooWide.isEmpty())
        throw SqlError(tooWide);
    entry.fields = entry.inPlace->fields();
    entry.codePage = entry.inPlace->codePage();
    return entry;
}

void SqlTables::ClearWay(const QString& key)
{
    if (tables_.erase(key))
        Drop(key);
    else
        Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));   // none, or one left by a failure
}

void SqlTables::ReadInPlace(const QString& key, Table entry)
{
    ClearWay(key);
    // Every number is checked now, so a damaged file fails the statement that first reads
    // it, before any row, as a copied one does; the engine's reads then cannot fail.
    const FieldDecoding dbf(*entry.inPlace);
    const std::size_t records = dbf.table.recordCount();
    std::vector<int> numbers;
    for (int column = 0; column < int(entry.fields.size()); ++column)
        if (entry.fields[std::size_t(column)].type == 'N' || entry.fields[std::size_t(column)].type == 'F')
            numbers.push_back(column);
    for (std::size_t record = 0; record < records && !numbers.empty(); ++record) {
        const char* bytes = dbf.Record(record);
        for (const int column : numbers)
            dbf.Check(record, bytes, column);
    }
    const int id = inPlace_->Add(key, *entry.inPlace);
    try {
        Execute(db_, QStringLiteral("CREATE VIRTUAL TABLE ") + Quoted(key) + QStringLiteral(" USING ")
                         + QLatin1StringView(InPlaceTables::ModuleName) + u'(' + QString::number(id) + u')');
    } catch (...) {
        inPlace_->Forget(key);
        throw;
    }
    tables_[key] = std::move(entry);
}

void SqlTables::Copy(const QString& key, Table entry)
{
    ClearWay(key);

    const FieldDecoding dbf(*entry.inPlace);
    entry.inPlace.reset();   // the bytes go with this call: the engine holds the rows
    QString insert = QStringLiteral("INSERT INTO ") + Quoted(key) + QStringLiteral(" VALUES (");
    for (std::size_t i = 0; i < entry.fields.size(); ++i)
        insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
    Execute(db_, QStringLiteral("CREATE TABLE ") + Quoted(key) + QStringLiteral(" (")
                     + ColumnDefinitions(entry.fields) + u')');

    try {
        Execute(db_, QStringLiteral("BEGIN"));
        const Statement statement = Compile(db_, insert + u')');
        struct BindSink {
            sqlite3_stmt* row;
            int column;
            void Null() { sqlite3_bind_null(row, column); }
            void Integer(std::int64_t value) { sqlite3_bind_int64(row, column, value); }
            void Real(double value) { sqlite3_bind_double(row, column, value); }
            void Text(const char* text, int length) { sqlite3_bind_text(row, column, text, length, SQLITE_STATIC); }
        } sink{statement.get(), 0};
        std::vector<std::string> buffers(entry.fields.size());
        const int columns = int(entry.fields.size());
        const std::size_t records = dbf.table.recordCount();
        for (std::size_t record = 0; record < records; ++record) {
            const char* bytes = dbf.Record(record);
            for (int column = 0; column < columns; ++column) {
                sink.column = column + 1;
                dbf.Decode(record, bytes, column, buffers[std::size_t(column)], sink);
            }
            if (sqlite3_step(sink.row) != SQLITE_DONE)
                ThrowSqlite(db_, insert);
            sqlite3_reset(sink.row);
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
    bool textsCut = false;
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
                    // As a dBASE engine stores it: a text longer than its field is cut to the
                    // field's width. A source table with a wider name column must not stop
                    // every refresh of the working tables.
                    const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                                                std::size_t(sqlite3_column_bytes(row, i)));
                    const std::string_view stored = CutToCharacters(text, fields[std::size_t(i)].length);
                    textsCut |= stored.size() != text.size();
                    writer.putText(i, stored);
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
    if (textsCut) {
        // The connection's copy still has the whole texts: it is read again from the file,
        // so what the program sees is what the table holds.
        tables_.erase(found);
        Drop(key);
    }
}

} // namespace tallomir::dbase
