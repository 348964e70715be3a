/*
 * Lets SQLite query dBASE tables in place, read-only, decoding a field only when a query asks for
 * it. A table is first added to the registry and gets a number; the virtual table's declaration
 * carries that number, by which Connect finds the table, so adding must come before declaring. A
 * scan then walks the live records by index. A decoding error reaches both the statement and the
 * registry.
 */
#include "dbase/DbfVirtualTable.h"

#include "dbase/SqlColumns.h"
#include "dbase/SqlDatabase.h"
#include "dbase/SqlTables.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <string_view>

namespace tallomir::dbase {

namespace {

// SQLite holds only the base part, so callbacks cast back to Table; deletion needs the cast too,
// as the base has no virtual destructor.
struct Table : sqlite3_vtab {
    InPlaceTables* owner = nullptr;
    std::shared_ptr<const FieldDecoding> decoding;
    std::vector<Affinity> affinities;
};

struct Cursor : sqlite3_vtab_cursor {
    std::shared_ptr<const FieldDecoding> decoding;   // the file's bytes live while any cursor reads them
    std::size_t at = 0;
    std::size_t count = 0;
    const char* record = nullptr;
    std::string buffer;

    // Past the last record the pointer is null; SQLite asks Eof before it asks for a column.
    void Seek(std::size_t record_)
    {
        at = record_;
        record = at < count ? decoding->Record(at) : nullptr;
    }
};

struct ResultSink {
    sqlite3_context* context;
    Affinity affinity;

    void Null() { sqlite3_result_null(context); }
    void Integer(std::int64_t value) { Result(StoredNumber(affinity, value)); }
    void Real(double value) { Result(StoredNumber(affinity, value)); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the text may sit in a
    // buffer that is reused for the next field.
    void Text(const char* text, int length) { sqlite3_result_text(context, text, length, SQLITE_TRANSIENT); }

    void Result(const EngineNumber& number)
    {
        if (number.isInteger)
            sqlite3_result_int64(context, number.integer);
        else
            sqlite3_result_double(context, number.real);
    }
};

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** result, char** error)
{
    auto* owner = static_cast<InPlaceTables*>(aux);
    // argv[0] to argv[2] are the module, database and table names; argv[3] is the declaration's
    // first argument, the number Add returned.
    const DbfTable* dbf = argc >= 4 ? owner->Find(std::atoi(argv[3])) : nullptr;
    if (!dbf) {
        *error = sqlite3_mprintf("no dBASE table behind %s", argc >= 3 ? argv[2] : "?");
        return SQLITE_ERROR;
    }
    try {
        auto table = std::make_unique<Table>();
        // SQLite's own part must start zeroed: a stray zErrMsg would be taken for a message to
        // free.
        std::memset(static_cast<sqlite3_vtab*>(table.get()), 0, sizeof(sqlite3_vtab));
        table->owner = owner;
        table->decoding = std::make_shared<const FieldDecoding>(*dbf);
        for (const DbfField& field : dbf->fields())
            table->affinities.push_back(AffinityOf(field));
        const QByteArray declaration =
            (QStringLiteral("CREATE TABLE x(") + ColumnDefinitions(dbf->fields()) + u')').toUtf8();
        const int status = sqlite3_declare_vtab(db, declaration.constData());
        if (status != SQLITE_OK)
            return status;
        *result = table.release();
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int Disconnect(sqlite3_vtab* vtab)
{
    delete static_cast<Table*>(vtab);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    // Every plan is a full scan in file order; the engine tests the conditions itself.
    const double rows = double(static_cast<Table*>(vtab)->decoding->table.recordCount());
    // The added 1 keeps the cost above zero for an empty table.
    info->estimatedCost = rows + 1;
    info->estimatedRows = sqlite3_int64(rows);
    info->orderByConsumed = 0;
    return SQLITE_OK;
}

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** result)
{
    try {
        auto cursor = std::make_unique<Cursor>();
        // SQLite fills in pVtab itself after this returns; Column relies on it to reach the
        // affinities.
        cursor->pVtab = nullptr;
        cursor->decoding = static_cast<Table*>(vtab)->decoding;
        cursor->count = cursor->decoding->table.recordCount();
        *result = cursor.release();
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int Close(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    // SQLite may filter the same cursor again, as on the inner side of a join, so each call
    // rewinds.
    static_cast<Cursor*>(cursor)->Seek(0);
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor)
{
    auto* c = static_cast<Cursor*>(cursor);
    c->Seek(c->at + 1);
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor)
{
    const auto* c = static_cast<Cursor*>(cursor);
    return c->at >= c->count;
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    auto* c = static_cast<Cursor*>(cursor);
    auto* table = static_cast<Table*>(c->pVtab);
    ResultSink sink{context, table->affinities[std::size_t(column)]};
    try {
        c->decoding->Decode(c->at, c->record, column, c->buffer, sink);
    } catch (const Error& error) {
        table->owner->Fail(error.text());
        sqlite3_result_error(context, error.text().toUtf8().constData(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
    // Also after a failure: the error set on the context is what stops the statement.
    return SQLITE_OK;
}

// Deleted records take no number: if the file's first record is deleted and the second is live,
// the second gets rowid 1.
int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    // As a copied table numbers its rows: from 1 in file order.
    *rowid = sqlite3_int64(static_cast<Cursor*>(cursor)->at + 1);
    return SQLITE_OK;
}

// Creating and connecting are the same because the table has no storage of its own; the null
// xUpdate makes it read-only.
const sqlite3_module Module = {
    /* iVersion */ 0,
    /* xCreate */ Connect,
    /* xConnect */ Connect,
    /* xBestIndex */ BestIndex,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ Disconnect,
    /* xOpen */ Open,
    /* xClose */ Close,
    /* xFilter */ Filter,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Column,
    /* xRowid */ Rowid,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

} // namespace

InPlaceTables& InPlaceTables::Register(sqlite3* db)
{
    // SQLite owns the registry once registered and deletes it with the module, so the returned
    // reference must not outlive the connection.
    auto* tables = new InPlaceTables();
    const auto destroy = [](void* owner) { delete static_cast<InPlaceTables*>(owner); };
    // On failure SQLite calls the destructor itself.
    if (sqlite3_create_module_v2(db, ModuleName, &Module, tables, destroy) != SQLITE_OK)
        ThrowSqlite(db, QStringLiteral("модуль таблиц dBASE"));
    return *tables;
}

int InPlaceTables::Add(const QString& key, const DbfTable& table)
{
    // A key added again gets a fresh number: if it held 3 and nextId_ is 7, Find(3) then gives
    // null and Find(7) the new table.
    Forget(key);
    const int id = nextId_++;
    tables_.emplace(id, table);
    ids_[key] = id;
    return id;
}

void InPlaceTables::Forget(const QString& key)
{
    const auto found = ids_.find(key);
    if (found == ids_.end())
        return;
    tables_.erase(found->second);
    ids_.erase(found);
}

const DbfTable* InPlaceTables::Find(int id) const
{
    const auto found = tables_.find(id);
    return found == tables_.end() ? nullptr : &found->second;
}

std::optional<QString> InPlaceTables::TakeFailure()
{
    std::optional<QString> failure;
    // Swapping with an empty optional clears failure_, so a message is handed out once; a plain
    // move would leave failure_ engaged.
    failure.swap(failure_);
    return failure;
}

} // namespace tallomir::dbase
