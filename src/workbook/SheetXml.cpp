/*
 * Writes a worksheet part in document order into a DeflateStream, so the sheet is not built up as
 * one string first. The calls must follow that order too: begin, then beginRow, the row's cells
 * and endRow for each row, then end. Short markup is formatted in place between a reserve and a
 * commit of the bytes really used, while fixed strings and cell texts go through append. A cell's
 * style is an index into the cellXfs of the style sheet, the kind of number StylesPart::resolve
 * returns.
 */
#include "workbook/SheetXml.h"

#include <charconv>

namespace tallomir {

namespace {

constexpr std::string_view Header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

char* PutUnsigned(char* at, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the limit is never hit. No terminator is written;
    // the returned pointer is where the next piece goes, and the caller must have reserved the
    // room.
    return std::to_chars(at, at + 20, value).ptr;
}

char* PutDouble(char* at, double value)
{
    return std::to_chars(at, at + 32, value).ptr;   // shortest text that reads back exactly
}

char* PutCell(char* at, std::uint32_t row, int column)
{
    at += ColumnLetters(column, at);
    return PutUnsigned(at, row);
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects text[i] to be the underscore and tests the seven characters from there. "_x0041_" passes
// at i = 0 and comes out as "_x005F_x0041_", which a reader turns back into the literal text
// instead of "A".
bool LooksEscaped(std::string_view text, std::size_t i)
{
    if (i + 7 > text.size() || text[i + 1] != 'x' || text[i + 6] != '_')
        return false;
    for (std::size_t k = 2; k < 6; ++k)
        if (!IsHex(text[i + k]))
            return false;
    return true;
}

// A quick test that may say yes too often: a tab, a lone underscore or another character starting
// with 0xEF passes through escaping unchanged. It must say yes for every byte AppendEscapedText
// would alter.
bool NeedsEscaping(std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == '_' || c == 0xEF)
            return true;
    }
    return false;
}

} // namespace

void AppendEscapedText(std::string_view text, std::string& out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Carriage return is deliberately not among these: an XML parser turns a literal one into
        // a newline, so it goes below and becomes _x000D_.
        case '\t':
        case '\n':
            out += static_cast<char>(c);
            break;
        case '_':
            out += LooksEscaped(text, i) ? "_x005F_" : "_";
            break;
        case 0xEF:   // U+FFFE and U+FFFF are no XML characters either
            // The two are EF BF BE and EF BF BF in UTF-8; the mask 0xFE accepts both last bytes.
            // Skipping two more bytes consumes the whole sequence.
            if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
                && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
            break;
        default:
            if (c < 0x20) {
                out += "_x00";
                out += digits[c >> 4];
                out += digits[c & 15];
                out += '_';
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

void SheetXml::begin(const CellRect& used, bool selected, const std::vector<std::pair<int, double>>& widths)
{
    out_.append(Header);
    char* at = out_.reserve(64);
    char* p = at;
    auto put = [&](std::string_view s) { p = std::copy(s.begin(), s.end(), p); };
    put("<dimension ref=\"");
    p = PutCell(p, used.firstRow, used.firstColumn);
    if (used.lastRow != used.firstRow || used.lastColumn != used.firstColumn) {
        *p++ = ':';
        p = PutCell(p, used.lastRow, used.lastColumn);
    }
    put("\"/>");
    out_.commit(static_cast<std::size_t>(p - at));
    out_.append(selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                         : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    out_.append("<sheetFormatPr defaultRowHeight=\"15\"/>");
    // The elements from dimension to sheetData are in the order the schema fixes, so cols has to
    // be written before any row.
    if (!widths.empty()) {   // an empty <cols/> makes Excel repair the file
        out_.append("<cols>");
        for (const auto& [column, width] : widths) {
            // A positive int has at most 10 digits and a double at most 24 characters, so one
            // element needs at most 89 of these 96 bytes. Longer markup needs a larger reserve.
            at = out_.reserve(96);
            p = at;
            put("<col min=\"");
            p = PutUnsigned(p, static_cast<std::uint64_t>(column));
            put("\" max=\"");
            p = PutUnsigned(p, static_cast<std::uint64_t>(column));
            put("\" width=\"");
            p = PutDouble(p, width);
            put("\" customWidth=\"1\"/>");
            out_.commit(static_cast<std::size_t>(p - at));
        }
        out_.append("</cols>");
    }
    out_.append("<sheetData>");
}

void SheetXml::beginRow(std::uint32_t row)
{
    char* at = out_.reserve(32);
    char* p = std::copy_n("<row r=\"", 8, at);
    p = PutUnsigned(p, row);
    p = std::copy_n("\">", 2, p);
    out_.commit(static_cast<std::size_t>(p - at));
}

// Leaves the start tag open so that each kind of cell can add its own attributes or close it.
// Style 0 is the default and is left out.
void SheetXml::cellStart(std::uint32_t row, int column, std::uint32_t style)
{
    char* at = out_.reserve(48);
    char* p = std::copy_n("<c r=\"", 6, at);
    p = PutCell(p, row, column);
    *p++ = '"';
    if (style != 0) {
        p = std::copy_n(" s=\"", 4, p);
        p = PutUnsigned(p, style);
        *p++ = '"';
    }
    out_.commit(static_cast<std::size_t>(p - at));
}

void SheetXml::emptyCell(std::uint32_t row, int column, std::uint32_t style)
{
    cellStart(row, column, style);
    out_.append("/>");
}

void SheetXml::numberCell(std::uint32_t row, int column, std::uint32_t style, double value)
{
    cellStart(row, column, style);
    char* at = out_.reserve(48);
    char* p = std::copy_n("><v>", 4, at);
    p = PutDouble(p, value);
    p = std::copy_n("</v></c>", 8, p);
    out_.commit(static_cast<std::size_t>(p - at));
}

void SheetXml::textCell(std::uint32_t row, int column, std::uint32_t style, std::string_view utf8)
{
    cellStart(row, column, style);
    // Without xml:space a reader may drop white space at the ends of the text. The empty check
    // must come first, as front and back need a character.
    const bool spaced = !utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '\t'
                                          || utf8.back() == '\t' || utf8.front() == '\n' || utf8.back() == '\n');
    out_.append(spaced ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>");
    if (NeedsEscaping(utf8)) {
        // The buffer is reused from cell to cell, which spares an allocation for each escaped
        // text.
        scratch_.clear();
        AppendEscapedText(utf8, scratch_);
        out_.append(scratch_);
    } else {
        out_.append(utf8);
    }
    out_.append("</t></is></c>");
}

void SheetXml::end()
{
    out_.append("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                "header=\"0.3\" footer=\"0.3\"/></worksheet>");
}

} // namespace tallomir
