#include "dbase/SqlTables.h"

#include "common/SystemErrorText.h"
#include "dbase/ChangedRecords.h"
#include "dbase/NumberFields.h"

#include "dbase/DbfFormat.h"
#include "dbase/SqlColumns.h"
#include "dbase/SqlDatabase.h"
#include "dbase/SqlEngineMessage.h"
#include "dbase/SqlText.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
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

// Throws the table's DbfError for the first numeric field that holds no number.
void CheckNumbers(const DbfTable& table)
{
    const FieldDecoding dbf(table);
    const std::size_t records = dbf.table.recordCount();
    std::vector<int> numbers;
    for (int column = 0; column < int(dbf.table.fields().size()); ++column) {
        const char type = dbf.table.fields()[std::size_t(column)].type;
        if (type == 'N' || type == 'F')
            numbers.push_back(column);
    }
    for (std::size_t record = 0; record < records && !numbers.empty(); ++record) {
        const char* bytes = dbf.Record(record);
        for (const int column : numbers)
            dbf.Check(record, bytes, column);
    }
}

QString Unquoted(const QString& name)
{
    const QChar first = name.isEmpty() ? QChar() : name.front();
    if (first == u'"' || first == u'\'' || first == u'[' || first == u'`')
        return name.mid(1, name.size() - 2);
    return name;
}

struct PlainColumn {
    QString table;   // the qualifier, empty without one
    QString name;
};

struct PlainSelect {
    QString table;
    std::vector<PlainColumn> columns;
};

// "SELECT a, t.b, t.'c' FROM t": columns of one table and nothing else, as names the
// engine takes for columns whatever the table holds; none for any other statement.
std::optional<PlainSelect> PlainSelectOf(const QString& select)
{
    static const QString name = QStringLiteral(R"((\w+|"[^"]*"|\[[^\]]*\]|`[^`]*`))");
    static const QRegularExpression whole(
        QStringLiteral(R"(^SELECT\s+(.*?)\s+FROM\s+)") + name + QStringLiteral(R"(\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::UseUnicodePropertiesOption);
    // A single-quoted name is a column only after its table's name; alone it is a text.
    static const QRegularExpression column(
        QStringLiteral(R"(^(?:(\w+|"[^"]*"|\[[^\]]*\]|`[^`]*`)\s*\.\s*(\w+|"[^"]*"|'[^']*'|\[[^\]]*\]|`[^`]*`)|)")
            + name + QStringLiteral(")$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = whole.match(select);
    if (!match.hasMatch())
        return std::nullopt;
    const auto keyword = [](const QString& word) {
        const QByteArray bytes = word.toUtf8();
        return sqlite3_keyword_check(bytes.constData(), int(bytes.size())) != 0;
    };
    PlainSelect plain;
    plain.table = match.captured(2);
    if (keyword(plain.table))
        return std::nullopt;
    plain.table = Unquoted(plain.table);
    for (const QString& item : match.captured(1).split(u',')) {
        const QRegularExpressionMatch part = column.match(item.trimmed());
        if (!part.hasMatch())
            return std::nullopt;
        for (int group = 1; group <= 3; ++group)
            if (!part.captured(group).isEmpty() && part.captured(group).front().isLetterOrNumber()
                && keyword(part.captured(group)))
                return std::nullopt;
        if (part.hasCaptured(3) && !part.captured(3).isEmpty())
            plain.columns.push_back({QString(), Unquoted(part.captured(3))});
        else
            plain.columns.push_back({Unquoted(part.captured(1)), Unquoted(part.captured(2))});
        if (plain.columns.back().name.isEmpty())
            return std::nullopt;
    }
    return plain;
}

// One value as the target's column stores it and as the write-back would put it into
// `Out` (the writer or a block of it); false for a value whose conversion is the engine's
// own (a text into a number, a number into a text).
template <typename Out>
struct Put {
    Out* out;
    const std::vector<NewField>& fields;
    const std::vector<Affinity>& affinities;
    int column = 0;

    bool Number(const EngineNumber& number)
    {
        if (fields[std::size_t(column)].type == 'C')
            return false;
        const EngineNumber stored = number.isInteger ? StoredNumber(affinities[std::size_t(column)], number.integer)
                                                     : StoredNumber(affinities[std::size_t(column)], number.real);
        if (stored.isInteger)
            out->putInteger(column, stored.integer);
        else
            out->putReal(column, stored.real);
        return true;
    }
    bool Text(const char* text, std::size_t length)
    {
        const NewField& field = fields[std::size_t(column)];
        if (field.type != 'C')
            return false;
        out->putText(column, CutToCharacters(std::string_view(text, length), field.length));
        return true;
    }
};

// A value of a table read in place as the engine would hand it on, into a Put.
template <typename Out>
struct DecodedValue {
    Put<Out>& put;
    Affinity affinity;
    bool ok = true;
    void Null() {}
    void Integer(std::int64_t value) { ok = put.Number(StoredNumber(affinity, value)); }
    void Real(double value) { ok = put.Number(StoredNumber(affinity, value)); }
    void Text(const char* text, int length) { ok = put.Text(text, std::size_t(length)); }
};

std::atomic<std::uint64_t> RecordsTaken{0};

// Records [first, end) of `decoding`, columns `picked` of each, into `block`. Returns
// false at the first value that needs the engine; a damaged value throws.
bool DecodeInto(DbfWriter::Block& block, const FieldDecoding& decoding, std::size_t first, std::size_t end,
                const std::vector<int>& picked, const std::vector<Affinity>& sourceAffinities,
                const std::vector<NewField>& fields, const std::vector<Affinity>& affinities)
{
    Put<DbfWriter::Block> put{&block, fields, affinities};
    std::string buffer;
    const int columns = int(picked.size());
    // A number from a number field goes over as its digits, a text into a text field as
    // its bytes, where they tell the value exactly.
    enum class Direct { No, Number, Text };
    struct Bytes {
        Direct direct = Direct::No;
        bool whole = false;
        int offset = 0;
        int length = 0;
    };
    std::vector<Bytes> direct(picked.size());
    const CodePage codePage = decoding.table.codePage();
    for (int i = 0; i < columns; ++i) {
        const DbfField& source = decoding.table.fields()[std::size_t(picked[std::size_t(i)])];
        const char type = fields[std::size_t(i)].type;
        Bytes& way = direct[std::size_t(i)];
        if ((source.type == 'N' || source.type == 'F') && (type == 'N' || type == 'F'))
            way.direct = Direct::Number;
        else if (source.type == 'C' && type == 'C')
            way.direct = Direct::Text;
        way.whole = decoding.kinds[std::size_t(picked[std::size_t(i)])] != ValueKind::Double;
        way.offset = source.offset;
        way.length = source.length;
    }
    for (std::size_t record = first; record < end; ++record) {
        const char* bytes = decoding.Record(record);
        block.startRecord();
        for (int i = 0; i < columns; ++i) {
            const Bytes& way = direct[std::size_t(i)];
            const QByteArrayView raw(bytes + way.offset, way.length);
            if ((way.direct == Direct::Number && block.putNumberBytes(i, raw, way.whole))
                || (way.direct == Direct::Text && block.putTextBytes(i, raw, codePage)))
                continue;
            put.column = i;
            const int from = picked[std::size_t(i)];
            DecodedValue<DbfWriter::Block> value{put, sourceAffinities[std::size_t(from)]};
            decoding.Decode(record, bytes, from, buffer, value);
            if (!value.ok)
                return false;
        }
        block.finishRecord();
    }
    return true;
}

} // namespace

void ThrowSqlite(sqlite3* db, const QString& what)
{
    throw SqlError(QStringLiteral("ОШИБКА! Ошибка выполнения запроса: %1\nЗапрос: %2").arg(EngineMessage(db), what));
}

SqlTables::SqlTables(sqlite3* db, std::filesystem::path directory,
                     std::function<void(const QString& readersOf)> beforeDrop, TableRead read)
    : db_(db), directory_(std::move(directory)), beforeDrop_(std::move(beforeDrop)),
      inPlace_(&InPlaceTables::Register(db)), read_(read)
{
}

void SqlTables::Drop(const QString& key)
{
    // A table read in place goes as soon as no statement reads it; dropping one the engine
    // holds waits for every statement of the connection.
    if (beforeDrop_)
        beforeDrop_(inPlace_->Holds(key) ? key : QString());
    Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));
    inPlace_->Forget(key);
}

std::uint64_t SqlTables::RecordsHandedInPlace() const
{
    return inPlace_->RecordsHanded();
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
                           .arg(TablePathText(directory_), SystemErrorText(error.value())));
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

void SqlTables::Prepare(const QStringList& names, const QString& target, bool checkNumbers)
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
    // Of several tables read together, the one with the most records is scanned once in
    // file order; the others are read in place too and offer the engine lookups by a
    // numeric key for the join (InPlaceTables::Role).
    std::map<QString, Table> fresh;
    QString largest;
    std::size_t most = 0;
    for (const auto& [key, current] : found) {
        if (!current)
            fresh.emplace(key, Read(files.at(key)));
        const Table& table = current ? tables_.at(key) : fresh.at(key);
        if (key != targetKey && (largest.isEmpty() || table.records > most)) {
            largest = key;
            most = table.records;
        }
    }
    for (const auto& [key, current] : found) {
        const bool copied = key == targetKey;
        if (current) {
            Table& loaded = tables_.at(key);
            if (loaded.inPlace && copied) {
                Copy(key, loaded);   // its bytes are still those of the file
            } else if (loaded.inPlace && checkNumbers && !loaded.numbersChecked) {
                CheckNumbers(*loaded.inPlace);
                loaded.numbersChecked = true;
            }
        } else if (copied) {
            Copy(key, std::move(fresh.at(key)));
        } else {
            ReadInPlace(key, std::move(fresh.at(key)), checkNumbers);
        }
        using Role = InPlaceTables::Role;
        inPlace_->SetRole(key, found.size() == 1 ? Role::Alone : (key == largest ? Role::Scanned : Role::LookedUp));
    }
}

void SqlTables::TrustNumbers(const QString& name)
{
    const std::map<QString, std::filesystem::path> files = DbfFiles();
    const auto file = files.find(name.toLower());
    if (file == files.end())
        return;
    Table trusted;
    trusted.file = file->second;
    Remember(trusted);
    written_[trusted.file] = {trusted.size, trusted.modified};
}

QString SqlTables::Loaded(const QString& name) const
{
    const QString key = name.toLower();
    return tables_.count(key) ? key : QString();
}

SqlTables::Table SqlTables::Read(const std::filesystem::path& file, bool everyRecord) const
{
    Table entry;
    entry.file = file;
    Remember(entry);
    // A table this connection has just written, or one it was told to trust, is as the
    // writer left it: numbers the reader reads back and no deleted record.
    const auto written = written_.find(file);
    entry.numbersChecked = written != written_.end() && written->second.first == entry.size
                           && written->second.second == entry.modified;
    entry.inPlace = DbfTable::Open(file, read_,
                                   entry.numbersChecked || everyRecord ? RecordFlags::AllLive : RecordFlags::Read);
    const QString tooWide = ColumnLimitProblem(db_, TablePathText(file), int(entry.inPlace->fields().size()));
    if (!tooWide.isEmpty())
        throw SqlError(tooWide);
    entry.fields = entry.inPlace->fields();
    entry.codePage = entry.inPlace->codePage();
    entry.records = entry.inPlace->recordCount();
    return entry;
}

void SqlTables::ClearWay(const QString& key)
{
    if (tables_.erase(key))
        Drop(key);
    else
        Execute(db_, QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key));   // none, or one left by a failure
}

void SqlTables::ReadInPlace(const QString& key, Table entry, bool checkNumbers)
{
    ClearWay(key);
    // Every number is checked now, so a damaged file fails the statement that first reads
    // it, before any row, as a copied one does; the engine's reads then cannot fail.
    if (checkNumbers && !entry.numbersChecked) {
        CheckNumbers(*entry.inPlace);
        entry.numbersChecked = true;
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
            beforeDrop_(QString());
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, (QStringLiteral("DROP TABLE IF EXISTS ") + Quoted(key)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        throw;
    }
    tables_[key] = std::move(entry);
}

void SqlTables::CheckInsertSources(const QString& statement)
{
    static const QRegularExpression insert(
        QStringLiteral(R"(^\s*INSERT\s+INTO\s+(\w+|"[^"]*"|'[^']*'|\[[^\]]*\]|`[^`]*`)\s*(?:\(([^)]*)\))?\s*(SELECT\b.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = insert.match(statement);
    if (!match.hasMatch())
        return;
    const QString key = Unquoted(match.captured(1)).toLower();
    std::vector<DbfField> targetFields;
    if (const auto loaded = tables_.find(key); loaded != tables_.end()) {
        targetFields = loaded->second.fields;
    } else {
        const std::map<QString, std::filesystem::path> files = DbfFiles();
        const auto file = files.find(key);
        if (file == files.end())
            return;
        targetFields = Read(file->second).fields;
    }
    const std::vector<QString> targetNames = ColumnNames(targetFields);
    std::vector<int> targetOf;   // the target field of each column of the SELECT
    if (match.capturedLength(2) > 0) {
        for (const QString& listed : match.captured(2).split(u',')) {
            const QString name = Unquoted(listed.trimmed());
            const auto found = std::find_if(targetNames.begin(), targetNames.end(), [&](const QString& candidate) {
                return candidate.compare(name, Qt::CaseInsensitive) == 0;
            });
            targetOf.push_back(found == targetNames.end() ? -1 : int(found - targetNames.begin()));
        }
    } else {
        for (std::size_t i = 0; i < targetNames.size(); ++i)
            targetOf.push_back(int(i));
    }
    const QByteArray select = match.captured(3).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, select.constData(), int(select.size()), &raw, nullptr) != SQLITE_OK || !raw)
        return;   // the statement itself says what is wrong with it
    const Statement compiled(raw, &sqlite3_finalize);
    for (int i = 0; i < sqlite3_column_count(raw) && i < int(targetOf.size()); ++i) {
        const int field = targetOf[std::size_t(i)];
        const char* table = sqlite3_column_table_name(raw, i);
        const char* origin = sqlite3_column_origin_name(raw, i);
        if (field < 0 || !table || !origin)
            continue;   // an expression: its value is what it is
        const auto source = tables_.find(QString::fromUtf8(table).toLower());
        if (source == tables_.end())
            continue;
        const std::vector<QString> names = ColumnNames(source->second.fields);
        for (std::size_t f = 0; f < names.size(); ++f)
            if (names[f].compare(QString::fromUtf8(origin), Qt::CaseInsensitive) == 0)
                CheckNumberSource(source->second.file, source->second.fields[f], key,
                                  NewField{targetFields[std::size_t(field)].name,
                                           targetFields[std::size_t(field)].type, 0, 0});
    }
}

bool SqlTables::InsertStreamed(const QString& statement, const std::function<void(const QString&)>& beforeWrite)
{
    // The plain form only: a column list, a conflict clause or VALUES go the ordinary way.
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*INSERT\s+INTO\s+(\w+|"[^"]*"|'[^']*'|\[[^\]]*\]|`[^`]*`)\s+(SELECT\b.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
            | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = plain.match(statement);
    if (!match.hasMatch())
        return false;
    const QString key = Unquoted(match.captured(1)).toLower();
    // Told for this statement only, whichever way it goes.
    std::optional<Earlier> earlier;
    if (const auto told = earlier_.find(key); told != earlier_.end()) {
        earlier = std::move(told->second);
        earlier_.erase(told);
    }
    const QString select = match.captured(2);
    const StatementShape selectShape = ShapeOf(select);
    for (const QString& name : selectShape.names)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return false;   // the statement reads the table it fills

    const std::map<QString, std::filesystem::path> files = DbfFiles();
    const auto file = files.find(key);
    if (file == files.end())
        return false;   // the ordinary way names the missing table
    Table entry = Read(file->second);
    if (entry.inPlace->recordCount() != 0)
        return false;
    std::vector<NewField> fields;
    std::vector<Affinity> affinities;
    for (const DbfField& field : entry.fields) {
        if (field.type != 'C' && field.type != 'N' && field.type != 'F')
            return false;
        fields.push_back({field.name, field.type, field.length, field.decimals});
        affinities.push_back(AffinityOf(field));
    }
    const int columns = int(fields.size());

    if (const std::optional<PlainSelect> direct = PlainSelectOf(select)) {
        // Columns straight from one table: its records are decoded here as the engine would
        // read them in place, without the engine.
        const auto source = files.find(direct->table.toLower());
        if (source == files.end() || int(direct->columns.size()) != columns)
            return false;
        const auto loaded = tables_.find(source->first);
        const bool current = loaded != tables_.end() && loaded->second.inPlace && Current(loaded->second);
        // Told of an earlier conversion: its table is copied while the source is compared
        // with its earlier version; when only some records differ, the source is read
        // without a look at every deletion flag (they are those of the earlier version).
        std::shared_ptr<FromEarlierTable> fromEarlier;
        std::optional<Changes> changes;
        if (earlier && !current) {
            if (earlier->begun && earlier->begun->fits(entry.file, fields, entry.codePage))
                fromEarlier = std::move(earlier->begun);
            else
                fromEarlier = std::make_shared<FromEarlierTable>(earlier->files, entry.file, fields, entry.codePage);
            earlier->begun.reset();   // a copy begun for another file stops here
            if (fromEarlier->copying())
                changes = ChangedRecords(source->second, earlier->files.source);
        }
        DbfTable dbf = current ? *loaded->second.inPlace : *Read(source->second, changes.has_value()).inPlace;
        const std::vector<QString> names = ColumnNames(dbf.fields());
        std::vector<int> picked;
        for (const PlainColumn& column : direct->columns) {
            if (!column.table.isEmpty() && column.table.compare(direct->table, Qt::CaseInsensitive) != 0)
                return false;
            const auto found = std::find_if(names.begin(), names.end(), [&column](const QString& name) {
                return name.compare(column.name, Qt::CaseInsensitive) == 0;
            });
            if (found == names.end())
                return false;
            picked.push_back(int(found - names.begin()));
        }
        for (int i = 0; i < columns; ++i)
            CheckNumberSource(dbf.path(), dbf.fields()[std::size_t(picked[std::size_t(i)])], key,
                              fields[std::size_t(i)]);
        if (beforeWrite)
            beforeWrite(key);
        std::vector<Affinity> sourceAffinities;
        for (const DbfField& field : dbf.fields())
            sourceAffinities.push_back(AffinityOf(field));
        if (changes) {
            // Read so, a record's number is its number in the file.
            const FieldDecoding decoding(dbf);
            std::uint64_t taken = 0;
            if (fromEarlier->finish(
                    *changes,
                    [&](DbfWriter::Block& block, const ChangedRecord& record) {
                        return DecodeInto(block, decoding, record.physical, record.physical + 1, picked,
                                          sourceAffinities, fields, affinities);
                    },
                    &taken)) {
                RecordsTaken += taken;
                return Written(entry.file, key);
            }
            // Whatever it was, converting every record tells it.
            dbf = *Read(source->second).inPlace;
        }
        fromEarlier.reset();
        const FieldDecoding decoding(dbf);
        DbfWriter writer(entry.file, fields, entry.codePage, FileSync::None);
        // Several cores decode a round of consecutive blocks while the round before is
        // written; the blocks are written in file order, so the file is the same as from
        // one core, and two rounds' blocks are all the memory it takes.
        constexpr std::size_t BlockRecords = 4096;
        const std::size_t records = dbf.recordCount();
        const std::size_t threads =
            records < 2 * BlockRecords ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        const std::size_t roundRecords = threads * BlockRecords;
        struct Round {
            std::vector<DbfWriter::Block> blocks;
            std::vector<std::exception_ptr> failures;
            std::vector<char> decoded;
            std::vector<std::thread> helpers;

            void Join()
            {
                for (std::thread& helper : helpers)
                    helper.join();
                helpers.clear();
            }
        };
        Round rounds[2];
        // Whatever ends the statement, no helper is left decoding into these blocks.
        struct JoinAll {
            Round* rounds;
            ~JoinAll()
            {
                rounds[0].Join();
                rounds[1].Join();
            }
        } joinAll{rounds};
        for (Round& round : rounds) {
            round.blocks.assign(threads, DbfWriter::Block(writer));
            round.failures.resize(threads);
            round.decoded.resize(threads);
        }
        const auto decode = [&](Round& round, std::size_t at) {
            for (std::size_t i = 0; i < threads; ++i) {
                round.failures[i] = nullptr;
                round.decoded[i] = 0;
                round.helpers.emplace_back([&, at, i, target = &round] {
                    const std::size_t first = std::min(records, at + i * BlockRecords);
                    const std::size_t end = std::min(records, first + BlockRecords);
                    try {
                        target->decoded[i] = DecodeInto(target->blocks[i], decoding, first, end, picked,
                                                        sourceAffinities, fields, affinities);
                    } catch (...) {
                        target->failures[i] = std::current_exception();
                    }
                });
            }
        };
        if (records > 0)
            decode(rounds[0], 0);
        for (std::size_t at = 0, number = 0; at < records; at += roundRecords, ++number) {
            Round& round = rounds[number % 2];
            round.Join();
            if (at + roundRecords < records)
                decode(rounds[(number + 1) % 2], at + roundRecords);
            // The first block in file order that stopped says how the statement ends.
            for (std::size_t i = 0; i < threads; ++i) {
                if (round.failures[i])
                    std::rethrow_exception(round.failures[i]);
                if (!round.decoded[i])
                    return false;
                writer.append(round.blocks[i]);
            }
        }
        writer.commit();
    } else {
        std::vector<QString> loadedHere;
        for (const QString& name : selectShape.names)
            if (!tables_.count(name.toLower())
                && std::find(loadedHere.begin(), loadedHere.end(), name.toLower()) == loadedHere.end())
                loadedHere.push_back(name.toLower());
        // Every row is read to the end or the first damaged number stops the statement: the
        // check before the first row would only read every number once more.
        Prepare(selectShape.names, QString(), false);
        loadedHere.erase(std::remove_if(loadedHere.begin(), loadedHere.end(),
                                        [this](const QString& name) { return !tables_.count(name); }),
                         loadedHere.end());

        // Whatever does not compile, or is more than one statement, the ordinary way reports.
        const QByteArray utf8 = select.toUtf8();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
            return false;
        const Statement compiled(raw, &sqlite3_finalize);
        const QByteArrayView rest = QByteArrayView(tail, utf8.constData() + utf8.size() - tail).trimmed();
        sqlite3_stmt* row = compiled.get();
        if (!row || !(rest.isEmpty() || rest == ";") || sqlite3_column_count(row) != columns)
            return false;   // the engine's own message says how many values the table takes
        CheckInsertSources(statement);

        if (beforeWrite)
            beforeWrite(key);
        DbfWriter writer(entry.file, fields, entry.codePage, FileSync::None);
        Put<DbfWriter> put{&writer, fields, affinities};
        int step;
        while ((step = sqlite3_step(row)) == SQLITE_ROW) {
            writer.startRecord();
            for (int i = 0; i < columns; ++i) {
                put.column = i;
                bool ok = true;
                switch (sqlite3_column_type(row, i)) {
                case SQLITE_NULL:
                    break;
                case SQLITE_TEXT:
                    ok = put.Text(reinterpret_cast<const char*>(sqlite3_column_text(row, i)),
                                  std::size_t(sqlite3_column_bytes(row, i)));
                    break;
                case SQLITE_INTEGER:
                    ok = put.Number({true, sqlite3_column_int64(row, i), 0});
                    break;
                case SQLITE_FLOAT:
                    ok = put.Number({false, 0, sqlite3_column_double(row, i)});
                    break;
                default:
                    ok = false;
                }
                if (!ok)
                    return false;
            }
            writer.finishRecord();
        }
        if (step != SQLITE_DONE) {
            if (std::optional<QString> failure = TakeReadFailure())
                throw SqlError(*failure);
            ThrowSqlite(db_, statement);
        }
        writer.commit();
        // The sources this statement alone loaded are not kept in memory for statements
        // that will read new copies of them.
        for (const QString& source : loadedHere) {
            tables_.erase(source);
            Drop(source);
        }
    }

    return Written(entry.file, key);
}

bool SqlTables::Written(const std::filesystem::path& file, const QString& key)
{
    Table written;
    written.file = file;
    Remember(written);
    written_[written.file] = {written.size, written.modified};
    // Whatever the connection held of the target is older than its file now.
    if (tables_.erase(key))
        Drop(key);
    return true;
}

std::uint64_t SqlTables::TakenFromEarlier() { return RecordsTaken.load(); }

void SqlTables::ConvertedBefore(const QString& name, Earlier earlier)
{
    earlier_[name.toLower()] = std::move(earlier);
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
            beforeDrop_(QString());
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
