#include "common/TextHelpers.h"

#include "common/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tallomir {

namespace {

// A finite value rounded to 15 significant digits: the digits, and the power of ten of
// the first.
struct SignificantDigits {
    bool negative = false;
    char digits[15];
    int count = 0;
    int exponent = 0;

    char at(int position) const   // position 0 = the first significant digit
    {
        return position >= 0 && position < count ? digits[position] : '0';
    }
};

SignificantDigits DigitsOf(double value)
{
    // 15 significant digits as "-d.dddddddddddddde-XX".
    char scientific[32];
    const auto scientificEnd =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14).ptr;
    SignificantDigits d;
    const char* cursor = scientific;
    d.negative = *cursor == '-';
    if (d.negative)
        ++cursor;
    for (; cursor < scientificEnd && *cursor != 'e'; ++cursor)
        if (*cursor != '.')
            d.digits[d.count++] = *cursor;
    std::from_chars(cursor + 1 + (cursor[1] == '+'), scientificEnd, d.exponent);
    return d;
}

} // namespace

QString FormatThreeDecimals(double value)
{
    // Locale-free on purpose: a Qt program may switch LC_NUMERIC under printf's feet.
    if (!std::isfinite(value)) {
        char text[16];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return QString::fromLatin1(text, end - text);
    }

    // The digits rebuilt in fixed notation.
    const SignificantDigits d = DigitsOf(value);
    // At most 309 integer digits, "-", ",", three decimals.
    char fixed[320];
    int length = 0;
    if (d.negative)
        fixed[length++] = '-';
    bool nonZero = false;
    if (d.exponent < 0) {
        fixed[length++] = '0';
    } else {
        for (int position = 0; position <= d.exponent; ++position) {
            fixed[length] = d.at(position);
            nonZero |= fixed[length++] != '0';
        }
    }
    fixed[length++] = ',';
    for (int decimal = 1; decimal <= 3; ++decimal) {
        fixed[length] = d.at(d.exponent + decimal);
        nonZero |= fixed[length++] != '0';
    }
    const int skip = d.negative && !nonZero ? 1 : 0;
    return QString::fromLatin1(fixed + skip, length - skip);
}

std::optional<double> ThreeDecimalValue(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const SignificantDigits d = DigitsOf(value);
    // The thousandths the text shows as an integer: below 10^15, so exact, and divided
    // by 1000.0 (correctly rounded) the double nearest the text, which is what reading
    // the text gives. Larger values are read from their text.
    if (d.exponent + 4 > 15)
        return ThreeDecimalNumber(FormatThreeDecimals(value));
    std::int64_t thousandths = 0;
    for (int position = 0; position <= d.exponent + 3; ++position)
        thousandths = thousandths * 10 + (d.at(position) - '0');
    if (thousandths == 0)
        return 0.0;   // "0,000", never "-0,000"
    const double shown = static_cast<double>(thousandths) / 1000.0;
    return d.negative ? -shown : shown;
}

std::optional<double> ThreeDecimalNumber(QStringView text)
{
    // At most 309 integer digits (FormatThreeDecimals of the largest double).
    char ascii[320];
    const qsizetype size = text.size();
    const qsizetype sign = size > 0 && text[0] == u'-' ? 1 : 0;
    const qsizetype comma = size - 4;
    if (comma <= sign || size > qsizetype(sizeof ascii) || text[comma] != u',')
        return std::nullopt;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (i == comma)
            ascii[i] = '.';
        else if (i < sign)
            ascii[i] = '-';
        else if (c >= u'0' && c <= u'9')
            ascii[i] = char(c);
        else
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + size, value);
    if (error != std::errc() || end != ascii + size || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString OemToAnsiText(QByteArrayView oemBytes)
{
    return Decode(CodePage::Cp866, oemBytes);
}

QString FoldCase(const QString& text)
{
    // The two alphabets "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ" and
    // "абвгдеёжзийклмнопрстуфхцчшщъыьэюя" in Unicode: А..Я are U+0410..U+042F with the
    // small letters 0x20 above, Ё is U+0401 with ё at U+0451. Doing this step by hand
    // keeps the Cyrillic folding independent of any locale.
    // Searches fold every cell of a large grid: a text without capitals (numbers, most
    // of a name) is neither copied here nor by toLower(), which hands back the original.
    const auto isCapital = [](QChar character) {
        const char16_t code = character.unicode();
        return (code >= u'А' && code <= u'Я') || code == u'Ё';
    };
    const qsizetype first = std::find_if(text.cbegin(), text.cend(), isCapital) - text.cbegin();
    if (first == text.size())
        return text.toLower();
    QString folded = text;
    QChar* characters = folded.data();
    for (qsizetype i = first; i < folded.size(); ++i) {
        const char16_t code = characters[i].unicode();
        if (code >= u'А' && code <= u'Я')
            characters[i] = QChar(char16_t(code + 0x20));
        else if (code == u'Ё')
            characters[i] = QChar(u'ё');
    }
    return std::move(folded).toLower();
}

void AppendTsvCell(QByteArray& utf8, QStringView text)
{
    const qsizetype start = utf8.size();
    // At most three bytes for each UTF-16 unit: an escape takes two, a pair of surrogates four.
    utf8.resize(start + text.size() * 3);
    char* p = utf8.data() + start;
    const auto put = [&p](char32_t value) { *p++ = static_cast<char>(value); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        switch (c) {
        case u'\t': put('\\'); put('t'); continue;
        case u'\n': put('\\'); put('n'); continue;
        case u'\r': put('\\'); put('r'); continue;
        case u'\\': put('\\'); put('\\'); continue;
        default: break;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
            else
                c = u'?';   // as QString::toUtf8 writes it
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    utf8.resize(p - utf8.constData());
}

std::optional<QString> TsvCellText(QStringView cell)
{
    QString text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\') {
            text += cell[i];
            continue;
        }
        if (++i == cell.size())
            return std::nullopt;
        switch (cell[i].unicode()) {
        case u't': text += u'\t'; break;
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u'\\': text += u'\\'; break;
        default: return std::nullopt;
        }
    }
    return text;
}

QString InQuotes(const QString& name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

} // namespace tallomir
