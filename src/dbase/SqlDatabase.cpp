#include "dbase/SqlDatabase.h"

#include "common/FileName.h"

#include "dbase/DbfFormat.h"
#include "dbase/RussianCollation.h"
#include "dbase/SqlEngineMessage.h"
#include "dbase/SqlTables.h"
#include "dbase/SqlText.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <system_error>

namespace tallomir::dbase {

namespace {

QString NotConnected()
{
    return QStringLiteral("ОШИБКА! Нет соединения с базой данных.");
}

void CheckFieldPosition(int position, int fieldCount)
{
    if (position < 0 || position >= fieldCount)
        throw SqlError(QStringLiteral("ОШИБКА! В результате запроса нет поля номер %1.").arg(position));
}

// How a result column's values reach the program, from the declared type of the table
// column it comes from (none for an expression).
enum class ColumnKind { Dynamic, Integer, Double, Text, Date, Logical };

// Text is matched by prefix, so a declaration with something after the type name still counts; the
// other types must match whole. Memo pointers are handled as integers. An unrecognised declaration
// falls back to Dynamic, where the stored value alone decides the result type.
ColumnKind KindOfDeclared(const char* declared)
{
    if (!declared)
        return ColumnKind::Dynamic;
    const QLatin1StringView type(declared);
    if (type.startsWith(QLatin1StringView(TextColumnType), Qt::CaseInsensitive))
        return ColumnKind::Text;
    if (type.compare(QLatin1StringView(SmallIntColumnType), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1StringView(IntegerColumnType), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1StringView(MemoColumnType), Qt::CaseInsensitive) == 0)
        return ColumnKind::Integer;
    if (type.compare(QLatin1StringView(DoubleColumnType), Qt::CaseInsensitive) == 0)
        return ColumnKind::Double;
    if (type.compare(QLatin1StringView(DateColumnType), Qt::CaseInsensitive) == 0)
        return ColumnKind::Date;
    if (type.compare(QLatin1StringView(LogicalColumnType), Qt::CaseInsensitive) == 0)
        return ColumnKind::Logical;
    return ColumnKind::Dynamic;
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The rows of a result as they are stepped out: for each row one 8-byte value and one
// type byte per column, in blocks of a fixed number of rows that are never moved or grown,
// so holding a row copies nothing held before and touches its memory once. A text (or
// blob) value is where its bytes lie in the text blocks, after their length.
class HeldRows {
public:
    static constexpr int RowsPerBlockShift = 10;
    static constexpr int RowsPerBlock = 1 << RowsPerBlockShift;

    explicit HeldRows(int columns = 0) : columns_(std::size_t(columns)) {}

    int rows() const { return rows_; }

    // Takes the current row of `row`, reading each column once.
    void Hold(sqlite3_stmt* row)
    {
        if (columns_ == 0) {   // a statement that changes a table: its rows are only counted
            ++rows_;
            return;
        }
        const std::size_t inBlock = std::size_t(rows_ & (RowsPerBlock - 1));
        if (inBlock == 0)
            blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(RowsPerBlock * columns_ * (sizeof(Value) + 1)));
        std::byte* block = blocks_.back().get();
        Value* values = reinterpret_cast<Value*>(block) + inBlock * columns_;
        std::uint8_t* types = reinterpret_cast<std::uint8_t*>(block + RowsPerBlock * columns_ * sizeof(Value))
                              + inBlock * columns_;
        for (std::size_t column = 0; column < columns_; ++column) {
            // Each value is taken from the row once; the connection is used by one thread
            // at a time, so reading the row's own value object is safe.
            sqlite3_value* value = sqlite3_column_value(row, int(column));
            const int type = sqlite3_value_type(value);
            types[column] = std::uint8_t(type);
            switch (type) {
            case SQLITE_INTEGER:
                values[column].integer = sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                values[column].real = sqlite3_value_double(value);
                break;
            case SQLITE_TEXT: case SQLITE_BLOB: {
                const void* bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                        : sqlite3_value_blob(value);
                const std::uint32_t length = std::uint32_t(sqlite3_value_bytes(value));
                if (!bytes && length > 0)
                    throw std::bad_alloc();   // the engine could not end the text in memory
                values[column].text = HoldBytes(bytes, length);
                break;
            }
            default:
                values[column].integer = 0;
                break;
            }
        }
        ++rows_;
    }

    int TypeAt(int row, int column) const
    {
        const std::byte* block = blocks_[std::size_t(row >> RowsPerBlockShift)].get();
        return int(reinterpret_cast<const std::uint8_t*>(block + RowsPerBlock * columns_ * sizeof(Value))
                       [std::size_t(row & (RowsPerBlock - 1)) * columns_ + std::size_t(column)]);
    }

    std::int64_t IntegerAt(int row, int column) const { return ValueAt(row, column).integer; }
    double RealAt(int row, int column) const { return ValueAt(row, column).real; }

    // The bytes of a text or blob value.
    QByteArrayView BytesAt(int row, int column) const
    {
        const std::uint64_t at = ValueAt(row, column).text;
        const char* start = texts_[std::size_t(at >> 32)].get() + (at & 0xffffffffu);
        std::uint32_t length = 0;
        std::memcpy(&length, start, sizeof length);
        return QByteArrayView(start + sizeof length, qsizetype(length));
    }

private:
    union Value {
        std::int64_t integer;
        double real;
        std::uint64_t text;   // text block << 32 | the offset of its length there
    };

    static constexpr std::size_t TextBlockSize = std::size_t(1) << 18;

    const Value& ValueAt(int row, int column) const
    {
        const std::byte* block = blocks_[std::size_t(row >> RowsPerBlockShift)].get();
        return reinterpret_cast<const Value*>(block)[std::size_t(row & (RowsPerBlock - 1)) * columns_
                                                     + std::size_t(column)];
    }

    std::uint64_t HoldBytes(const void* bytes, std::uint32_t length)
    {
        const std::size_t needed = sizeof length + length;
        if (texts_.empty() || textUsed_ + needed > textCapacity_) {
            // A text longer than a block gets a block of its own size.
            textCapacity_ = std::max(TextBlockSize, needed);
            texts_.push_back(std::make_unique_for_overwrite<char[]>(textCapacity_));
            textUsed_ = 0;
        }
        char* start = texts_.back().get() + textUsed_;
        std::memcpy(start, &length, sizeof length);
        if (length > 0)
            std::memcpy(start + sizeof length, bytes, length);
        const std::uint64_t at = std::uint64_t(texts_.size() - 1) << 32 | std::uint64_t(textUsed_);
        textUsed_ += needed;
        return at;
    }

    std::size_t columns_;
    int rows_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> texts_;
    std::size_t textUsed_ = 0, textCapacity_ = 0;
};

} // namespace

struct Database::Impl {
    QStringList params;
    sqlite3* db = nullptr;
    std::filesystem::path directory;
    std::unique_ptr<SqlTables> tables;
    // Not owned: a Query enters itself on construction and leaves on destruction, so the pointers
    // stay valid between the two.
    std::set<Query::Impl*> queries;
    TableRead read = TableRead::Copy;

    void Close();
    void Run(Query::Impl& query, bool holdRows);
    // Before table `key` changes: the open results that may read it take their remaining
    // rows, so they show the table as it was when they were opened.
    void HoldRowsOfReaders(const QString& key);
    void HoldAllRows();
};

struct Query::Impl {
    Database::Impl* database = nullptr;
    QStringList sql;
    bool active = false;
    std::vector<QString> names;
    std::vector<ColumnKind> kinds;
    // Rows are stepped out of the statement only as the caller moves to them (or asks
    // for the count): a result nobody reads costs nothing. The rows met are held, so
    // first() goes back without running the statement again.
    Statement statement{nullptr, &sqlite3_finalize};
    QString text;
    QStringList reads;   // names in the statement, lower case: the tables it may read
    HeldRows held;
    int position = 0;

    void Close()
    {
        statement.reset();
        active = false;
        names.clear();
        kinds.clear();
        text.clear();
        reads.clear();
        held = HeldRows();
        position = 0;
    }

    // A result stepped to its end has no statement and no longer counts as a reader: its rows are
    // already held. Keys are compared as they are, so they must be in lower case.
    bool Reads(const QString& key) const { return statement && reads.contains(key); }

    // Holds rows up to `row`; false when the result has fewer.
    bool Fetch(int row)
    {
        while (held.rows() <= row && statement)
            Step();
        return row < held.rows();
    }

    void FetchAll()
    {
        while (statement)
            Step();
    }

    void Step()
    {
        sqlite3_stmt* row = statement.get();
        const int step = sqlite3_step(row);
        if (step == SQLITE_DONE) {
            statement.reset();
            return;
        }
        if (step != SQLITE_ROW) {
            const QString message = EngineMessage(sqlite3_db_handle(row));
            statement.reset();
            // A damaged field of a table read in place: the table's own message, as when
            // it is copied.
            if (std::optional<QString> failure = database && database->tables ? database->tables->TakeReadFailure()
                                                                               : std::nullopt)
                throw SqlError(*failure);
            throw SqlError(QStringLiteral("ОШИБКА! Ошибка выполнения запроса: %1\nЗапрос: %2").arg(message, text));
        }
        held.Hold(row);
    }

    QVariant ValueAt(int row, int column) const
    {
        const ColumnKind kind = kinds[std::size_t(column)];
        switch (held.TypeAt(row, column)) {
        case SQLITE_INTEGER: {
            const std::int64_t integer = held.IntegerAt(row, column);
            if (kind == ColumnKind::Logical)
                return QVariant(integer != 0);
            if (kind == ColumnKind::Double)
                return QVariant(double(integer));
            if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
                return QVariant(int(integer));
            return QVariant(qlonglong(integer));
        }
        case SQLITE_FLOAT:
            return QVariant(held.RealAt(row, column));
        case SQLITE_TEXT: {
            const QByteArrayView bytes = held.BytesAt(row, column);
            const QString text = QString::fromUtf8(bytes);
            if (kind == ColumnKind::Date)
                return QVariant(QDate::fromString(text, Qt::ISODate));
            return QVariant(text);
        }
        case SQLITE_BLOB:
            return QVariant(held.BytesAt(row, column).toByteArray());
        default:
            return QVariant();
        }
    }
};

// The order matters: sqlite3_close refuses a connection that still has unfinalized statements, and
// the tables object holds the handle, so both go first. Queries stay registered and can run again
// after a new connect().
void Database::Impl::Close()
{
    for (Query::Impl* query : queries)
        query->Close();
    tables.reset();
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

// Fetching steps other queries' statements, so a failure in one of them is thrown here, before the
// table is touched.
void Database::Impl::HoldRowsOfReaders(const QString& key)
{
    for (Query::Impl* query : queries)
        if (query->Reads(key))
            query->FetchAll();
}

void Database::Impl::HoldAllRows()
{
    for (Query::Impl* query : queries)
        query->FetchAll();
}

void Database::Impl::Run(Query::Impl& query, bool holdRows)
{
    query.Close();
    if (!db)
        throw SqlError(NotConnected());
    const QString text = query.sql.join(u'\n');
    const StatementShape shape = ShapeOf(text);
    static const QStringList allowed{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                     QStringLiteral("DELETE")};
    if (!allowed.contains(shape.verb)) {
        throw SqlError(QStringLiteral("ОШИБКА! Инструкция «%1» не выполняется: допускаются SELECT, INSERT, UPDATE и "
                                      "DELETE.\nЗапрос: %2")
                           .arg(shape.verb, text));
    }
    try {
        // A working table filled from a source goes straight to its file; anything else,
        // and whatever that way leaves, runs through the engine below.
        if (shape.verb == u"INSERT" && !holdRows
            && tables->InsertStreamed(text, [this](const QString& key) { HoldRowsOfReaders(key); }))
            return;
        tables->Prepare(shape.names, shape.target);
        if (shape.verb == u"INSERT")
            tables->CheckInsertSources(text);
    } catch (const DbfError& error) {
        throw SqlError(error.text());
    }
    QString target;
    if (shape.verb != u"SELECT") {
        target = tables->Loaded(shape.target);
        if (target.isEmpty()) {
            throw SqlError(QStringLiteral("ОШИБКА! Таблица %1 не найдена в каталоге %2.\nЗапрос: %3")
                               .arg(shape.target, TablePathText(directory), text));
        }
    }

    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        if (message.startsWith(QStringLiteral("no such table: "))) {
            throw SqlError(QStringLiteral("ОШИБКА! Таблица %1 не найдена в каталоге %2.\nЗапрос: %3")
                               .arg(message.mid(15), TablePathText(directory), text));
        }
        ThrowSqlite(db, text);
    }
    Statement statement(raw, &sqlite3_finalize);
    if (!QByteArrayView(tail, utf8.constData() + utf8.size() - tail).trimmed().isEmpty()
        && QByteArrayView(tail, utf8.constData() + utf8.size() - tail).trimmed() != ";")
        throw SqlError(QStringLiteral("ОШИБКА! В тексте запроса больше одной инструкции.\nЗапрос: %1").arg(text));
    if (!statement)
        throw SqlError(QStringLiteral("ОШИБКА! Текст запроса пуст."));

    // Every row of a statement that changes a table is stepped now, so the change is
    // made (and written back) before the call returns; only a SELECT waits for its reader.
    if (!target.isEmpty())
        HoldRowsOfReaders(target);
    if (holdRows) {
        const int columns = sqlite3_column_count(statement.get());
        for (int column = 0; column < columns; ++column) {
            query.names.push_back(QString::fromUtf8(sqlite3_column_name(statement.get(), column)));
            query.kinds.push_back(KindOfDeclared(sqlite3_column_decltype(statement.get(), column)));
        }
        query.held = HeldRows(columns);
        for (const QString& name : shape.names)
            query.reads.append(name.toLower());
    }
    query.statement = std::move(statement);
    query.text = text;
    try {
        if (!target.isEmpty() || !holdRows)
            query.FetchAll();
        else
            query.Fetch(0);   // a statement that fails as it starts (a sort, say) fails here
        if (!target.isEmpty())
            tables->WriteBack(target);
    } catch (const DbfError& error) {
        query.Close();
        throw SqlError(error.text());
    } catch (...) {
        query.Close();
        throw;
    }
    if (holdRows)
        query.active = true;
    else
        query.Close();
}

Database::Database() : d_(std::make_unique<Impl>()) {}

// Queries may outlive the connection. Clearing their link keeps their destructors from reaching
// into the freed set.
Database::~Database()
{
    d_->Close();
    for (Query::Impl* query : d_->queries)
        query->database = nullptr;
}

QStringList& Database::params() { return d_->params; }
bool Database::connected() const { return d_->db != nullptr; }
std::filesystem::path Database::directory() const { return d_->directory; }
Database::Impl& Database::impl() { return *d_; }

void Database::connect()
{
    if (d_->db)
        return;
    QString path;
    bool found = false;
    for (const QString& param : d_->params) {
        const qsizetype equals = param.indexOf(u'=');
        if (equals > 0 && param.left(equals).trimmed().compare(QStringLiteral("PATH"), Qt::CaseInsensitive) == 0) {
            path = param.mid(equals + 1).trimmed();
            found = true;
        }
    }
    if (!found || path.isEmpty())
        throw SqlError(QStringLiteral("ОШИБКА! Не задан каталог базы данных (параметр PATH)."));
    path.replace(u'\\', u'/');
    const std::filesystem::path directory = NativePath(path);
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        throw SqlError(QStringLiteral("ОШИБКА! Каталог базы данных %1 не найден.").arg(path));

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("нет памяти");
        sqlite3_close(db);
        throw SqlError(QStringLiteral("ОШИБКА! База данных не открывается: %1.").arg(message));
    }
    try {
        // The sorter of a big result keeps its runs in memory rather than in files of
        // /var/tmp: no disk writes for a query that only reads, and a full /var/tmp cannot
        // fail it.
        if (sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK)
            ThrowSqlite(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
        RegisterRussianCollation(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    d_->db = db;
    d_->directory = directory;
    d_->tables = std::make_unique<SqlTables>(db, directory,
                                             [impl = d_.get()](const QString& readersOf) {
                                                 if (readersOf.isEmpty())
                                                     impl->HoldAllRows();
                                                 else
                                                     impl->HoldRowsOfReaders(readersOf);
                                             },
                                             d_->read);
}

void Database::setTablesMapped(bool mapped)
{
    d_->read = mapped ? TableRead::Map : TableRead::Copy;
}

void Database::trustNumbers(const QString& table)
{
    if (!d_->tables)
        throw SqlError(NotConnected());
    d_->tables->TrustNumbers(table);
}

std::uint64_t RecordsTakenFromEarlier()
{
    return SqlTables::TakenFromEarlier();
}

void Database::convertedBefore(const QString& table, const std::filesystem::path& earlierTarget,
                               const std::filesystem::path& earlierSource, std::shared_ptr<FromEarlierTable> begun)
{
    if (!d_->tables)
        throw SqlError(NotConnected());
    d_->tables->ConvertedBefore(table, {{earlierTarget, earlierSource}, std::move(begun)});
}

std::uint64_t Database::recordsHandedInPlace() const
{
    return d_->tables ? d_->tables->RecordsHandedInPlace() : 0;
}

void Database::disconnect()
{
    d_->Close();
}

Query::Query(Database& database) : d_(std::make_unique<Impl>())
{
    d_->database = &database.impl();
    d_->database->queries.insert(d_.get());
}

Query::~Query()
{
    if (d_->database)
        d_->database->queries.erase(d_.get());
}

QStringList& Query::sql() { return d_->sql; }

void Query::execSql()
{
    if (!d_->database)
        throw SqlError(NotConnected());
    d_->database->Run(*d_, false);
}

void Query::open()
{
    if (!d_->database)
        throw SqlError(NotConnected());
    d_->database->Run(*d_, true);
}

void Query::close() { d_->Close(); }
bool Query::active() const { return d_->active; }
int Query::recordCount() const
{
    d_->FetchAll();
    return d_->held.rows();
}

void Query::first() { d_->position = 0; }

void Query::next()
{
    // At the end the position stays put: after 3 rows it stops at 3, however often next() is
    // called.
    if (d_->Fetch(d_->position))
        ++d_->position;
}

// May step the engine to find out, and so may throw. A closed query has neither rows nor a
// statement and is at its end.
bool Query::eof() const { return !d_->Fetch(d_->position); }
int Query::recordNumber() const { return d_->position; }
int Query::fieldCount() const { return int(d_->names.size()); }

QString Query::fieldName(int position) const
{
    CheckFieldPosition(position, fieldCount());
    return d_->names[std::size_t(position)];
}

// When several columns share a name, the first one is found; the others can be reached by
// position.
int Query::fieldPosition(QStringView name) const
{
    for (std::size_t i = 0; i < d_->names.size(); ++i)
        if (QStringView(d_->names[i]).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant Query::field(int position) const
{
    CheckFieldPosition(position, fieldCount());
    // Past the last record (an empty result included) every field is blank.
    if (!d_->Fetch(d_->position))
        return QVariant();
    return d_->ValueAt(d_->position, position);
}

double Query::fieldAsDouble(int position) const
{
    CheckFieldPosition(position, fieldCount());
    if (!d_->Fetch(d_->position))
        return 0;
    const HeldRows& held = d_->held;
    switch (held.TypeAt(d_->position, position)) {
    case SQLITE_INTEGER: {
        const std::int64_t integer = held.IntegerAt(d_->position, position);
        if (d_->kinds[std::size_t(position)] == ColumnKind::Logical)
            return integer != 0 ? 1 : 0;
        return double(integer);
    }
    case SQLITE_FLOAT:
        return held.RealAt(d_->position, position);
    case SQLITE_NULL:
        return 0;
    default:
        return d_->ValueAt(d_->position, position).toDouble();
    }
}

QString Query::fieldAsString(int position) const
{
    if (const std::optional<QByteArrayView> text = fieldUtf8(position))
        return QString::fromUtf8(*text);
    return field(position).toString();
}

std::optional<QByteArrayView> Query::fieldUtf8(int position) const
{
    CheckFieldPosition(position, fieldCount());
    if (!d_->Fetch(d_->position) || d_->held.TypeAt(d_->position, position) != SQLITE_TEXT
        || d_->kinds[std::size_t(position)] == ColumnKind::Date)
        return std::nullopt;
    return d_->held.BytesAt(d_->position, position);
}

QVariant Query::fieldByName(QStringView name) const
{
    const int position = fieldPosition(name);
    if (position < 0)
        throw SqlError(QStringLiteral("ОШИБКА! В результате запроса нет поля %1.").arg(name));
    return field(position);
}

} // namespace tallomir::dbase
