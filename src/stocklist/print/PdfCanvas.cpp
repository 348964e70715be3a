/*
 * Builds a PDF in memory as one growing byte array. Drawing calls turn points measured from the
 * top left into operators in the current page's content buffer, which endPage compresses and
 * appends as an object beside the page's own. Meanwhile text() records which glyphs were drawn,
 * and finish() uses that record to write the two fonts, then adds the page tree and the offset
 * table. The fonts are written after the last page, so objects do not stand in the file in the
 * order of their numbers. finish() is the last call on a canvas, since it hands the buffer away.
 */
#include "stocklist/print/PdfCanvas.h"

#include "common/Error.h"
#include "stocklist/print/TrueTypeFont.h"

#include <QFileInfo>
#include <QMutex>

#include <charconv>
#include <cmath>

namespace tallomir {

namespace {

constexpr int FontCount = 2;   // regular, bold
// Object numbers are fixed beforehand so that a page can refer to fonts written after it. The
// regular font takes 4 to 8, the bold one 9 to 13, and pages start at 14. The literal references 1
// 0 R, 2 0 R and 3 0 R in endPage and finish repeat these numbers and must change with them.
constexpr int CatalogObject = 1, PagesObject = 2, InfoObject = 3, FirstFontObject = 4, ObjectsPerFont = 5;
constexpr int FirstPageObject = FirstFontObject + FontCount * ObjectsPerFont;
constexpr int ContentCompression = 1;   // zlib's fastest: the pages are many, their text repeats

// A number as PDF writes it: at most two decimals, no exponent.
void Number(QByteArray& out, double value)
{
    // Rounding comes before the sign test, so -0.001 becomes 0 hundredths and is written as 0,
    // without a minus.
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, hundredths / 100).ptr;
    out.append(buffer, end - buffer);
    // Trailing zeros are dropped but a leading one is kept: 2.5 leaves 50 and gives 2.5, 3.07
    // leaves 7 and gives 3.07.
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        out += '.';
        out += char('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += char('0' + fraction % 10);
    }
}

// Writes the low 16 bits as exactly four digits, the width of a two-byte code: 0x41A becomes 041A.
void Hex4(QByteArray& out, unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[value >> 12 & 15], digits[value >> 8 & 15], digits[value >> 4 & 15], digits[value & 15]};
    out.append(text, 4);
}

QByteArray Compressed(const QByteArray& bytes, int level)
{
    // qCompress puts the length in front of a zlib stream, which is what FlateDecode reads.
    return qCompress(bytes, level).mid(4);
}

QString FontFile(const char* name)
{
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QString::fromLatin1(name);
}

} // namespace

PdfFonts PdfFonts::DejaVuSans()
{
    // The lock covers the check, the loading and the copy, so threads that ask at the same time
    // load the fonts once. Callers get copies of the shared pointers, not of the font data.
    static QMutex mutex;
    static PdfFonts fonts;
    const QMutexLocker lock(&mutex);
    if (!fonts.regular) {
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            if (!QFileInfo::exists(FontFile(name)))
                throw Error(QStringLiteral("ОШИБКА! Нет файла шрифта «%1» (пакет fonts-dejavu-core): PDF не построен!")
                                .arg(FontFile(name)));
        // Both fonts are loaded into a local first. If the second load throws, the static stays
        // empty and the next call tries again, instead of finding a regular font without its bold
        // one.
        PdfFonts loaded;
        loaded.regular = TrueTypeFont::Load(FontFile("DejaVuSans.ttf"));
        loaded.bold = TrueTypeFont::Load(FontFile("DejaVuSans-Bold.ttf"));
        fonts = loaded;
    }
    return fonts;
}

struct PdfCanvas::State {
    QSizeF page;
    double margin = 0;
    std::array<std::shared_ptr<const TrueTypeFont>, FontCount> fonts;
    // The character each glyph used stands for (0: unused), per font.
    std::array<std::vector<char16_t>, FontCount> used;
    QByteArray out;
    // Positions in `out`, which holds the file from its first byte, so they serve unchanged as the
    // offsets of the cross-reference table.
    std::vector<qsizetype> offsets;   // by object number
    std::vector<int> pages;           // their objects
    QByteArray content;
    int font = -1;                    // the content's current font and size
    double points = 0;
    QColor fill = Qt::black;

    const TrueTypeFont& fontOf(const PageFont& font) const { return *fonts[font.bold ? 1 : 0]; }

    void beginObject(int number)
    {
        // Numbers arrive out of order, pages from 14 up before fonts from 4 up, so the table grows
        // to the highest number seen and the gaps are filled later.
        if (offsets.size() <= std::size_t(number))
            offsets.resize(std::size_t(number) + 1, 0);
        offsets[std::size_t(number)] = out.size();
        Number(out, number);
        out += " 0 obj\n";
    }
    void stream(int number, const QByteArray& dictionary, const QByteArray& bytes)
    {
        beginObject(number);
        out += "<<";
        out += dictionary;
        out += " /Length ";
        // The length counts the bytes as stored, after compression, and leaves out the line break
        // added before endstream.
        Number(out, double(bytes.size()));
        out += ">>\nstream\n";
        out += bytes;
        out += "\nendstream\nendobj\n";
    }
    void object(int number, const QByteArray& body)
    {
        beginObject(number);
        out += body;
        out += "\nendobj\n";
    }
    void setFill(const QColor& colour)
    {
        // Text and rectangles share this colour, so a run of black texts needs no operator between
        // them. `fill` has to match what the content stream last set, or a colour change would be
        // left out.
        if (colour == fill)
            return;
        fill = colour;
        Number(content, colour.redF());
        content += ' ';
        Number(content, colour.greenF());
        content += ' ';
        Number(content, colour.blueF());
        content += " rg\n";
    }
    void endPage()
    {
        // Two numbers go to a page, its dictionary and then its content. With two pages already
        // ended, the third gets 14 + 2 * 2 = 18, and its content 19.
        const int number = FirstPageObject + 2 * int(pages.size());
        QByteArray page = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        Number(page, this->page.width());
        page += ' ';
        Number(page, this->page.height());
        page += "] /Resources <</Font <</F0 ";
        Number(page, FirstFontObject);
        page += " 0 R /F1 ";
        Number(page, FirstFontObject + ObjectsPerFont);
        page += " 0 R>> /ProcSet [/PDF /Text]>> /Contents ";
        Number(page, number + 1);
        page += " 0 R>>";
        object(number, page);
        stream(number + 1, " /Filter /FlateDecode", Compressed(content, ContentCompression));
        pages.push_back(number);
        content.clear();
        // A content stream starts with no font and a black fill, whatever the page before it used.
        // Without this reset the next page's first text could omit its font. `used` is kept,
        // because the fonts serve the whole document.
        font = -1;
        fill = Qt::black;
    }
    // Writes the five objects of a font: the composite font, its descendant with the widths, the
    // descriptor, the font file and the ToUnicode map. It must run after the last page, when
    // `used` is complete.
    void writeFont(int index)
    {
        const TrueTypeFont& font = *fonts[std::size_t(index)];
        const int base = FirstFontObject + ObjectsPerFont * index;
        const QByteArray name = font.postScriptName();
        // PDF gives glyph measures in thousandths of the font size. At 2048 units per em, an
        // advance of 1401 units becomes 684.
        const double scale = 1000.0 / font.unitsPerEm();
        const std::vector<char16_t>& glyphs = used[std::size_t(index)];

        QByteArray type0 = "<</Type /Font /Subtype /Type0 /BaseFont /" + name
                           + " /Encoding /Identity-H /DescendantFonts [";
        Number(type0, base + 1);
        type0 += " 0 R] /ToUnicode ";
        Number(type0, base + 4);
        type0 += " 0 R>>";
        object(base, type0);

        QByteArray widths;
        // Widths are listed for the recorded glyphs alone, which keeps the array short; other
        // codes fall back to the default of 1000.
        for (std::size_t glyph = 0; glyph < glyphs.size(); ++glyph)
            if (glyphs[glyph] != 0) {
                Number(widths, double(glyph));
                widths += " [";
                Number(widths, std::round(font.advance(std::uint16_t(glyph)) * scale));
                widths += "] ";
            }
        QByteArray cid = "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                         + " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ";
        Number(cid, base + 2);
        cid += " 0 R /DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity>>";
        object(base + 1, cid);

        QByteArray descriptor = "<</Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [";
        for (const int value : font.boundingBox()) {
            Number(descriptor, std::round(value * scale));
            descriptor += ' ';
        }
        descriptor += "] /ItalicAngle 0 /Ascent ";
        Number(descriptor, std::round(font.ascender() * scale));
        descriptor += " /Descent ";
        Number(descriptor, std::round(font.descender() * scale));
        descriptor += " /CapHeight ";
        Number(descriptor, std::round(font.ascender() * scale));
        descriptor += " /StemV 80 /FontFile2 ";
        Number(descriptor, base + 3);
        descriptor += " 0 R>>";
        object(base + 2, descriptor);

        // Length1 is the font's size before compression, unlike the Length that stream() adds.
        QByteArray file = " /Filter /FlateDecode /Length1 ";
        Number(file, double(font.bytes().size()));
        stream(base + 3, file, Compressed(font.bytes(), ContentCompression));

        QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::uint16_t> mapped;
        for (std::size_t glyph = 0; glyph < glyphs.size(); ++glyph)
            if (glyphs[glyph] != 0)
                mapped.push_back(std::uint16_t(glyph));
        // A bfchar block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and
        // 50. A font that drew nothing gets no block, yet is still written, because the pages name
        // both fonts.
        for (std::size_t first = 0; first < mapped.size(); first += 100) {
            const std::size_t last = std::min(mapped.size(), first + 100);
            Number(map, double(last - first));
            map += " beginbfchar\n";
            for (std::size_t i = first; i < last; ++i) {
                map += '<';
                Hex4(map, mapped[i]);
                map += "> <";
                Hex4(map, glyphs[mapped[i]]);
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        stream(base + 4, QByteArray(), map);
    }
};

PdfCanvas::PdfCanvas(QSizeF pageSize, double margin, PdfFonts fonts) : d(std::make_unique<State>())
{
    d->page = pageSize;
    d->margin = margin;
    d->fonts = {fonts.regular, fonts.bold};
    // One slot for each glyph of the font, so text() can index by glyph code without growing the
    // vector. Both font pointers must be set, as they are dereferenced here.
    for (int index = 0; index < FontCount; ++index)
        d->used[std::size_t(index)].assign(std::size_t(d->fonts[std::size_t(index)]->glyphCount()), 0);
    // The second line is a comment of bytes above 127, the customary sign to other programs that
    // the file is binary.
    d->out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

PdfCanvas::~PdfCanvas() = default;

QSizeF PdfCanvas::size() const
{
    return QSizeF(d->page.width() - 2 * d->margin, d->page.height() - 2 * d->margin);
}

double PdfCanvas::advance(const QString& text, const PageFont& font)
{
    const TrueTypeFont& face = d->fontOf(font);
    // Whole font units are summed and scaled once at the end, so no rounding builds up along the
    // text. No kerning is added, in keeping with the Tj operator that draws it.
    long long units = 0;
    for (const QChar c : text)
        units += face.advance(face.glyph(c.unicode()));
    return units * font.points / face.unitsPerEm();
}

double PdfCanvas::ascent(const PageFont& font)
{
    const TrueTypeFont& face = d->fontOf(font);
    return face.ascender() * font.points / face.unitsPerEm();
}

double PdfCanvas::descent(const PageFont& font)
{
    const TrueTypeFont& face = d->fontOf(font);
    // Fonts give the descender as a negative number below the baseline, while callers expect a
    // height, hence the minus.
    return -face.descender() * font.points / face.unitsPerEm();
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& colour)
{
    d->setFill(colour);
    Number(d->content, d->margin + rect.x());
    d->content += ' ';
    // PDF counts y upwards from the page's bottom and places a rectangle by its lower left corner.
    // On a page 842 high with a margin of 30, a rectangle whose bottom is at 112 goes to 842 - 30
    // - 112 = 700.
    Number(d->content, d->page.height() - d->margin - rect.bottom());
    d->content += ' ';
    Number(d->content, rect.width());
    d->content += ' ';
    Number(d->content, rect.height());
    d->content += " re f\n";
}

void PdfCanvas::line(const QPointF& from, const QPointF& to)
{
    // RG sets the stroke colour, which is separate from the fill colour, so the remembered `fill`
    // stays true.
    d->content += "0 0 0 RG 0.5 w ";
    for (const QPointF& point : {from, to}) {
        Number(d->content, d->margin + point.x());
        d->content += ' ';
        Number(d->content, d->page.height() - d->margin - point.y());
        d->content += point == from ? " m " : " l S\n";
    }
}

void PdfCanvas::text(const QPointF& at, const QString& text, const PageFont& font, const QColor& colour)
{
    if (text.isEmpty())
        return;
    d->setFill(colour);
    QByteArray& out = d->content;
    out += "BT ";
    const int index = font.bold ? 1 : 0;
    // The font outlives the ET that ends a text, so it is set again only when the face or the size
    // changes.
    if (index != d->font || font.points != d->points) {
        out += index ? "/F1 " : "/F0 ";
        Number(out, font.points);
        out += " Tf ";
        d->font = index;
        d->points = font.points;
    }
    Number(out, d->margin + at.x());
    out += ' ';
    Number(out, d->page.height() - d->margin - at.y());
    out += " Td <";
    const TrueTypeFont& face = *d->fonts[std::size_t(index)];
    std::vector<char16_t>& used = d->used[std::size_t(index)];
    for (const QChar c : text) {
        const std::uint16_t glyph = face.glyph(c.unicode());
        // Glyph 0 stands for a character the font lacks and is left unrecorded. When two
        // characters share a glyph, the one drawn last is what the ToUnicode map gives.
        if (glyph != 0)
            used[glyph] = c.unicode();
        Hex4(out, glyph);
    }
    out += "> Tj ET\n";
}

bool PdfCanvas::newPage()
{
    d->endPage();
    return true;
}

QByteArray PdfCanvas::finish(const QString& title)
{
    // The page still open is ended here, so a canvas on which nothing was drawn yields one blank
    // page.
    d->endPage();
    for (int index = 0; index < FontCount; ++index)
        d->writeFont(index);
    QByteArray kids;
    for (const int page : d->pages) {
        Number(kids, page);
        kids += " 0 R ";
    }
    QByteArray pages = "<</Type /Pages /Kids [" + kids + "] /Count ";
    Number(pages, double(d->pages.size()));
    pages += ">>";
    d->object(PagesObject, pages);
    d->object(CatalogObject, "<</Type /Catalog /Pages 2 0 R>>");
    // The title is written as hexadecimal UTF-16 after the byte order mark FEFF, so Cyrillic
    // letters and brackets need no escaping.
    QByteArray info = "<</Title <FEFF";
    for (const QChar c : title)
        Hex4(info, c.unicode());
    info += "> /Creator (Tallomir) /Producer (Tallomir)>>";
    d->object(InfoObject, info);

    const qsizetype xref = d->out.size();
    QByteArray& out = d->out;
    out += "xref\n0 ";
    // The size is the highest object number plus one, counting the free entry 0: a file of one
    // page has objects 1 to 15 and size 16.
    Number(out, double(d->offsets.size()));
    out += "\n0000000000 65535 f \n";
    for (std::size_t number = 1; number < d->offsets.size(); ++number) {
        char entry[32];
        // Readers find an entry by its position, so each must be exactly 20 bytes, the space
        // before the line break included.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(d->offsets[number]));
        out += entry;
    }
    out += "trailer\n<</Size ";
    Number(out, double(d->offsets.size()));
    out += " /Root 1 0 R /Info 3 0 R>>\nstartxref\n";
    Number(out, double(xref));
    out += "\n%%EOF\n";
    return std::exchange(d->out, {});
}

} // namespace tallomir
