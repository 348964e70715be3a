// The writer makes dBASE III tables (version 0x03) with C, N, F, D and L fields: what the
// working tables need and what every reader of dBASE files understands. The language
// driver byte names the code page (0x26 for 866, 0xC9 for 1251).

#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"

#include "common/SystemErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace tallomir::dbase {

namespace {

// finishRecord hands the buffer to the file once it reaches this many bytes; it can run past that
// by less than one record.
constexpr qsizetype FlushSize = 1 << 20;

std::uint8_t LanguageDriverOf(CodePage codePage)
{
    return codePage == CodePage::Cp1251 ? 0xC9 : 0x26;
}

// Low byte first whatever the machine's own order: 321 is 0x0141 and goes out as 41 01. Higher
// bits are cut, which is why the constructor refuses a record length above 65535.
void PutU16(char* p, unsigned value)
{
    p[0] = char(value & 0xFF);
    p[1] = char((value >> 8) & 0xFF);
}

void PutU32(char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((value >> (8 * i)) & 0xFF);
}

// Returns the complaint, or an empty string when the field can be written. Later code leans on
// these limits: the length fits one byte of the descriptor, and decimals are never negative where
// FixedDecimals uses them as an index.
QString FieldProblem(const NewField& field)
{
    if (field.name.isEmpty() || field.name.size() > 10)
        return QStringLiteral("имя поля «%1» должно быть от 1 до 10 символов").arg(field.name);
    for (QChar c : field.name)
        if (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u'_'))
            return QStringLiteral("имя поля «%1» должно состоять из латинских букв, цифр и «_»").arg(field.name);
    switch (field.type) {
    case 'C':
        if (field.length < 1 || field.length > 254)
            return QStringLiteral("поле %1 типа C должно иметь длину от 1 до 254").arg(field.name);
        return {};
    case 'N': case 'F':
        if (field.length < 1 || field.length > 32)
            return QStringLiteral("поле %1 типа %2 должно иметь длину от 1 до 32").arg(field.name, QChar(field.type));
        // The point and one digit before it need two places: length 5 allows up to 3 decimals
        // (9.999), lengths 1 and 2 allow none.
        if (field.decimals < 0 || (field.decimals > 0 && field.decimals > field.length - 2))
            return QStringLiteral("у поля %1 длины %2 не может быть %3 знаков после точки")
                .arg(field.name).arg(field.length).arg(field.decimals);
        return {};
    case 'D':
        return field.length == 8 ? QString() : QStringLiteral("поле %1 типа D должно иметь длину 8").arg(field.name);
    case 'L':
        return field.length == 1 ? QString() : QStringLiteral("поле %1 типа L должно иметь длину 1").arg(field.name);
    default:
        return QStringLiteral("поле %1: тип '%2' не записывается (записываются C, N, F, D, L)")
            .arg(field.name, QChar(field.type));
    }
}

// `value` with exactly `decimals` digits after the point, as std::to_chars writes it
// (rounded from the exact binary value), without its cost in the common case: the value
// scaled by 10^decimals is a whole number well inside the exact range of a double and far
// enough from a half that the one rounding of the multiplication cannot change the result.
char* FixedDecimals(char* out, char* end, double value, int decimals)
{
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < int(std::size(PowersOfTen))) {
        const double scaled = value * PowersOfTen[decimals];
        const double whole = std::nearbyint(scaled);
        // 0.125 with 2 decimals scales to 12.5, a tie, and is left to std::to_chars below; 0.05
        // scales to 5 and stays here. NaN and infinity fail the first comparison.
        if (std::fabs(scaled) < 0x1p50 && std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3) {
            const std::int64_t digits = std::int64_t(whole);
            const std::uint64_t magnitude = digits < 0 ? std::uint64_t(-digits) : std::uint64_t(digits);
            char text[32];
            char* const stop = std::to_chars(text, text + sizeof text, magnitude).ptr;
            const int length = int(stop - text);
            // 0.05 with 2 decimals: magnitude 5 has length 1, integerDigits is raised from -1 to
            // 1, needed is 4, and two zeros go in front, the second after the point, giving
            // "0.05". For 12.5 the digits 1250 give 2 integer digits and no zeros: "12.50".
            const int integerDigits = std::max(length - decimals, 1);
            // The sign comes from the value, not from the rounded digits: -0.001 with 2 decimals
            // yields "-0.00", as std::to_chars would write it, and PutDigits drops the sign later.
            const int needed = (std::signbit(value) ? 1 : 0) + integerDigits + (decimals ? decimals + 1 : 0);
            if (needed > end - out)
                return nullptr;
            char* at = out;
            if (std::signbit(value))
                *at++ = '-';
            // Leading zeros where the value has fewer digits than decimals + 1.
            const int zeros = integerDigits + decimals - length;
            for (int i = 0; i < zeros; ++i) {
                if (i == integerDigits && decimals)
                    *at++ = '.';
                *at++ = '0';
            }
            for (int i = 0; i < length; ++i) {
                if (zeros + i == integerDigits && decimals)
                    *at++ = '.';
                *at++ = text[i];
            }
            return at;
        }
    }
    const auto result = std::to_chars(out, end, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

// The text FixedDecimals or std::to_chars makes of the value the reader takes from a number
// field's bytes `raw`, made from the digits themselves: blanks, an optional "-", digits,
// optionally "." and digits, blanks (at most 15 digits in all, as the reader's own fast
// reading takes them). `whole` says the reader makes a whole number of the field (it has
// no decimals). The value m / 10^f written with `decimals` places is the digits padded
// with zeros when f <= decimals and the written number has at most 15 digits: the double
// nearest m / 10^f then rounds back to exactly those places. Returns the text's length in
// `text` (0 for a blank field, which stays blank), or -1 when the digits alone do not tell
// it: the caller makes the value then.
int NumberTextOf(QByteArrayView raw, bool whole, int decimals, char* text, int room)
{
    const char* at = raw.data();
    const char* const end = at + raw.size();
    while (at < end && *at == ' ')
        ++at;
    if (at == end)
        return 0;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    const char* const integer = at;
    while (at < end && unsigned(*at - '0') <= 9)
        ++at;
    const char* const integerEnd = at;
    const char* fraction = at;
    if (at < end && *at == '.') {
        if (whole)
            return -1;
        fraction = ++at;
        while (at < end && unsigned(*at - '0') <= 9)
            ++at;
    }
    const char* const fractionEnd = at;
    while (at < end && *at == ' ')
        ++at;
    const int fractionDigits = int(fractionEnd - fraction);
    if (at != end || integerEnd == integer || fractionDigits > decimals
        || (integerEnd - integer) + fractionDigits > 15)
        return -1;
    const char* significant = integer;
    while (significant + 1 < integerEnd && *significant == '0')
        ++significant;
    const int integerDigits = int(integerEnd - significant);
    if (decimals > 0 && integerDigits + decimals > 15)
        return -1;
    bool zero = integerDigits == 1 && *significant == '0';
    for (const char* digit = fraction; digit < fractionEnd && zero; ++digit)
        zero = *digit == '0';
    const int length = (negative && !zero ? 1 : 0) + integerDigits + (decimals > 0 ? decimals + 1 : 0);
    if (length > room)
        return -1;
    char* out = text;
    if (negative && !zero)
        *out++ = '-';
    out = std::copy(significant, integerEnd, out);
    if (decimals > 0) {
        *out++ = '.';
        out = std::copy(fraction, fractionEnd, out);
        out = std::fill_n(out, decimals - fractionDigits, '0');
    }
    return length;
}

// The code page's byte of every character above ASCII it holds: those below U+0800 (the
// Cyrillic letters among them) by a plain index, the few above (№, box drawing) by a map.
struct ByteOfCharacter {
    std::array<char, 0x800> low{};   // '\0' where the code page has no such character
    std::unordered_map<char32_t, char> high;

    // The code must be 0x80 or above: ASCII is never entered in the table and would come back as
    // missing. The zero byte can mark a gap because only bytes from 0x80 up are stored.
    bool Find(char32_t code, char& byte) const
    {
        if (code < low.size()) {
            byte = low[code];
            return byte != '\0';
        }
        const auto found = high.find(code);
        if (found == high.end())
            return false;
        byte = found->second;
        return true;
    }
};

const ByteOfCharacter& Utf8ToByte(CodePage codePage)
{
    auto build = [](CodePage page) {
        ByteOfCharacter table;
        for (int byte = 0x80; byte < 256; ++byte) {
            const char raw = char(byte);
            const QString text = Decode(page, QByteArrayView(&raw, 1));
            // A byte enters only if it survives the round trip through Decode and Encode. Where
            // two bytes decode to one character, the one Encode picks is kept, so the table agrees
            // with the QString way.
            if (text.size() != 1 || text[0].unicode() < 0x80 || Encode(page, text) != QByteArray(1, raw))
                continue;
            const char32_t code = text[0].unicode();
            if (code < table.low.size())
                table.low[code] = raw;
            else
                table.high.emplace(code, raw);
        }
        return table;
    };
    return PerCodePage(codePage, build);
}

// The bytes of the code page that a text of it read by DbfTable and put into a text
// field of the same code page comes back as: the others take the way through the text.
const std::array<bool, 256>& SameByteAgain(CodePage codePage)
{
    auto build = [](CodePage page) {
        std::array<bool, 256> same{};
        const ByteOfCharacter& bytes = Utf8ToByte(page);
        for (int byte = 0; byte < 256; ++byte) {
            if (byte < 0x80) {
                same[std::size_t(byte)] = true;
                continue;
            }
            const char raw = char(byte);
            const QString text = Decode(page, QByteArrayView(&raw, 1));
            char back = 0;
            same[std::size_t(byte)] = text.size() == 1 && !text[0].isSurrogate() && text[0].unicode() >= 0x80
                                      && bytes.Find(text[0].unicode(), back) && back == raw;
        }
        return same;
    };
    return PerCodePage(codePage, build);
}

} // namespace

struct DbfWriter::State {
    // Must stay declared before `file`: the constructor builds `file` from this member, since
    // `target` has been moved from by then.
    std::filesystem::path path;
    std::vector<NewField> fields;
    CodePage codePage;
    ReplacingFile file;
    std::uint32_t count = 0;           // records written to the file
    // Starts at 1 for the deletion mark in front of the fields. Fields of lengths 10 and 8 get
    // offsets 1 and 11 and make a record of 19 bytes.
    int recordLength = 1;
    std::vector<int> offsets;          // of each field within the record
    bool committed = false;

    State(std::filesystem::path target, std::vector<NewField> newFields, CodePage page, FileSync sync)
        : path(std::move(target)), fields(std::move(newFields)), codePage(page), file(TablePathText(path), sync)
    {
    }

    DbfError Failure(const QString& what) const
    {
        return DbfError(QStringLiteral("ОШИБКА! Таблица %1 не записана: %2.").arg(TablePathText(path), what));
    }

    // A failed call of the file: the system's cause in Russian ("нет места на диске")
    // where there is one, since Qt's text is often only "Unknown error". `error` is
    // errno as the failing call left it (cleared before the call).
    DbfError FileFailure(int error) const
    {
        return Failure(error != 0 ? SystemErrorText(error) : file.errorString());
    }

    // Built twice, with count 0 when the file is opened and with the final count in commit. Its
    // length depends only on the number of fields, so the second covers the first exactly and
    // leaves the records untouched.
    QByteArray Header() const
    {
        const int headerLength = HeaderSize + DescriptorSize * int(fields.size()) + 1;
        QByteArray header(headerLength, '\0');
        char* p = header.data();
        const QDate today = QDate::currentDate();
        p[0] = 0x03;
        p[1] = char(today.year() - 1900);
        p[2] = char(today.month());
        p[3] = char(today.day());
        PutU32(p + 4, count);
        PutU16(p + 8, unsigned(headerLength));
        PutU16(p + 10, unsigned(recordLength));
        p[29] = char(LanguageDriverOf(codePage));
        char* descriptor = p + HeaderSize;
        for (const NewField& field : fields) {
            const QByteArray name = field.name.toUpper().toLatin1();
            std::memcpy(descriptor, name.constData(), std::size_t(name.size()));
            descriptor[11] = field.type;
            descriptor[16] = char(field.length);
            descriptor[17] = char(field.type == 'N' || field.type == 'F' ? field.decimals : 0);
            descriptor += DescriptorSize;
        }
        *descriptor = 0x0D;
        return header;
    }

    void Write(QByteArrayView bytes)
    {
        errno = 0;
        if (!file.write(bytes.data(), bytes.size()))
            throw FileFailure(errno);
    }

    // Without decimals the integer's digits are written directly and no 64-bit value is rounded;
    // with decimals it goes through a double to get its fraction: 7 in a field of 8,2 becomes
    // "7.00" after four blanks.
    void PutInteger(char* out, const NewField& field, std::int64_t value) const
    {
        char text[400];
        char* end = nullptr;
        if (field.decimals == 0)
            end = std::to_chars(text, text + sizeof text, value).ptr;
        else
            end = FixedDecimals(text, text + sizeof text, double(value), field.decimals);
        PutDigits(out, field, text, end);
    }

    void PutReal(char* out, const NewField& field, double value) const
    {
        if (!std::isfinite(value))
            throw Failure(QStringLiteral("поле %1 не может хранить %2").arg(field.name).arg(value));
        // Roomy enough for a finite double of the largest size: 309 digits, a point, up to 30
        // decimals and a sign make 341 characters.
        char text[400];
        PutDigits(out, field, text, FixedDecimals(text, text + sizeof text, value, field.decimals));
    }

    // The number's text, right-justified in the field.
    void PutDigits(char* out, const NewField& field, char* text, char* end) const
    {
        // `text` must be the callers' 400-character buffer with `end` inside it, since the zero
        // written next is what stops strspn below.
        if (!end || end >= text + 400)
            throw Failure(QStringLiteral("число не помещается в поле %1").arg(field.name));
        *end = '\0';
        qsizetype length = end - text;
        // "-0.000" is a zero: written without the sign, as dBASE writes it.
        if (text[0] == '-' && std::strspn(text + 1, "0.") == std::size_t(length - 1)) {
            std::memmove(text, text + 1, std::size_t(--length));
        }
        // An oversized number is refused instead of losing digits: 12345.67 takes 8 places and
        // does not go into a 7,2 field. A shorter one relies on the blanks startRecord put to its
        // left.
        if (length > field.length) {
            throw Failure(QStringLiteral("число %1 не помещается в поле %2 (%3,%4)")
                              .arg(QLatin1StringView(text, length), field.name)
                              .arg(field.length)
                              .arg(field.decimals));
        }
        std::memcpy(out + (field.length - length), text, std::size_t(length));
    }

    // A text in the field's code page straight from UTF-8: true when every character has
    // a byte there and the text fits; otherwise the caller takes the QString way, which
    // puts '?' for a missing character and names a text too long.
    bool PutUtf8(char* out, const NewField& field, std::string_view utf8) const
    {
        // Trailing blanks are the same as the field's padding, so they do not count against its
        // length; PutValue trims likewise, which keeps both ways in agreement.
        while (!utf8.empty() && utf8.back() == ' ')
            utf8.remove_suffix(1);
        const auto& bytes = Utf8ToByte(codePage);
        int length = 0;
        for (std::size_t at = 0; at < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[at]);
            char32_t code;
            std::size_t size;
            if (lead < 0x80) {
                code = lead;
                size = 1;
            } else if ((lead & 0xE0) == 0xC0) {
                code = lead & 0x1F;
                size = 2;
            } else if ((lead & 0xF0) == 0xE0) {
                code = lead & 0x0F;
                size = 3;
            } else {
                return false;
            }
            if (at + size > utf8.size())
                return false;
            for (std::size_t i = 1; i < size; ++i) {
                const unsigned char next = static_cast<unsigned char>(utf8[at + i]);
                if ((next & 0xC0) != 0x80)
                    return false;
                // For № the bytes are E2 84 96: the lead gives 2, the next byte makes it 0x84, the
                // last 0x2116, which is then looked up as one character.
                code = (code << 6) | (next & 0x3F);
            }
            at += size;
            char byte;
            if (code < 0x80) {
                byte = char(code);
            } else if (!bytes.Find(code, byte)) {
                return false;
            }
            // Counted in code page bytes, not UTF-8 bytes: ten Cyrillic letters are 20 bytes of
            // UTF-8 and fit a field of 10. Part of the text may already stand in `out`, so a
            // caller that gets false must blank the field.
            if (length >= field.length)
                return false;
            out[length++] = byte;
        }
        return true;
    }

    // Expects `out` to be blank, as it writes only the bytes it has. An invalid date is stored as
    // blanks like a null; a value whose kind does not match the field throws rather than being
    // converted, so a bool never lands in an N field.
    void PutValue(char* out, const NewField& field, const DbfValue& value) const
    {
        if (std::holds_alternative<std::monostate>(value))
            return;   // blanks
        switch (field.type) {
        case 'C': {
            const auto* text = std::get_if<QString>(&value);
            if (!text)
                throw Failure(QStringLiteral("в текстовое поле %1 записывается не текст").arg(field.name));
            QString stored = *text;
            while (stored.endsWith(u' '))
                stored.chop(1);
            const QByteArray bytes = Encode(codePage, stored);
            if (bytes.size() > field.length) {
                throw Failure(QStringLiteral("текст «%1» длиннее поля %2 (%3 символов)")
                                  .arg(stored, field.name)
                                  .arg(field.length));
            }
            std::memcpy(out, bytes.constData(), std::size_t(bytes.size()));
            return;
        }
        case 'N': case 'F':
            if (const auto* integer = std::get_if<std::int64_t>(&value))
                PutInteger(out, field, *integer);
            else if (const auto* real = std::get_if<double>(&value))
                PutReal(out, field, *real);
            else
                throw Failure(QStringLiteral("в числовое поле %1 записывается не число").arg(field.name));
            return;
        case 'D': {
            const auto* date = std::get_if<QDate>(&value);
            if (!date)
                throw Failure(QStringLiteral("в поле даты %1 записывается не дата").arg(field.name));
            if (!date->isValid())
                return;
            const QByteArray text = date->toString(QStringLiteral("yyyyMMdd")).toLatin1();
            if (text.size() != 8 || date->year() < 1)
                throw Failure(QStringLiteral("дата %1 не записывается в поле %2").arg(date->toString(Qt::ISODate), field.name));
            std::memcpy(out, text.constData(), 8);
            return;
        }
        case 'L': {
            const auto* truth = std::get_if<bool>(&value);
            if (!truth)
                throw Failure(QStringLiteral("в логическое поле %1 записывается не логическое значение").arg(field.name));
            *out = *truth ? 'T' : 'F';
            return;
        }
        default:
            return;
        }
    }
};

// `records_` takes its pointer to the state from `s_`, so `s_` must be built first. The field
// checks come before open(), and the header written last reserves the place that commit fills with
// the real count.
DbfWriter::DbfWriter(std::filesystem::path file, std::vector<NewField> fields, CodePage codePage, FileSync sync)
    : s_(std::make_unique<State>(std::move(file), std::move(fields), codePage, sync)), records_(*this)
{
    if (s_->fields.empty())
        throw s_->Failure(QStringLiteral("у таблицы нет полей"));
    if (s_->fields.size() > 255)
        throw s_->Failure(QStringLiteral("слишком много полей"));
    for (const NewField& field : s_->fields) {
        const QString problem = FieldProblem(field);
        if (!problem.isEmpty())
            throw s_->Failure(problem);
        s_->offsets.push_back(s_->recordLength);
        s_->recordLength += field.length;
    }
    if (s_->recordLength > 65535)
        throw s_->Failure(QStringLiteral("запись длиннее 65535 байт"));
    errno = 0;
    if (!s_->file.open())
        throw s_->FileFailure(errno);
    s_->Write(s_->Header());
}

DbfWriter::~DbfWriter()
{
    // Not committed: the temporary file goes and the old table stays.
    if (s_ && !s_->committed)
        s_->file.cancel();
}

void DbfWriter::append(const std::vector<DbfValue>& record)
{
    // After a commit the size check steps aside, so that startRecord reports the real reason.
    if (record.size() != s_->fields.size() && !s_->committed) {
        throw s_->Failure(QStringLiteral("в записи %1 значений вместо %2").arg(record.size()).arg(s_->fields.size()));
    }
    startRecord();
    for (std::size_t i = 0; i < record.size(); ++i)
        putValue(int(i), record[i]);
    finishRecord();
}

void DbfWriter::startRecord()
{
    if (s_->committed)
        throw s_->Failure(QStringLiteral("запись после завершения таблицы"));
    records_.startRecord();
}

void DbfWriter::putText(int field, std::string_view utf8) { records_.putText(field, utf8); }
void DbfWriter::putInteger(int field, std::int64_t value) { records_.putInteger(field, value); }
void DbfWriter::putReal(int field, double value) { records_.putReal(field, value); }
void DbfWriter::putValue(int field, const DbfValue& value) { records_.putValue(field, value); }

void DbfWriter::finishRecord()
{
    records_.finishRecord();
    if (records_.bytes_.size() >= std::size_t(FlushSize))
        Flush();
}

void DbfWriter::Flush()
{
    if (records_.inRecord_) {
        records_.bytes_.resize(records_.recordStart_);   // started, never finished: not a record
        records_.inRecord_ = false;
    }
    s_->Write(records_.bytes_);
    s_->count += records_.count_;
    records_.bytes_.clear();   // keeps its capacity for the next records
    records_.count_ = 0;
}

// Takes over the finished records of a separately filled block. The writer's own buffer goes out
// first to keep the order of appending, and its open record, if any, is dropped. The block's bytes
// are written as they stand, so it must have been made for a writer with the same fields and code
// page; it comes back empty and ready for reuse.
void DbfWriter::append(Block& block)
{
    if (s_->committed)
        throw s_->Failure(QStringLiteral("запись после завершения таблицы"));
    Flush();
    if (block.inRecord_)
        block.bytes_.resize(block.recordStart_);
    s_->Write(block.bytes_);
    s_->count += block.count_;
    block.bytes_.clear();
    block.count_ = 0;
    block.inRecord_ = false;
}

void DbfWriter::appendRecordsFrom(int fd, qint64 offset, std::uint32_t records)
{
    if (s_->committed)
        throw s_->Failure(QStringLiteral("запись после завершения таблицы"));
    Flush();
    errno = 0;
    if (!s_->file.copyRangeFrom(fd, offset, qint64(records) * s_->recordLength))
        throw s_->FileFailure(0);
    s_->count += records;
}

void DbfWriter::replaceRecord(std::size_t record, Block& block)
{
    if (s_->committed)
        throw s_->Failure(QStringLiteral("запись после завершения таблицы"));
    Flush();
    if (block.inRecord_ || block.count_ != 1 || record >= s_->count)
        throw s_->Failure(QStringLiteral("запись %1 заменяется не одной записью").arg(record + 1));
    const qint64 headerLength = HeaderSize + DescriptorSize * qint64(s_->fields.size()) + 1;
    const qint64 end = headerLength + qint64(s_->count) * s_->recordLength;
    errno = 0;
    if (!s_->file.seek(headerLength + qint64(record) * s_->recordLength))
        throw s_->FileFailure(errno);
    s_->Write(block.bytes_);
    errno = 0;
    if (!s_->file.seek(end))
        throw s_->FileFailure(errno);
    block.bytes_.clear();
    block.count_ = 0;
}

void DbfWriter::writeBehind()
{
    Flush();
    if (!s_->file.writeBehind())
        throw s_->FileFailure(0);
}

int DbfWriter::recordLength() const { return s_->recordLength; }

QByteArray DbfWriter::header() const { return s_->Header(); }

// The order matters: Flush settles `count`, the 0x1A end mark follows the last record, and only
// then is the header rewritten with that count. `committed` is set last, so after a failure at any
// step the destructor still cancels the file. A second call does nothing.
void DbfWriter::commit()
{
    if (s_->committed)
        return;
    Flush();
    s_->Write(QByteArrayView("\x1A", 1));
    errno = 0;
    if (!s_->file.seek(0))
        throw s_->FileFailure(errno);
    s_->Write(s_->Header());
    errno = 0;
    if (!s_->file.commit())
        throw s_->FileFailure(errno);
    s_->committed = true;
}

// Keeps a bare pointer to the writer's state, so a block must not outlive its writer.
DbfWriter::Block::Block(const DbfWriter& writer) : state_(writer.s_.get()) {}

// The whole record starts as blanks, so a field that is never put stays empty, and the blank in
// the first byte marks the record as not deleted. A record still open is cut off first.
void DbfWriter::Block::startRecord()
{
    if (inRecord_)
        bytes_.resize(recordStart_);
    recordStart_ = bytes_.size();
    bytes_.resize(recordStart_ + std::size_t(state_->recordLength), ' ');
    inRecord_ = true;
}

// Runs one put into the open record; a failure drops the record.
template <typename Put>
void DbfWriter::Block::PutField(int field, Put put)
{
    if (!inRecord_ || field < 0 || std::size_t(field) >= state_->fields.size())
        throw state_->Failure(QStringLiteral("значение поля номер %1 вне записи").arg(field + 1));
    try {
        put(bytes_.data() + recordStart_ + std::size_t(state_->offsets[std::size_t(field)]),
            state_->fields[std::size_t(field)]);
    } catch (...) {
        // A half-written field must not reach the file. With inRecord_ cleared, further puts and
        // finishRecord throw until startRecord is called again.
        bytes_.resize(recordStart_);
        inRecord_ = false;
        throw;
    }
}

void DbfWriter::Block::putText(int field, std::string_view utf8)
{
    PutField(field, [&](char* out, const NewField& f) {
        // PutUtf8 may have stopped halfway, so its bytes are blanked before the slower way. Text
        // for a field of another type goes there too, and PutValue refuses it.
        if (f.type != 'C' || !state_->PutUtf8(out, f, utf8)) {
            std::memset(out, ' ', std::size_t(f.length));
            state_->PutValue(out, f, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        }
    });
}

void DbfWriter::Block::putInteger(int field, std::int64_t value)
{
    PutField(field, [&](char* out, const NewField& f) {
        if (f.type == 'N' || f.type == 'F')
            state_->PutInteger(out, f, value);
        else
            state_->PutValue(out, f, value);
    });
}

void DbfWriter::Block::putReal(int field, double value)
{
    PutField(field, [&](char* out, const NewField& f) {
        if (f.type == 'N' || f.type == 'F')
            state_->PutReal(out, f, value);
        else
            state_->PutValue(out, f, value);
    });
}

bool DbfWriter::Block::putTextBytes(int field, QByteArrayView raw, CodePage codePage)
{
    if (!inRecord_ || field < 0 || std::size_t(field) >= state_->fields.size() || codePage != state_->codePage)
        return false;
    const NewField& f = state_->fields[std::size_t(field)];
    if (f.type != 'C')
        return false;
    // As the reader gives the text (without trailing blanks and NULs), cut to the field
    // and without the blanks the cut leaves at its end, as putText stores it.
    while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
        raw.chop(1);
    if (raw.size() > f.length)
        raw.truncate(f.length);
    while (!raw.isEmpty() && raw.back() == ' ')
        raw.chop(1);
    const std::array<bool, 256>& same = SameByteAgain(codePage);
    for (const char byte : raw)
        if (!same[static_cast<unsigned char>(byte)])
            return false;
    char* out = bytes_.data() + recordStart_ + std::size_t(state_->offsets[std::size_t(field)]);
    std::memcpy(out, raw.data(), std::size_t(raw.size()));
    return true;
}

bool DbfWriter::Block::putNumberBytes(int field, QByteArrayView raw, bool whole)
{
    if (!inRecord_ || field < 0 || std::size_t(field) >= state_->fields.size())
        return false;
    const NewField& f = state_->fields[std::size_t(field)];
    if (f.type != 'N' && f.type != 'F')
        return false;
    char text[32];
    const int length = NumberTextOf(raw, whole, f.decimals, text, std::min(f.length, int(sizeof text)));
    if (length < 0)
        return false;
    char* out = bytes_.data() + recordStart_ + std::size_t(state_->offsets[std::size_t(field)]);
    std::memcpy(out + (f.length - length), text, std::size_t(length));
    return true;
}

void DbfWriter::Block::putValue(int field, const DbfValue& value)
{
    PutField(field, [&](char* out, const NewField& f) { state_->PutValue(out, f, value); });
}

void DbfWriter::Block::finishRecord()
{
    // Also reached when a refused value has dropped the record, so such a record cannot be counted
    // by mistake.
    if (!inRecord_)
        throw state_->Failure(QStringLiteral("конец записи без её начала"));
    inRecord_ = false;
    ++count_;
}

} // namespace tallomir::dbase
