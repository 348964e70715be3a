#include "dbase/DbfVirtualTable.h"

#include "dbase/RussianCollation.h"
#include "dbase/SqlColumns.h"
#include "dbase/SqlDatabase.h"
#include "dbase/SqlTables.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <sqlite3.h>
#include <string_view>
#include <vector>

namespace tallomir::dbase {

namespace {

struct Lookup;

std::atomic<bool> handsOrderedRecords{true};

struct Table : sqlite3_vtab {
    InPlaceTables* owner = nullptr;
    int id = 0;
    std::shared_ptr<const FieldDecoding> decoding;
    std::vector<Affinity> affinities;
    std::map<int, std::shared_ptr<const Lookup>> lookups;   // by column, made when first asked for
    RussianCollator collator;   // opened by the first scan that sorts by a text field
};

// A condition the engine handed to the scan: field `column` compared by `op` (one of
// SQLite's EQ, GT, LE, LT, GE) with a number.
struct Bound {
    int column = 0;
    int op = 0;
    EngineNumber value;
    // For an equality of a whole-number field with a whole number: the field's bytes as
    // the writer makes them for that number (right-justified digits), else empty.
    std::string justified;
};

// The field bytes a writer gives `value` in a whole-number field of `length` bytes:
// blanks, a "-" for a negative, the digits. Empty when the value does not fit, or the
// field is too long for its every plain form to be read as a whole number exactly.
std::string JustifiedDigits(std::int64_t value, int length)
{
    const std::string digits = std::to_string(value);
    if (length > 15 || int(digits.size()) > length)
        return {};
    return std::string(std::size_t(length) - digits.size(), ' ') + digits;
}

// Whether `bytes` hold a whole number in the writer's form: blanks, an optional "-", and
// digits to the end of the field, the first not "0" unless it is a lone "0". Such a field
// reads as exactly that number, whose form is unique: a field in this form that differs
// from a number's form holds another number.
bool InJustifiedForm(const char* bytes, int length)
{
    int at = 0;
    while (at < length && bytes[at] == ' ')
        ++at;
    if (at == length - 1 && bytes[at] == '0')
        return true;
    if (at < length && bytes[at] == '-')
        ++at;
    if (at == length || bytes[at] < '1' || bytes[at] > '9')
        return false;
    for (++at; at < length; ++at)
        if (bytes[at] < '0' || bytes[at] > '9')
            return false;
    return true;
}

// A field of the current record as the engine is handed it, decoded once however often
// the engine asks (a condition and the select list name the same field) and whether the
// scan's own test read it first.
struct Decoded {
    static constexpr std::size_t None = std::size_t(-1);
    std::size_t record = None;   // the record it was decoded from
    int type = SQLITE_NULL;      // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
    EngineNumber number;
    std::string text;            // the decoder's buffer: the text lies here
};

struct DecodedSink {
    Decoded& into;
    Affinity affinity;

    void Null() { into.type = SQLITE_NULL; }
    void Integer(std::int64_t value) { Number(StoredNumber(affinity, value)); }
    void Real(double value) { Number(StoredNumber(affinity, value)); }
    void Text(const char* text, int length)
    {
        if (text != into.text.data())
            into.text.assign(text, std::size_t(length));
        into.type = SQLITE_TEXT;
    }
    void Number(const EngineNumber& number)
    {
        into.number = number;
        into.type = number.isInteger ? SQLITE_INTEGER : SQLITE_FLOAT;
    }
};

// -1, 0 or 1 as the engine compares two numbers; nothing when that cannot be said
// exactly here (a whole number beyond a double's exact range against a fraction).
std::optional<int> Compare(const EngineNumber& a, const EngineNumber& b)
{
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isInteger && b.isInteger)
        return sign(a.integer, b.integer);
    constexpr std::int64_t Exact = std::int64_t(1) << 53;
    const auto asReal = [&](const EngineNumber& n) -> std::optional<double> {
        if (!n.isInteger)
            return std::isnan(n.real) ? std::nullopt : std::optional<double>(n.real);
        if (n.integer > Exact || n.integer < -Exact)
            return std::nullopt;
        return double(n.integer);
    };
    const std::optional<double> x = asReal(a), y = asReal(b);
    if (!x || !y)
        return std::nullopt;
    return sign(*x, *y);
}

bool Holds(int op, int order)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return order == 0;
    case SQLITE_INDEX_CONSTRAINT_GT: return order > 0;
    case SQLITE_INDEX_CONSTRAINT_GE: return order >= 0;
    case SQLITE_INDEX_CONSTRAINT_LT: return order < 0;
    case SQLITE_INDEX_CONSTRAINT_LE: return order <= 0;
    default: return true;
    }
}

// A number as the engine's equality sees it: a whole value, whether INTEGER or REAL, as
// that integer; any other REAL by its bits. Two numbers are equal exactly when their keys
// are.
struct LookupKey {
    bool whole = true;
    std::uint64_t bits = 0;
    bool operator==(const LookupKey&) const = default;
};

std::optional<LookupKey> KeyOf(const EngineNumber& number)
{
    if (number.isInteger)
        return LookupKey{true, std::uint64_t(number.integer)};
    if (std::isnan(number.real))
        return std::nullopt;
    constexpr double Limit = 9223372036854775808.0;
    if (number.real >= -Limit && number.real < Limit) {
        const auto whole = std::int64_t(number.real);
        if (double(whole) == number.real)
            return LookupKey{true, std::uint64_t(whole)};
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number.real, sizeof bits);
    return LookupKey{false, bits};
}

std::uint64_t HashOf(const LookupKey& key)
{
    std::uint64_t x = key.bits + (key.whole ? 0 : 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// The records of a table by the value of one numeric field, for the engine's equality
// with that field (a join's key): a chained hash, each chain in file order. A blank field
// (NULL) equals nothing and is not in it.
struct Lookup {
    static constexpr std::uint32_t None = std::uint32_t(-1);
    std::vector<LookupKey> keys;        // by record
    std::vector<std::uint32_t> next;    // by record: the next record of its chain, or None
    std::vector<std::uint32_t> heads;   // by bucket: the first record of its chain, or None
    std::uint64_t mask = 0;
    // Records whose field cannot be read: every lookup hands them to the engine first, so
    // its own reading reports the damage with the table's message.
    std::vector<std::uint32_t> damaged;

    Lookup(const FieldDecoding& decoding, Affinity affinity, int column)
    {
        const std::size_t records = decoding.table.recordCount();
        std::size_t buckets = 16;
        while (buckets < 2 * records)
            buckets *= 2;
        mask = buckets - 1;
        heads.assign(buckets, None);
        keys.resize(records);
        next.assign(records, None);
        std::vector<bool> keyed(records);
        Decoded value;
        for (std::size_t record = 0; record < records; ++record) {
            DecodedSink sink{value, affinity};
            try {
                decoding.Decode(record, decoding.Record(record), column, value.text, sink);
            } catch (const Error&) {
                damaged.push_back(std::uint32_t(record));
                continue;
            }
            if (value.type != SQLITE_INTEGER && value.type != SQLITE_FLOAT)
                continue;
            if (const std::optional<LookupKey> key = KeyOf(value.number)) {
                keys[record] = *key;
                keyed[record] = true;
            }
        }
        // Linked from the last record back, so each chain runs in file order.
        for (std::size_t record = records; record-- > 0;) {
            if (!keyed[record])
                continue;
            std::uint32_t& head = heads[HashOf(keys[record]) & mask];
            next[record] = head;
            head = std::uint32_t(record);
        }
    }

    // The records whose field equals `key`, in file order (after any damaged ones).
    void Find(const LookupKey& key, std::vector<std::uint32_t>& into) const
    {
        into = damaged;
        for (std::uint32_t record = heads[HashOf(key) & mask]; record != None; record = next[record])
            if (keys[record] == key)
                into.push_back(record);
    }
};

// -1, 0 or 1: the engine's exact comparison of a whole number with a REAL one.
int CompareWholeWithReal(std::int64_t whole, double real)
{
    if (real < -9223372036854775808.0)
        return 1;
    if (real >= 9223372036854775808.0)
        return -1;
    const auto truncated = std::int64_t(real);
    if (whole != truncated)
        return whole < truncated ? -1 : 1;
    const double same = double(whole);
    return same < real ? -1 : (same > real ? 1 : 0);
}

// Two values in the engine's BINARY order: NULL, then numbers by value, then texts by
// their bytes.
int CompareBinary(const Decoded& a, const Decoded& b)
{
    const auto rank = [](int type) { return type == SQLITE_NULL ? 0 : (type == SQLITE_TEXT ? 2 : 1); };
    if (rank(a.type) != rank(b.type))
        return rank(a.type) < rank(b.type) ? -1 : 1;
    if (a.type == SQLITE_NULL)
        return 0;
    if (a.type == SQLITE_TEXT) {
        const int order = std::string_view(a.text).compare(b.text);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const EngineNumber& x = a.number;
    const EngineNumber& y = b.number;
    if (x.isInteger && y.isInteger)
        return x.integer < y.integer ? -1 : (x.integer > y.integer ? 1 : 0);
    if (!x.isInteger && !y.isInteger)
        return x.real < y.real ? -1 : (x.real > y.real ? 1 : 0);
    return x.isInteger ? CompareWholeWithReal(x.integer, y.real) : -CompareWholeWithReal(y.integer, x.real);
}

// A field of a record as the sort of a scan in the statement's order compares it: as the
// engine's sorter would, NULL first, then numbers by value, then texts by the field's
// collation (a text field's is the Russian one, any other's the bytes).
struct Key {
    union {
        std::int64_t integer;
        double real;
        std::size_t offset;   // a text's bytes in the cursor's `keyTexts`
    };
    std::uint32_t length;
    std::uint8_t type;
};

int Rank(int type)
{
    return type == SQLITE_NULL ? 0 : (type == SQLITE_TEXT ? 2 : 1);
}

template <typename T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareKeys(const Key& a, const Key& b, const char* texts, const UCollator* collator)
{
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
        return Sign(a.integer, b.integer);
    const int rank = Rank(a.type);
    if (rank != Rank(b.type))
        return rank < Rank(b.type) ? -1 : 1;
    if (rank == 0)
        return 0;
    if (rank == 1) {
        if (a.type == SQLITE_FLOAT && b.type == SQLITE_FLOAT)
            return Sign(a.real, b.real);
        return a.type == SQLITE_INTEGER ? CompareWholeWithReal(a.integer, b.real)
                                        : -CompareWholeWithReal(b.integer, a.real);
    }
    const std::string_view left(texts + a.offset, a.length), right(texts + b.offset, b.length);
    if (collator)
        return CompareRussian(collator, left, right);
    const int bytes = left.compare(right);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// Fields whose every value the sort compares as the engine does.
bool Orderable(ValueKind kind)
{
    return kind == ValueKind::Text || kind == ValueKind::SmallInt || kind == ValueKind::Integer
           || kind == ValueKind::Double;
}

struct Cursor : sqlite3_vtab_cursor {
    std::shared_ptr<const FieldDecoding> decoding;   // the file's bytes live while any cursor reads them
    const std::vector<Affinity>* affinities = nullptr;
    InPlaceTables* owner = nullptr;
    std::size_t at = 0;          // the current record
    std::size_t count = 0;
    const char* record = nullptr;
    std::vector<Decoded> fields;   // by column
    std::vector<Bound> bounds;
    // A scan goes through every record; a lookup through the records `picked` for it.
    bool lookup = false;
    std::vector<std::uint32_t> picked;
    std::size_t position = 0;      // in the scan or in `picked`

    std::size_t End() const { return ordered ? damaged.size() + records.size() : (lookup ? picked.size() : count); }

    // A scan in the statement's order: the fields it sorts by; the records that may meet
    // the bounds with their keys (in file order as they are collected, then in the order
    // they are handed over), after those whose key fields cannot be read; `position` is
    // the next to hand over.
    std::vector<int> orderColumns;
    std::vector<std::uint32_t> records;
    std::vector<Key> keys;
    std::string keyTexts;
    std::vector<std::uint32_t> damaged;
    bool ordered = false;
    std::size_t recordLength = 0;

    void Unsorted()
    {
        ordered = false;
        orderColumns.clear();
        for (auto* list : {&records, &damaged})
            std::vector<std::uint32_t>().swap(*list);
        std::vector<Key>().swap(keys);
        std::string().swap(keyTexts);
    }

    // Field `column` of the current record; throws the table's Error for a damaged one.
    const Decoded& Value(int column)
    {
        Decoded& value = fields[std::size_t(column)];
        if (value.record != at) {
            value.record = Decoded::None;
            DecodedSink sink{value, (*affinities)[std::size_t(column)]};
            decoding->Decode(at, record, column, value.text, sink);
            value.record = at;
        }
        return value;
    }

    // The first record from position `from` on that may meet the bounds. A record is passed
    // over only when its field's bytes give a value the condition certainly rejects (a
    // blank field is NULL, which no comparison accepts); whatever is in doubt, a damaged
    // field among it, goes to the engine, which tests every condition again.
    void Seek(std::size_t from)
    {
        const std::size_t end = End();
        for (position = from; position < end; ++position) {
            at = lookup ? picked[position] : position;
            // A lookup goes to its records out of file order: nothing behind it may leave memory.
            record = lookup ? decoding->RecordAnywhere(at) : decoding->Record(at);
            // Waiting for each record's bytes, rather than testing them, was most of a
            // scan's time: the memory a page ahead is asked for now. (Measured: a page
            // ahead took a twentieth off a store's list of the 500,000-record table; a
            // whole number of records ahead, 16 or 17, took nothing.) A hint only: an
            // address past the table's bytes is never read.
            if (!lookup)
                __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(record) + 4096));
            if (bounds.empty() || MayMeet())
                break;
        }
        if (position < end)
            owner->CountHanded();
        else
            record = nullptr;
    }

    // The records of a lookup of `column` for the engine's `value`, in the order an index
    // the engine made for the statement would give them: by the value, then by the other
    // columns it uses (`used`, SQLite's colUsed) in the order of the table and BINARY
    // collation, then by record.
    void Pick(Table& table, int column, std::uint64_t used, sqlite3_value* value)
    {
        picked.clear();
        // The engine compares a numeric column with a value as a number when the value
        // reads as one (a text "3" too); any other value equals nothing.
        std::optional<LookupKey> key;
        const int type = sqlite3_value_type(value);
        sqlite3_value* number = type == SQLITE_TEXT ? sqlite3_value_dup(value) : value;
        if (!number)
            throw std::bad_alloc();
        switch (type == SQLITE_TEXT ? sqlite3_value_numeric_type(number) : type) {
        case SQLITE_INTEGER: key = KeyOf({true, sqlite3_value_int64(number), 0}); break;
        case SQLITE_FLOAT: key = KeyOf({false, 0, sqlite3_value_double(number)}); break;
        default: break;
        }
        if (number != value)
            sqlite3_value_free(number);
        if (!key)
            return;
        std::shared_ptr<const Lookup>& lookup = table.lookups[column];
        if (!lookup)
            lookup = std::make_shared<const Lookup>(*decoding, (*affinities)[std::size_t(column)], column);
        lookup->Find(*key, picked);
        if (picked.size() > 1)
            OrderTies(column, used);
    }

    void OrderTies(int column, std::uint64_t used)
    {
        constexpr int Bits = 64;   // SQLite's BMS: the last bit stands for every column from 63 on
        const int columns = int(fields.size());
        std::vector<int> order;
        for (int i = 0; i < std::min(Bits - 1, columns); ++i)
            if ((used >> i & 1) && i != column)
                order.push_back(i);
        if (used >> (Bits - 1) & 1)
            for (int i = Bits - 1; i < columns; ++i)
                order.push_back(i);
        if (order.empty())
            return;
        std::vector<std::vector<Decoded>> values(picked.size(), std::vector<Decoded>(order.size()));
        for (std::size_t i = 0; i < picked.size(); ++i) {
            for (std::size_t j = 0; j < order.size(); ++j) {
                DecodedSink sink{values[i][j], (*affinities)[std::size_t(order[j])]};
                try {
                    decoding->Decode(picked[i], decoding->RecordAnywhere(picked[i]), order[j], values[i][j].text, sink);
                } catch (const Error&) {
                    return;   // handed on as they are: the engine's reading reports it
                }
            }
        }
        std::vector<std::size_t> ranks(picked.size());
        for (std::size_t i = 0; i < ranks.size(); ++i)
            ranks[i] = i;
        std::stable_sort(ranks.begin(), ranks.end(), [&values](std::size_t a, std::size_t b) {
            for (std::size_t j = 0; j < values[a].size(); ++j)
                if (const int order = CompareBinary(values[a][j], values[b][j]))
                    return order < 0;
            return false;
        });
        std::vector<std::uint32_t> sorted;
        for (const std::size_t rank : ranks)
            sorted.push_back(picked[rank]);
        picked = std::move(sorted);
    }

    // The leading keys of a record as one number, and the record's place in `records`.
    struct Packed {
        std::uint64_t code;
        std::uint32_t entry;
    };

    static constexpr std::int64_t SmallLimit = (std::int64_t(1) << 31) - 1;

    // Whether key `k` of every collected record is NULL or a whole number within ±SmallLimit.
    bool Small(std::size_t k) const
    {
        const std::size_t width = orderColumns.size();
        for (std::size_t entry = 0; entry < records.size(); ++entry) {
            const Key& key = keys[entry * width + k];
            if (key.type != SQLITE_NULL
                && (key.type != SQLITE_INTEGER || key.integer < -SmallLimit || key.integer > SmallLimit))
                return false;
        }
        return true;
    }

    // Such a key as a number in its order: NULL first.
    static std::uint64_t CodeOf(const Key& key)
    {
        return key.type == SQLITE_NULL ? 0 : std::uint64_t(key.integer + SmallLimit + 1);
    }

    // By code, equal codes in the order given: a radix sort a byte at a time, over the
    // bytes in which the codes differ.
    static void SortByCode(std::vector<Packed>& codes)
    {
        std::vector<Packed> other(codes.size());
        for (int shift = 0; shift < 64; shift += 8) {
            std::size_t counts[257] = {};
            for (const Packed& packed : codes)
                ++counts[((packed.code >> shift) & 0xff) + 1];
            if (std::find_if(std::begin(counts) + 1, std::end(counts),
                             [&](std::size_t n) { return n == codes.size(); })
                != std::end(counts))
                continue;   // one byte value for all: nothing to move
            for (int digit = 1; digit < 257; ++digit)
                counts[digit] += counts[digit - 1];
            for (const Packed& packed : codes)
                other[counts[(packed.code >> shift) & 0xff]++] = packed;
            codes.swap(other);
        }
    }

    Key SortKeyOf(const Decoded& value)
    {
        Key key;
        key.integer = 0;
        key.length = 0;
        key.type = std::uint8_t(value.type);
        if (value.type == SQLITE_INTEGER) {
            key.integer = value.number.integer;
        } else if (value.type == SQLITE_FLOAT) {
            key.real = value.number.real;
            if (std::isnan(key.real))
                key.type = SQLITE_NULL;   // as the engine is handed it
        } else if (value.type == SQLITE_TEXT) {
            key.offset = keyTexts.size();
            key.length = std::uint32_t(value.text.size());
            keyTexts += value.text;
        }
        return key;
    }

    // Collects the records that may meet the bounds and sorts them by `orderColumns` (a
    // Russian collator for each text field, none for the others), each key decoded once;
    // records of equal keys stay in file order, as the engine's sorter keeps the rows it
    // was handed in that order. Records with a key field that cannot be read come first,
    // in file order: the engine meets the first of them that its conditions keep before
    // any other, as it would sorting them itself, and fails with the table's message for
    // it; one its conditions drop leaves the order of the others whole.
    void Sort(const std::vector<const UCollator*>& collators)
    {
        const std::size_t width = orderColumns.size();
        for (at = 0; at < count; ++at) {
            record = decoding->Record(at);
            // The memory a page ahead asked for now, as the scan in file order does.
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(record) + 4096));
            if (!bounds.empty() && !MayMeet())
                continue;
            const std::size_t first = keys.size();
            try {
                for (const int column : orderColumns)
                    keys.push_back(SortKeyOf(Value(column)));
            } catch (const Error&) {
                keys.resize(first);
                damaged.push_back(std::uint32_t(at));
                continue;
            }
            records.push_back(std::uint32_t(at));
        }
        // The leading keys that hold only NULLs and small whole numbers (a group, a
        // subgroup) sort as one number; the rest of the keys order each run it leaves equal.
        const Key* const all = keys.data();
        std::size_t packed = 0;
        while (packed < std::min<std::size_t>(width, 2) && Small(packed))
            ++packed;
        std::vector<Packed> codes(records.size());
        for (std::uint32_t entry = 0; entry < codes.size(); ++entry) {
            std::uint64_t code = 0;
            for (std::size_t k = 0; k < packed; ++k)
                code = code << 32 | CodeOf(all[entry * width + k]);
            codes[entry] = {code, entry};
        }
        SortByCode(codes);
        std::vector<std::uint32_t> sorted(codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i)
            sorted[i] = codes[i].entry;
        const char* const texts = keyTexts.data();
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            for (std::size_t k = packed; k < width; ++k) {
                const int order = CompareKeys(all[a * width + k], all[b * width + k], texts, collators[k]);
                if (order != 0)
                    return order < 0;
            }
            return false;
        };
        for (std::size_t start = 0; start < codes.size() && packed < width;) {
            std::size_t end = start + 1;
            while (end < codes.size() && codes[end].code == codes[start].code)
                ++end;
            if (end - start > 1)
                std::stable_sort(sorted.begin() + std::ptrdiff_t(start), sorted.begin() + std::ptrdiff_t(end), before);
            start = end;
        }
        // The records and their keys in the order they are handed over, so that handing
        // them over reads them one after the other.
        std::vector<std::uint32_t> inOrder(sorted.size());
        std::vector<Key> keysInOrder(keys.size());
        std::string textsInOrder;
        textsInOrder.reserve(keyTexts.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            inOrder[i] = records[sorted[i]];
            for (std::size_t k = 0; k < width; ++k) {
                Key key = all[std::size_t(sorted[i]) * width + k];
                if (key.type == SQLITE_TEXT) {
                    textsInOrder.append(texts + key.offset, key.length);
                    key.offset = textsInOrder.size() - key.length;
                }
                keysInOrder[i * width + k] = key;
            }
        }
        records.swap(inOrder);
        keys.swap(keysInOrder);
        keyTexts.swap(textsInOrder);
    }

    // Hands over the record at `position`: the damaged ones, then the sorted ones, whose key
    // fields the engine then reads from what the sort decoded.
    void Deliver()
    {
        constexpr std::size_t Ahead = 16;   // records fetched into the cache before they are read
        if (position < damaged.size()) {
            at = damaged[position];
            record = decoding->RecordAnywhere(at);
            owner->CountHanded();
            return;
        }
        const std::size_t place = position - damaged.size();
        if (place >= records.size()) {
            at = count;
            record = nullptr;
            return;
        }
        if (place + Ahead < records.size()) {
            const char* later = decoding->RecordAnywhere(records[place + Ahead]);
            for (std::size_t line = 0; line < recordLength; line += 64)
                __builtin_prefetch(later + line);
        }
        at = records[place];
        record = decoding->RecordAnywhere(at);
        const Key* key = keys.data() + place * orderColumns.size();
        for (const int column : orderColumns) {
            Decoded& field = fields[std::size_t(column)];
            field.type = key->type;
            if (key->type == SQLITE_INTEGER)
                field.number = {true, key->integer, 0};
            else if (key->type == SQLITE_FLOAT)
                field.number = {false, 0, key->real};
            else if (key->type == SQLITE_TEXT)
                field.text.assign(keyTexts.data() + key->offset, key->length);
            field.record = at;
            ++key;
        }
        owner->CountHanded();
    }

    bool MayMeet()
    {
        for (const Bound& bound : bounds) {
            if (!bound.justified.empty()) {
                // Most stores' fields are in the writer's form: decided on their bytes.
                const DbfField& field = decoding->table.fields()[std::size_t(bound.column)];
                const char* bytes = record + field.offset;
                if (std::memcmp(bytes, bound.justified.data(), bound.justified.size()) == 0)
                    continue;
                if (InJustifiedForm(bytes, field.length))
                    return false;
            }
            const Decoded* value = nullptr;
            try {
                value = &Value(bound.column);
            } catch (const Error&) {
                return true;   // the engine's own reading reports it
            }
            if (value->type == SQLITE_TEXT)
                continue;      // not met: only numeric fields are bound; left to the engine
            if (value->type == SQLITE_NULL)
                return false;
            const std::optional<int> order = Compare(value->number, bound.value);
            if (order && !Holds(bound.op, *order))
                return false;
        }
        return true;
    }
};

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** result, char** error)
{
    auto* owner = static_cast<InPlaceTables*>(aux);
    const DbfTable* dbf = argc >= 4 ? owner->Find(std::atoi(argv[3])) : nullptr;
    if (!dbf) {
        *error = sqlite3_mprintf("no dBASE table behind %s", argc >= 3 ? argv[2] : "?");
        return SQLITE_ERROR;
    }
    try {
        auto table = std::make_unique<Table>();
        std::memset(static_cast<sqlite3_vtab*>(table.get()), 0, sizeof(sqlite3_vtab));
        table->owner = owner;
        table->id = std::atoi(argv[3]);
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

bool TakesBound(int op)
{
    return op == SQLITE_INDEX_CONSTRAINT_EQ || op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE
           || op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    // Every plan reads the file once in its order. Comparisons of a numeric field with a
    // value are tested on the field's bytes as the scan meets each record, so the engine
    // only sees the records that may meet them; it still tests them itself (no omit).
    // The plan string lists the bound fields and operators in the order of xFilter's
    // values: "column op column op ...".
    //
    // A table read beside a larger one (InPlaceTables::Role::LookedUp) finds the records
    // whose numeric field equals a value through a lookup of that field, as the engine
    // would through an index of its own: the plan string then begins "=column used ",
    // `used` being the statement's mask of the table's columns, and the value is
    // xFilter's first. The larger one takes no comparison with a value the engine knows
    // only in a join (another table's field): it stays the outer loop.
    const auto* table = static_cast<Table*>(vtab);
    const double rows = double(table->decoding->table.recordCount());
    const auto numeric = [table](int column) {
        const ValueKind kind = table->decoding->kinds[std::size_t(column)];
        return kind == ValueKind::SmallInt || kind == ValueKind::Integer || kind == ValueKind::Double;
    };
    double kept = 1;
    std::string plan;
    int values = 0;
    int lookup = -1;   // the constraint looked up
    const InPlaceTables::Role role = table->owner->RoleOf(table->id);
    if (role == InPlaceTables::Role::LookedUp) {
        for (int i = 0; i < info->nConstraint && lookup < 0; ++i) {
            const auto& constraint = info->aConstraint[i];
            if (constraint.usable && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ && constraint.iColumn >= 0
                && numeric(constraint.iColumn))
                lookup = i;
        }
    }
    if (lookup >= 0) {
        info->aConstraintUsage[lookup].argvIndex = ++values;
        info->aConstraintUsage[lookup].omit = 0;
        plan = '=' + std::to_string(info->aConstraint[lookup].iColumn) + ' ' + std::to_string(info->colUsed) + ' ';
    }
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (i == lookup || !constraint.usable || !TakesBound(constraint.op) || constraint.iColumn < 0
            || !numeric(constraint.iColumn))
            continue;
        sqlite3_value* known = nullptr;
        if (role == InPlaceTables::Role::Scanned && sqlite3_vtab_rhs_value(info, i, &known) != SQLITE_OK)
            continue;
        info->aConstraintUsage[i].argvIndex = ++values;
        info->aConstraintUsage[i].omit = 0;
        plan += std::to_string(constraint.iColumn) + ' ' + std::to_string(constraint.op) + ' ';
        kept *= constraint.op == SQLITE_INDEX_CONSTRAINT_EQ ? 0.1 : 0.3;
    }
    // The ORDER BY of a scan, when it names only fields of this table, each ascending,
    // and asks for every row in that order (no DISTINCT, no GROUP BY): the scan sorts the
    // records itself and hands them over in that order, "by column column ..." in the plan.
    std::vector<int> order;
    if (lookup < 0 && handsOrderedRecords.load(std::memory_order_relaxed) && info->nOrderBy > 0
        && sqlite3_vtab_distinct(info) == 0) {
        for (int i = 0; i < info->nOrderBy; ++i) {
            const auto& term = info->aOrderBy[i];
            if (term.desc || term.iColumn < 0 || !Orderable(table->decoding->kinds[std::size_t(term.iColumn)])) {
                order.clear();
                break;
            }
            order.push_back(term.iColumn);
        }
    }
    if (!order.empty()) {
        plan += "by";
        for (const int column : order)
            plan += ' ' + std::to_string(column);
        info->idxNum = 1;
    }
    if (values > 0 || !order.empty()) {
        info->idxStr = sqlite3_mprintf("%s", plan.c_str());
        if (!info->idxStr)
            return SQLITE_NOMEM;
        info->needToFreeIdxStr = 1;
    }
    if (lookup >= 0) {
        // A key is taken to find a record or a few.
        info->estimatedCost = 2;
        info->estimatedRows = 1;
        info->orderByConsumed = 0;
        return SQLITE_OK;
    }
    // The bytes of a record are tested at a fraction of what handing it on costs.
    const double handed = std::max(1.0, rows * kept);
    info->estimatedCost = rows * 0.2 + handed + 1 + (order.empty() ? 0 : handed * std::log2(handed + 1) * 0.1);
    info->estimatedRows = sqlite3_int64(handed);
    info->orderByConsumed = order.empty() ? 0 : 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** result)
{
    try {
        auto cursor = std::make_unique<Cursor>();
        cursor->pVtab = nullptr;
        cursor->decoding = static_cast<Table*>(vtab)->decoding;
        cursor->count = cursor->decoding->table.recordCount();
        cursor->affinities = &static_cast<Table*>(vtab)->affinities;
        cursor->owner = static_cast<Table*>(vtab)->owner;
        cursor->fields.resize(cursor->decoding->table.fields().size());
        if (!cursor->fields.empty()) {
            const DbfField& last = cursor->decoding->table.fields().back();
            cursor->recordLength = std::size_t(last.offset + last.length);
        }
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

int Filter(sqlite3_vtab_cursor* cursor, int ordered, const char* plan, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<Cursor*>(cursor);
    c->bounds.clear();
    c->lookup = false;
    c->Unsorted();
    try {
        const char* at = plan ? plan : "";
        int first = 0;
        if (*at == '=') {
            char* end = nullptr;
            const int column = int(std::strtol(at + 1, &end, 10));
            const std::uint64_t used = std::strtoull(end, &end, 10);
            at = end;
            first = 1;
            c->lookup = true;
            if (argc < 1)
                return SQLITE_ERROR;
            c->Pick(*static_cast<Table*>(cursor->pVtab), column, used, argv[0]);
        }
        for (int i = first; i < argc; ++i) {
            char* end = nullptr;
            Bound bound;
            bound.column = int(std::strtol(at, &end, 10));
            bound.op = int(std::strtol(end, &end, 10));
            at = end;
            // A text, a blob or NULL is compared by the engine's own rules alone.
            switch (sqlite3_value_type(argv[i])) {
            case SQLITE_INTEGER: {
                bound.value = {true, sqlite3_value_int64(argv[i]), 0};
                const DbfField& field = c->decoding->table.fields()[std::size_t(bound.column)];
                if (bound.op == SQLITE_INDEX_CONSTRAINT_EQ && field.type == 'N' && field.decimals == 0)
                    bound.justified = JustifiedDigits(bound.value.integer, field.length);
                break;
            }
            case SQLITE_FLOAT:
                bound.value = {false, 0, sqlite3_value_double(argv[i])};
                break;
            default:
                continue;
            }
            c->bounds.push_back(bound);
        }
        if (const char* by = ordered == 1 && plan ? std::strstr(plan, "by") : nullptr) {
            for (const char* column = by + 2; *column == ' ';) {
                char* end = nullptr;
                c->orderColumns.push_back(int(std::strtol(column, &end, 10)));
                column = end;
            }
        }
        if (!c->orderColumns.empty()) {
            auto* table = static_cast<Table*>(c->pVtab);
            std::vector<const UCollator*> collators;
            for (const int column : c->orderColumns) {
                const bool russian = c->decoding->kinds[std::size_t(column)] == ValueKind::Text;
                if (russian && !table->collator)
                    table->collator = OpenRussianCollator();
                collators.push_back(russian ? table->collator.get() : nullptr);
            }
            c->Sort(collators);
            c->ordered = true;
            c->position = 0;
            c->Deliver();
            return SQLITE_OK;
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const Error& error) {
        sqlite3_free(c->pVtab->zErrMsg);
        c->pVtab->zErrMsg = sqlite3_mprintf("%s", error.text().toUtf8().constData());
        return SQLITE_ERROR;
    }
    c->Seek(0);
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor)
{
    auto* c = static_cast<Cursor*>(cursor);
    if (c->ordered) {
        ++c->position;
        c->Deliver();
    } else {
        c->Seek(c->position + 1);
    }
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor)
{
    const auto* c = static_cast<Cursor*>(cursor);
    return c->position >= c->End();
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    auto* c = static_cast<Cursor*>(cursor);
    try {
        const Decoded& value = c->Value(column);
        switch (value.type) {
        case SQLITE_INTEGER: sqlite3_result_int64(context, value.number.integer); break;
        case SQLITE_FLOAT: sqlite3_result_double(context, value.number.real); break;
        case SQLITE_TEXT:
            sqlite3_result_text(context, value.text.data(), int(value.text.size()), SQLITE_TRANSIENT);
            break;
        default: sqlite3_result_null(context); break;
        }
    } catch (const Error& error) {
        static_cast<Table*>(c->pVtab)->owner->Fail(error.text());
        sqlite3_result_error(context, error.text().toUtf8().constData(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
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
    roles_.erase(found->second);
    ids_.erase(found);
}

void InPlaceTables::SetRole(const QString& key, Role role)
{
    const auto found = ids_.find(key);
    if (found != ids_.end())
        roles_[found->second] = role;
}

InPlaceTables::Role InPlaceTables::RoleOf(int id) const
{
    const auto found = roles_.find(id);
    return found == roles_.end() ? Role::Alone : found->second;
}

void InPlaceTables::HandOrderedRecords(bool ordered)
{
    handsOrderedRecords.store(ordered, std::memory_order_relaxed);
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
