// Versions read (byte 0 of the header):
//   0x03 dBASE III and dBASE IV without memo, 0x83 dBASE III with a .DBT memo,
//   0x8B dBASE IV with memo, 0xF5 FoxPro 2.x with memo,
//   0x30, 0x31, 0x32 Visual FoxPro (a 263-byte backlink follows the field terminator).
// Refused with a message: 0x04 and 0x8C (dBASE 7: 48-byte field descriptors), 0x02
// (FoxBASE or dBASE II, whose layouts cannot be told apart) and every other value.
//
// The header's record length may exceed 1 + the sum of the field lengths (some writers
// pad records); it may never be shorter. A Clipper table whose long C fields keep the high
// byte of the length in the decimals byte is read when that reading matches the record
// length exactly.

#include "dbase/DbfTable.h"

#include "common/FileName.h"

#include "dbase/DbfFormat.h"

#include "common/RegularFile.h"
#include "common/SystemErrorText.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace tallomir::dbase {

namespace {

bool IsVisualFoxPro(std::uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool IsAccepted(std::uint8_t version)
{
    switch (version) {
    case 0x03: case 0x83: case 0x8B: case 0xF5: case 0x30: case 0x31: case 0x32:
        return true;
    default:
        return false;
    }
}

CodePage CodePageOf(std::uint8_t languageDriver)
{
    // 0x57 ("ANSI") is what Russian Windows writers put in; their ANSI is 1251.
    switch (languageDriver) {
    case 0xC9: case 0x57:
        return CodePage::Cp1251;
    default:
        return CodePage::Cp866;   // 0x26, 0x65, 0x00 and anything unknown
    }
}

QDate LastUpdateOf(const unsigned char* header)
{
    const int year = header[1] < 80 ? 2000 + header[1] : 1900 + header[1];
    return QDate(year, header[2], header[3]);
}

// A field type we know how to read, and the length it must have where that is fixed.
bool LengthFits(char type, int length, bool visualFoxPro)
{
    switch (type) {
    case 'C': case 'N': case 'F':
        return true;
    case 'L':
        return length >= 1;
    case 'D':
        return length == 8;
    case 'I':
        return length == 4;
    case 'Y': case 'T':
        return length == 8;
    case 'B':
        return length == (visualFoxPro ? 8 : 10);
    case 'M': case 'G': case 'P':
        return length == 4 || length == 10;
    default:
        return false;
    }
}

bool IsKnownType(char type)
{
    return std::strchr("CNFDLIYTBMGP", type) != nullptr && type != '\0';
}

std::int64_t I64(const unsigned char* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return std::int64_t(value);
}

QByteArrayView Trimmed(QByteArrayView raw)
{
    // A NUL ends the value: writers leave NUL-filled fields and NUL-padded numbers.
    const qsizetype nul = raw.indexOf('\0');
    if (nul >= 0)
        raw = raw.first(nul);
    while (!raw.isEmpty() && raw.back() == ' ')
        raw.chop(1);
    while (!raw.isEmpty() && raw.front() == ' ')
        raw = raw.sliced(1);
    return raw;
}

// Whole numbers come out of the fast reading as they are; a caller told otherwise gets this.
constexpr std::int64_t Unparsed = std::numeric_limits<std::int64_t>::min();

} // namespace

QString TablePathText(const std::filesystem::path& file)
{
    return FileNameOf(file);
}

DbfError Damaged(const std::filesystem::path& file, const QString& what)
{
    return DbfError(QStringLiteral("ОШИБКА! Таблица %1 повреждена: %2.").arg(TablePathText(file), what));
}

namespace {

// The right-justified decimal most fields hold, in one pass: blanks, [-+]digits[.digits]
// (at most 15 digits, ',' for the point too), then nothing but blanks up to the end or a
// NUL; anything else is left to the general reading. Without from_chars: such a mantissa
// and its power of ten are exact doubles, so one division rounds correctly.
bool ParseJustifiedDecimal(QByteArrayView raw, bool wantInteger, std::int64_t& integer, double& real)
{
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* at = raw.data();
    const char* const end = at + raw.size();
    while (at < end && *at == ' ')
        ++at;
    bool negative = false;
    if (at < end && (*at == '-' || *at == '+')) {
        negative = *at == '-';
        ++at;
    }
    std::uint64_t mantissa = 0;   // wraps harmlessly past 15 digits: refused below
    int digits = 0;
    int point = -1;               // digits before the point
    for (; at < end; ++at) {
        const unsigned digit = unsigned(static_cast<unsigned char>(*at)) - '0';
        if (digit <= 9) {
            mantissa = mantissa * 10 + digit;
            ++digits;
        } else if ((*at == '.' || *at == ',') && point < 0) {
            point = digits;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 15)
        return false;
    while (at < end && *at == ' ')
        ++at;
    if (at < end && *at != '\0')
        return false;
    if (wantInteger && point < 0) {
        integer = negative ? -std::int64_t(mantissa) : std::int64_t(mantissa);
        return true;
    }
    integer = Unparsed;
    const int decimals = point < 0 ? 0 : digits - point;
    real = decimals > 0 ? double(mantissa) / PowersOfTen[decimals] : double(mantissa);
    if (negative)
        real = -real;
    return true;
}

} // namespace

NumberParse ParseNumber(QByteArrayView raw, bool wantInteger, std::int64_t& integer, double& real)
{
    if (ParseJustifiedDecimal(raw, wantInteger, integer, real))
        return wantInteger && integer != Unparsed ? NumberParse::Integer : NumberParse::Real;
    raw = Trimmed(raw);
    if (raw.isEmpty())
        return NumberParse::Null;
    char buffer[64];
    if (raw.size() >= qsizetype(sizeof buffer))
        return NumberParse::Bad;
    qsizetype length = 0;
    bool plain = true;   // digits and a sign only: read exactly as a whole number
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '+' && i == 0)
            continue;
        if (c == ',')
            c = '.';
        if (c == '.' || c == 'e' || c == 'E')
            plain = false;
        else if (!(c >= '0' && c <= '9') && c != '-' && c != '+')
            return NumberParse::Bad;
        buffer[length++] = c;
    }
    const char* const end = buffer + length;
    if (wantInteger && plain) {
        const auto [stop, error] = std::from_chars(buffer, end, integer);
        if (error == std::errc() && stop == end)
            return NumberParse::Integer;
    }
    const auto [stop, error] = std::from_chars(buffer, end, real);
    if (error != std::errc() || stop != end)
        return NumberParse::Bad;
    return NumberParse::Real;
}

QDate ParseDate(QByteArrayView raw)
{
    raw = Trimmed(raw);
    if (raw.size() != 8)
        return QDate();
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    qsizetype at = 0;
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < widths[part]; ++i, ++at) {
            const char c = raw[at];
            if (c < '0' || c > '9')
                return QDate();
            parts[part] = parts[part] * 10 + (c - '0');
        }
    }
    if (parts[0] == 0)
        return QDate();   // "00000000" and friends
    return QDate(parts[0], parts[1], parts[2]);   // invalid when impossible (20250231)
}

ValueKind KindOf(const DbfField& field)
{
    switch (field.type) {
    case 'C':
        return ValueKind::Text;
    case 'N':
        if (field.decimals == 0)
            return field.length <= 4 ? ValueKind::SmallInt : ValueKind::Integer;
        return ValueKind::Double;
    case 'F': case 'Y':
        return ValueKind::Double;
    case 'D': case 'T':
        return ValueKind::Date;
    case 'L':
        return ValueKind::Logical;
    case 'I':
        return ValueKind::Integer;
    case 'B':
        // Visual FoxPro's B is an 8-byte double; dBASE's is a 10-character memo block.
        return field.length == 8 ? ValueKind::Double : ValueKind::MemoPointer;
    default:
        return ValueKind::MemoPointer;
    }
}

struct DbfTable::Data {
    std::filesystem::path path;
    QByteArray bytes;
    std::shared_ptr<QFile> mapping;   // holds the pages `bytes` points into, when mapped
    std::uint8_t version = 0;
    CodePage codePage = CodePage::Cp866;
    QDate lastUpdate;
    std::vector<DbfField> fields;
    std::vector<ValueKind> kinds;
    qsizetype headerLength = 0;
    qsizetype recordLength = 0;
    std::vector<std::uint32_t> live;   // physical record numbers of live records
    std::size_t allLive = 0;           // with RecordFlags::AllLive: the count, `live` empty
    std::size_t records() const { return live.empty() ? allLive : live.size(); }
    std::size_t physical(std::size_t record) const { return live.empty() ? record : live[record]; }
    // Of a mapped table: the bytes before `released` have left the process's memory; the
    // next release comes when a reader passes live record `nextRelease`.
    mutable std::mutex releasing;
    mutable qsizetype released = 0;
    mutable std::atomic<std::size_t> nextRelease{0};
};

namespace {

std::vector<DbfField> ReadFields(const std::filesystem::path& file, const unsigned char* bytes,
                                 qsizetype headerLength, std::uint8_t version, CodePage codePage)
{
    std::vector<DbfField> fields;
    qsizetype at = HeaderSize;
    for (;;) {
        if (at >= headerLength)
            throw Damaged(file, QStringLiteral("нет признака конца описания полей (0x0D) в пределах заголовка"));
        const unsigned char first = bytes[at];
        // 0x0D is the terminator; 0x00 and 0x0A stand in for it in files from some writers
        // (no field name can start with them).
        if (first == 0x0D || first == 0x00 || first == 0x0A)
            break;
        if (at + DescriptorSize > headerLength)
            throw Damaged(file, QStringLiteral("нет признака конца описания полей: описание поля %1 выходит за конец заголовка").arg(fields.size() + 1));
        const unsigned char* descriptor = bytes + at;
        const char* name = reinterpret_cast<const char*>(descriptor);
        const qsizetype nameLength = qsizetype(std::find(name, name + 11, '\0') - name);
        DbfField field;
        field.name = Decode(codePage, QByteArrayView(name, nameLength));
        field.type = char(descriptor[11]);
        field.length = descriptor[16];
        field.decimals = descriptor[17];
        if (!IsKnownType(field.type)) {
            const QString shown = field.type >= 0x20 && field.type < 0x7F
                                      ? QStringLiteral("'%1'").arg(QChar(field.type))
                                      : QStringLiteral("0x%1").arg(descriptor[11], 2, 16, QChar('0'));
            if (field.type == '0' && IsVisualFoxPro(version)) {
                // Visual FoxPro's hidden _NullFlags: bookkeeping, not a column.
                field.type = '0';
            } else {
                throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 имеет неподдерживаемый формат: поле %2 типа %3.")
                                   .arg(TablePathText(file), field.name, shown));
            }
        } else if (!LengthFits(field.type, field.length, IsVisualFoxPro(version))) {
            throw Damaged(file, QStringLiteral("поле %1 типа '%2' имеет невозможную длину %3")
                                    .arg(field.name, QChar(field.type)).arg(field.length));
        }
        fields.push_back(field);
        at += DescriptorSize;
    }
    if (fields.empty())
        throw Damaged(file, QStringLiteral("в заголовке нет ни одного поля"));
    return fields;
}

// Places the fields in the record and checks them against the header's record length.
void LayOut(const std::filesystem::path& file, std::vector<DbfField>& fields, qsizetype recordLength)
{
    auto sumWith = [&fields](bool clipper) {
        qsizetype sum = 1;
        for (const DbfField& field : fields)
            sum += field.type == 'C' && clipper ? field.length + 256 * field.decimals : field.length;
        return sum;
    };
    const qsizetype plain = sumWith(false);
    const bool clipper = plain != recordLength && sumWith(true) == recordLength;
    if (!clipper && recordLength < plain)
        throw Damaged(file, QStringLiteral("длина записи %1 меньше суммы длин полей %2").arg(recordLength).arg(plain));
    int offset = 1;
    for (DbfField& field : fields) {
        if (clipper && field.type == 'C') {
            field.length += 256 * field.decimals;
            field.decimals = 0;
        }
        field.offset = offset;
        offset += field.length;
    }
}

} // namespace

DbfTable DbfTable::Open(const std::filesystem::path& file, TableRead read, RecordFlags flags)
{
    int error = 0;
    QString why;
    // Refused before anything blocks: a FIFO or device in a table's place is not a table.
    const int fd = OpenRegularFile(file, nullptr, &error, &why);
    if (fd < 0)
        throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 не открывается: %2.").arg(TablePathText(file), why));
    auto input = std::make_shared<QFile>();
    if (!input->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        ::close(fd);
        throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 не открывается: %2.").arg(TablePathText(file), SystemErrorText(code)));
    }
    const qint64 size = input->size();
    if (read == TableRead::Map && size > 0 && size <= std::numeric_limits<qsizetype>::max()) {
        if (uchar* mapped = input->map(0, size)) {
            return Build(file, QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)),
                         std::move(input), flags);
        }
    }
    // Read here rather than through Qt, whose texts of a failed read are English.
    QByteArray bytes;
    if (size > 0 && size <= std::numeric_limits<qsizetype>::max())
        bytes.reserve(qsizetype(size));
    if (const int code = ReadToEnd(fd, &bytes); code != 0)
        throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 не читается: %2.").arg(TablePathText(file), SystemErrorText(code)));
    return Build(file, std::move(bytes), nullptr, flags);
}

DbfTable DbfTable::Parse(const std::filesystem::path& file, QByteArray fileBytes)
{
    return Build(file, std::move(fileBytes), nullptr);
}

DbfTable DbfTable::Build(const std::filesystem::path& file, QByteArray fileBytes, std::shared_ptr<QFile> mapping,
                         RecordFlags flags)
{
    auto data = std::make_shared<Data>();
    data->path = file;
    data->bytes = std::move(fileBytes);
    data->mapping = std::move(mapping);
    const qsizetype size = data->bytes.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->bytes.constData());
    if (size < HeaderSize)
        throw Damaged(file, QStringLiteral("файл короче заголовка таблицы (%1 байт из %2)").arg(size).arg(HeaderSize));
    data->version = bytes[0];
    if (!IsAccepted(data->version))
        throw DbfError(QStringLiteral("ОШИБКА! Таблица %1 имеет неподдерживаемый формат: версия 0x%2 "
                                      "(читаются dBASE III, dBASE IV, FoxPro и Visual FoxPro).")
                           .arg(TablePathText(file))
                           .arg(data->version, 2, 16, QChar('0')));
    data->codePage = CodePageOf(bytes[29]);
    data->lastUpdate = LastUpdateOf(bytes);
    const std::uint32_t promised = U32(bytes + 4);
    data->headerLength = U16(bytes + 8);
    data->recordLength = U16(bytes + 10);
    if (data->headerLength > size)
        throw Damaged(file, QStringLiteral("длина заголовка %1 больше размера файла %2").arg(data->headerLength).arg(size));
    if (data->headerLength < HeaderSize + 1)
        throw Damaged(file, QStringLiteral("длина заголовка %1 меньше 33").arg(data->headerLength));

    std::vector<DbfField> fields = ReadFields(file, bytes, data->headerLength, data->version, data->codePage);
    LayOut(file, fields, data->recordLength);
    for (const DbfField& field : fields) {
        if (field.type == '0')
            continue;
        data->fields.push_back(field);
        data->kinds.push_back(KindOf(field));
    }

    // What the header counts. Whole records past the count belong to a writer that has not
    // yet counted them and are not seen; fewer than counted is a file cut short (by a
    // writer caught midway or a network share), and the list made from it would silently
    // lack rows.
    const qsizetype whole = (size - data->headerLength) / data->recordLength;
    if (whole < qsizetype(promised))
        throw Damaged(file, QStringLiteral("файл обрезан: записей по заголовку %1, полных записей в файле %2 "
                                           "(%3 байт при длине записи %4)")
                                .arg(promised)
                                .arg(whole)
                                .arg(size)
                                .arg(data->recordLength));
    const qsizetype count = promised;
    if (flags == RecordFlags::AllLive && count > 0) {
        data->allLive = std::size_t(count);
        DbfTable table;
        table.d_ = std::move(data);
        return table;
    }
    data->live.reserve(std::size_t(count));
    for (qsizetype record = 0; record < count; ++record) {
        const unsigned char flag = bytes[data->headerLength + record * data->recordLength];
        // The end mark belongs after the last counted record; inside them it means the
        // rest of the table was never written.
        if (flag == 0x1A)
            throw Damaged(file, QStringLiteral("запись %1 из %2 начинается с признака конца данных (0x1A)")
                                    .arg(record + 1)
                                    .arg(promised));
        if (flag != '*')
            data->live.push_back(std::uint32_t(record));
        // A mapped file's pages go again as soon as their flags are read: the readers
        // bring back what they read, a window at a time (passing).
        if (data->mapping && (record & 65535) == 65535)
            ReleaseMapped(*data, data->headerLength + (record + 1) * data->recordLength);
    }
    data->released = 0;

    DbfTable table;
    table.d_ = std::move(data);
    return table;
}

const std::filesystem::path& DbfTable::path() const { return d_->path; }
std::uint8_t DbfTable::version() const { return d_->version; }
CodePage DbfTable::codePage() const { return d_->codePage; }
QDate DbfTable::lastUpdate() const { return d_->lastUpdate; }
const std::vector<DbfField>& DbfTable::fields() const { return d_->fields; }
std::size_t DbfTable::recordCount() const { return d_->records(); }

int DbfTable::fieldIndex(QStringView name) const
{
    for (std::size_t i = 0; i < d_->fields.size(); ++i)
        if (QStringView(d_->fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::size_t DbfTable::physicalRecord(std::size_t record) const
{
    if (record >= d_->records())
        throw DbfError(QStringLiteral("ОШИБКА! В таблице %1 нет записи %2.").arg(TablePathText(d_->path)).arg(record + 1));
    return d_->physical(record);
}

std::size_t MappedPageSize()
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t ReleaseMappedPages(const void* mapping, std::size_t from, std::size_t until)
{
    until = until / MappedPageSize() * MappedPageSize();
    if (until <= from)
        return from;
    ::madvise(static_cast<char*>(const_cast<void*>(mapping)) + from, until - from, MADV_DONTNEED);
    return until;
}

// The pages of a mapped table's bytes before `until` (those not released yet) leave the
// process's memory.
void DbfTable::ReleaseMapped(const Data& data, qsizetype until)
{
    data.released = qsizetype(ReleaseMappedPages(data.bytes.constData(), std::size_t(data.released),
                                                 std::size_t(std::max<qsizetype>(until, 0))));
}

void DbfTable::passing(std::size_t record) const
{
    const Data& data = *d_;
    if (!data.mapping)
        return;
    // What a reader may still want behind it: the blocks other threads decode at the same
    // time lie within a few megabytes of each other.
    constexpr qsizetype Behind = qsizetype(16) << 20;
    const std::size_t behind = std::size_t(std::max<qsizetype>(1, Behind / data.recordLength));
    // Between two releases; a reader far behind the last one begins a pass of its own.
    const auto between = [&](std::size_t next) { return record < next && record + 2 * behind >= next; };
    if (between(data.nextRelease.load(std::memory_order_relaxed)))
        return;
    const std::lock_guard<std::mutex> locked(data.releasing);
    const std::size_t next = data.nextRelease.load(std::memory_order_relaxed);
    if (between(next) || record >= data.records())
        return;
    if (record < next)
        data.released = 0;   // the pass brings the pages back as it reads them
    data.nextRelease.store(record + behind / 2, std::memory_order_relaxed);
    if (record >= behind)
        ReleaseMapped(data, data.headerLength + qsizetype(data.physical(record - behind)) * data.recordLength);
}

QByteArrayView DbfTable::raw(std::size_t record, int field) const
{
    const std::size_t physical = physicalRecord(record);
    if (field < 0 || std::size_t(field) >= d_->fields.size())
        throw DbfError(QStringLiteral("ОШИБКА! В таблице %1 нет поля номер %2.").arg(TablePathText(d_->path)).arg(field + 1));
    const DbfField& f = d_->fields[std::size_t(field)];
    return QByteArrayView(d_->bytes.constData() + d_->headerLength + qsizetype(physical) * d_->recordLength + f.offset,
                          f.length);
}

DbfValue DbfTable::value(std::size_t record, int field) const
{
    const QByteArrayView bytes = raw(record, field);
    const DbfField& f = d_->fields[std::size_t(field)];
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    switch (f.type) {
    case 'C': {
        QByteArrayView text = bytes;
        while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\0'))
            text.chop(1);
        return Decode(d_->codePage, text);
    }
    case 'N': case 'F': {
        std::int64_t integer = 0;
        double real = 0;
        const ValueKind kind = d_->kinds[std::size_t(field)];
        switch (ParseNumber(bytes, kind != ValueKind::Double, integer, real)) {
        case NumberParse::Null:
            return std::monostate();
        case NumberParse::Integer:
            return integer;
        case NumberParse::Real:
            return real;
        case NumberParse::Bad:
            break;
        }
        throw Damaged(d_->path, QStringLiteral("в записи %1 поле %2 содержит не число «%3»")
                                    .arg(physicalRecord(record) + 1)
                                    .arg(f.name, QString::fromLatin1(Trimmed(bytes))));
    }
    case 'D': {
        const QDate date = ParseDate(bytes);
        if (!date.isValid())
            return std::monostate();
        return date;
    }
    case 'L':
        switch (bytes[0]) {
        case 'T': case 't': case 'Y': case 'y':
            return true;
        case 'F': case 'f': case 'N': case 'n':
            return false;
        default:
            return std::monostate();
        }
    case 'I':
        return std::int64_t(std::int32_t(U32(p)));
    case 'Y':
        return double(I64(p)) / 10000.0;
    case 'T': {
        const std::uint32_t day = U32(p);
        if (day == 0)
            return std::monostate();
        const QDate date = QDate::fromJulianDay(day);
        if (!date.isValid())
            return std::monostate();
        return date;
    }
    case 'B':
        if (f.length == 8) {
            double real;
            std::memcpy(&real, p, sizeof real);
            return real;
        }
        [[fallthrough]];
    default: {
        // A memo pointer: a 4-byte block number (Visual FoxPro) or 10 digits (dBASE).
        if (f.length == 4) {
            const std::uint32_t block = U32(p);
            if (block == 0)
                return std::monostate();
            return std::int64_t(block);
        }
        std::int64_t integer = 0;
        double real = 0;
        if (ParseNumber(bytes, true, integer, real) == NumberParse::Integer && integer > 0)
            return integer;
        return std::monostate();
    }
    }
}

} // namespace tallomir::dbase
