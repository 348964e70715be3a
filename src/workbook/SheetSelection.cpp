#include "workbook/SheetSelection.h"

#include "workbook/XmlPart.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tallomir {

namespace {

// The part's text as code units of its own width: bytes for UTF-8, 16-bit units for
// UTF-16 (in the order of the machine, read from the part's byte order).
template <typename Char>
using Text = std::basic_string_view<Char>;

template <typename Char>
bool StartsWith(Text<Char> text, std::size_t at, std::string_view ascii)
{
    if (at + ascii.size() > text.size())
        return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        if (text[at + i] != Char(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}

template <typename Char>
std::size_t Find(Text<Char> text, std::size_t from, std::string_view ascii)
{
    for (std::size_t at = from; at + ascii.size() <= text.size(); ++at)
        if (StartsWith(text, at, ascii))
            return at;
    return std::string_view::npos;
}

template <typename Char>
bool IsSpace(Char c)
{
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r');
}

template <typename Char>
bool Equals(Text<Char> text, std::string_view ascii)
{
    return text.size() == ascii.size() && StartsWith(text, 0, ascii);
}

// The name after the prefix of a qualified name ("x:sheetView" -> "sheetView").
template <typename Char>
Text<Char> LocalName(Text<Char> qualified)
{
    for (std::size_t i = 0; i < qualified.size(); ++i)
        if (qualified[i] == Char(':'))
            return qualified.substr(i + 1);
    return qualified;
}

struct Scan {
    SheetSelected state = SheetSelected::No;
    std::vector<std::pair<std::size_t, std::size_t>> values;   // offset, length of each selected value
};

// Elements that follow the views in a sheet: reaching one means there were none.
constexpr std::string_view AfterViews[] = {"sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
                                           "drawing", "legacyDrawing", "extLst"};

// Past a comment, CDATA section, declaration or processing instruction at `at` (markup
// that holds no elements); `at` itself when there is none; npos when the text ends first.
template <typename Char>
std::size_t SkipMarkup(Text<Char> text, std::size_t at)
{
    static constexpr std::pair<std::string_view, std::string_view> markups[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    for (const auto& [open, close] : markups)
        if (StartsWith(text, at, open)) {
            const std::size_t end = Find(text, at + open.size(), close);
            return end == std::string_view::npos ? end : end + close.size();
        }
    return at;
}

template <typename Char>
Scan ScanViews(Text<Char> text, bool whole)
{
    Scan scan;
    const auto over = [&] {
        scan.state = scan.values.empty() ? SheetSelected::No : SheetSelected::Yes;
        return scan;
    };
    const auto cut = [&] {
        // A part that ends here is not one we understand: it is left alone.
        scan.state = whole ? SheetSelected::No : SheetSelected::ReadMore;
        scan.values.clear();
        return scan;
    };
    bool inViews = false;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && text[at] != Char('<'))
            ++at;
        if (at >= text.size())
            return cut();
        if (const std::size_t skipped = SkipMarkup(text, at); skipped != at) {
            if (skipped == std::string_view::npos)
                return cut();
            at = skipped;
            continue;
        }
        {
            const bool closing = at + 1 < text.size() && text[at + 1] == Char('/');
            std::size_t nameEnd = at + (closing ? 2 : 1);
            while (nameEnd < text.size() && !IsSpace(text[nameEnd]) && text[nameEnd] != Char('>')
                   && text[nameEnd] != Char('/'))
                ++nameEnd;
            if (nameEnd >= text.size())
                return cut();
            const std::size_t nameStart = at + (closing ? 2 : 1);
            const Text<Char> local = LocalName(text.substr(nameStart, nameEnd - nameStart));
            if (closing) {
                const std::size_t end = Find(text, nameEnd, ">");
                if (end == std::string_view::npos)
                    return cut();
                if (Equals(local, "sheetViews"))
                    return over();
                at = end + 1;
                continue;
            }
            if (!inViews) {
                for (const std::string_view after : AfterViews)
                    if (Equals(local, after))
                        return over();
            }
            const bool isViews = Equals(local, "sheetViews");
            const bool isView = inViews && Equals(local, "sheetView");
            // The attributes, up to the end of the tag.
            std::size_t p = nameEnd;
            bool selfClosing = false;
            for (;;) {
                while (p < text.size() && IsSpace(text[p]))
                    ++p;
                if (p >= text.size())
                    return cut();
                if (text[p] == Char('>'))
                    break;
                if (text[p] == Char('/')) {
                    selfClosing = true;
                    ++p;
                    continue;
                }
                const std::size_t attributeStart = p;
                while (p < text.size() && !IsSpace(text[p]) && text[p] != Char('=') && text[p] != Char('>'))
                    ++p;
                const Text<Char> attribute = text.substr(attributeStart, p - attributeStart);
                while (p < text.size() && IsSpace(text[p]))
                    ++p;
                if (p >= text.size() || text[p] != Char('='))
                    return cut();
                ++p;
                while (p < text.size() && IsSpace(text[p]))
                    ++p;
                if (p >= text.size() || (text[p] != Char('"') && text[p] != Char('\'')))
                    return cut();
                const Char quote = text[p];
                const std::size_t valueStart = ++p;
                while (p < text.size() && text[p] != quote)
                    ++p;
                if (p >= text.size())
                    return cut();
                const Text<Char> value = text.substr(valueStart, p - valueStart);
                ++p;
                if (isView && Equals(attribute, "tabSelected") && (Equals(value, "1") || Equals(value, "true")))
                    scan.values.emplace_back(valueStart, value.size());
            }
            at = p + 1;
            if (isViews) {
                if (selfClosing)
                    return over();
                inViews = true;
            }
        }
    }
}

enum class Encoding { Utf8, Utf16Le, Utf16Be };

bool BeginsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The part's encoding as every part the workbook layer reads is taken (WidthOfPart), when
// its declaration agrees with it. A part in UTF-32, an 8-bit one that declares UTF-16 or
// a UTF-16 one that declares another, is left as it is: changed in its own bytes it would
// go on contradicting itself, and no other part of ours is written so. (8-bit text is
// changed in its ASCII alone, which every such encoding keeps.)
std::optional<Encoding> EncodingOf(std::string_view bytes)
{
    const std::string declared = DeclaredEncoding(bytes);
    const bool saysUtf16 = BeginsWith(declared, "utf-16");
    switch (WidthOfPart(bytes)) {
    case PartEncoding::Utf8:
        if (saysUtf16 || BeginsWith(declared, "utf-32") || BeginsWith(declared, "ucs"))
            return std::nullopt;
        return Encoding::Utf8;
    case PartEncoding::Utf16LittleEndian:
        return declared.empty() || saysUtf16 ? std::optional(Encoding::Utf16Le) : std::nullopt;
    case PartEncoding::Utf16BigEndian:
        return declared.empty() || saysUtf16 ? std::optional(Encoding::Utf16Be) : std::nullopt;
    case PartEncoding::Unreadable: break;
    }
    return std::nullopt;
}

std::u16string Units(std::string_view bytes, Encoding encoding)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = encoding == Encoding::Utf16Le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    }
    return units;
}

void PutUnit(std::string& bytes, char16_t unit, Encoding encoding)
{
    const char low = char(unit & 0xFF), high = char(unit >> 8);
    if (encoding == Encoding::Utf16Le) {
        bytes += low;
        bytes += high;
    } else {
        bytes += high;
        bytes += low;
    }
}

// The new value of a selected one: "1" -> "0", "true" -> "false".
std::string_view Unselected(std::size_t length)
{
    return length == 1 ? std::string_view("0") : std::string_view("false");
}

} // namespace

SheetSelected SelectedInHead(std::string_view head, bool whole)
{
    const std::optional<Encoding> encoding = EncodingOf(head);
    if (!encoding)
        return SheetSelected::No;
    if (*encoding == Encoding::Utf8)
        return ScanViews<char>(head, whole).state;
    const std::u16string units = Units(head, *encoding);
    return ScanViews<char16_t>(units, whole && head.size() % 2 == 0).state;
}

std::optional<std::string> WithoutSelectedViews(std::string whole)
{
    const std::string_view part = whole;
    const std::optional<Encoding> found = EncodingOf(part);
    if (!found)
        return std::nullopt;
    const Encoding encoding = *found;
    if (encoding == Encoding::Utf8) {
        const Scan scan = ScanViews<char>(part, true);
        if (scan.values.empty())
            return std::nullopt;
        if (std::all_of(scan.values.begin(), scan.values.end(), [](const auto& value) { return value.second == 1; })) {
            for (const auto& [offset, length] : scan.values)
                whole[offset] = '0';
            return whole;
        }
        std::string out;
        out.reserve(part.size() + 8);
        std::size_t from = 0;
        for (const auto& [offset, length] : scan.values) {
            out.append(part.substr(from, offset - from));
            out.append(Unselected(length));
            from = offset + length;
        }
        out.append(part.substr(from));
        return out;
    }
    if (part.size() % 2 != 0)
        return std::nullopt;
    const std::u16string units = Units(part, encoding);
    const Scan scan = ScanViews<char16_t>(units, true);
    if (scan.values.empty())
        return std::nullopt;
    // Only the changed values are written anew; every other byte is copied.
    std::string out;
    out.reserve(part.size() + 16);
    std::size_t from = 0;
    for (const auto& [offset, length] : scan.values) {
        out.append(part.substr(2 * from, 2 * (offset - from)));
        for (const char c : Unselected(length))
            PutUnit(out, char16_t(c), encoding);
        from = offset + length;
    }
    out.append(part.substr(2 * from));
    return out;
}

} // namespace tallomir
