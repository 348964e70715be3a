/*
 * Loads a TrueType file whole and takes from it the metrics, the character map and the name. Load
 * goes through the tables with a Reader, which checks bounds and turns a file that ends too soon
 * into an Error naming the path. The glyph count is read before the character map is built,
 * because the map replaces glyph numbers beyond it with 0.
 */
#include "stocklist/print/TrueTypeFont.h"

#include "common/Error.h"

#include <QFile>

#include <algorithm>

namespace tallomir {

namespace {

// Reads big-endian numbers at absolute offsets and throws when one would run past the end. It
// keeps references, so the bytes and the path must outlive it.
class Reader {
public:
    Reader(const QByteArray& bytes, const QString& path) : bytes_(bytes), path_(path) {}

    std::uint32_t u32(qsizetype at) const { return std::uint32_t(u16(at)) << 16 | u16(at + 2); }
    std::uint16_t u16(qsizetype at) const
    {
        need(at, 2);
        return std::uint16_t(std::uint8_t(bytes_[at]) << 8 | std::uint8_t(bytes_[at + 1]));
    }
    std::int16_t s16(qsizetype at) const { return static_cast<std::int16_t>(u16(at)); }
    void need(qsizetype at, qsizetype size) const
    {
        if (at < 0 || size < 0 || at + size > bytes_.size())
            fail(QStringLiteral("файл обрывается"));
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(QStringLiteral("ОШИБКА! Файл шрифта «%1» не читается: %2!").arg(path_, what));
    }

    // The offset of table `tag`.
    qsizetype table(const char* tag, qsizetype minimum) const
    {
        // The directory starts at byte 12 with 16 bytes an entry: tag, checksum, offset, length;
        // entry 2 is thus at 44.
        const int tables = u16(4);
        for (int i = 0; i < tables; ++i) {
            const qsizetype entry = 12 + 16 * i;
            need(entry, 16);
            if (bytes_.mid(entry, 4) == QByteArray(tag, 4)) {
                const qsizetype offset = u32(entry + 8);
                // Taking the larger of the two sizes lets callers read the first `minimum` bytes
                // even if the entry declares a shorter table.
                need(offset, std::max<qsizetype>(minimum, u32(entry + 12)));
                return offset;
            }
        }
        fail(QStringLiteral("нет таблицы ") + QString::fromLatin1(tag));
    }

private:
    const QByteArray& bytes_;
    const QString& path_;
};

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::Load(const QString& path)
{
    auto font = std::make_shared<TrueTypeFont>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("ОШИБКА! Файл шрифта «%1» не открывается: %2!").arg(path, file.errorString()));
    font->bytes_ = file.readAll();
    const Reader read(font->bytes_, path);
    const std::uint32_t version = read.u32(0);
    if (version != 0x00010000 && version != 0x74727565)
        read.fail(QStringLiteral("это не шрифт TrueType"));

    const qsizetype head = read.table("head", 54);
    font->unitsPerEm_ = read.u16(head + 18);
    if (font->unitsPerEm_ == 0)
        read.fail(QStringLiteral("размер em равен нулю"));
    font->box_ = {read.s16(head + 36), read.s16(head + 38), read.s16(head + 40), read.s16(head + 42)};
    const qsizetype hhea = read.table("hhea", 36);
    font->ascender_ = read.s16(hhea + 4);
    font->descender_ = read.s16(hhea + 6);
    const int metrics = read.u16(hhea + 34);
    const qsizetype maxp = read.table("maxp", 6);
    font->glyphCount_ = read.u16(maxp + 4);
    const qsizetype hmtx = read.table("hmtx", 4 * qsizetype(metrics));
    for (int glyph = 0; glyph < metrics; ++glyph)
        font->advances_.push_back(read.u16(hmtx + 4 * glyph));

    // The Unicode BMP subtable (platform 3 encoding 1, or platform 0), format 4.
    font->glyphs_ = std::make_unique<std::array<std::uint16_t, 0x10000>>();
    font->glyphs_->fill(0);
    const qsizetype cmap = read.table("cmap", 4);
    qsizetype subtable = -1;
    for (int i = 0, count = read.u16(cmap + 2); i < count && subtable < 0; ++i) {
        const int platform = read.u16(cmap + 4 + 8 * i), encoding = read.u16(cmap + 6 + 8 * i);
        const qsizetype at = cmap + read.u32(cmap + 8 + 8 * i);
        if (((platform == 3 && encoding == 1) || platform == 0) && read.u16(at) == 4)
            subtable = at;
    }
    if (subtable < 0)
        read.fail(QStringLiteral("нет таблицы символов Unicode формата 4"));
    const int segments = read.u16(subtable + 6) / 2;
    // Four parallel arrays of 16-bit values follow one another; the extra 2 skips a padding word
    // after the end codes.
    const qsizetype ends = subtable + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const int end = read.u16(ends + 2 * s), start = read.u16(starts + 2 * s);
        const int delta = read.u16(deltas + 2 * s);
        const int range = read.u16(ranges + 2 * s);
        // 0xFFFF is left out since the closing segment ends there and it is no character.
        for (int c = start; c <= end && c < 0xFFFF; ++c) {
            int glyph = 0;
            if (range == 0) {
                // Delta works modulo 65536, so it can also move down: character 0x20 with delta
                // 0xFFE3 sums to 0x10003, which leaves glyph 3.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The offset counts from the position of this segment's own range entry, not from
                // the start of the table.
                const qsizetype at = ranges + 2 * s + range + 2 * (c - start);
                glyph = read.u16(at);
                // Zero here means no glyph and must stay zero; adding the delta could make it
                // point at a real one.
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            (*font->glyphs_)[c] = glyph < font->glyphCount_ ? static_cast<std::uint16_t>(glyph) : 0;
        }
    }

    // The PostScript name (name table, name ID 6), for the PDF's font dictionaries.
    const qsizetype names = read.table("name", 6);
    const qsizetype strings = names + read.u16(names + 4);
    for (int i = 0, count = read.u16(names + 2); i < count && font->name_.isEmpty(); ++i) {
        const qsizetype record = names + 6 + 12 * i;
        if (read.u16(record + 6) != 6)
            continue;
        const int platform = read.u16(record);
        const int length = read.u16(record + 8);
        const qsizetype at = strings + read.u16(record + 10);
        read.need(at, length);
        QByteArray name;
        if (platform == 1) {
            name = font->bytes_.mid(at, length);
        } else {
            // Other platforms store two-byte characters, high byte first; an odd last byte is
            // ignored, and each character keeps its low seven bits.
            for (int j = 0; j + 1 < length; j += 2)
                name += char(read.u16(at + j) & 0x7F);
        }
        // A space or slash would end a name in the PDF, so "DejaVu Sans" becomes "DejaVu-Sans".
        for (char& c : name)
            if (!QChar::isLetterOrNumber(c) && c != '-')
                c = '-';
        font->name_ = name;
    }
    if (font->name_.isEmpty())
        font->name_ = "Font";
    return font;
}

} // namespace tallomir
