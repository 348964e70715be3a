#include "common/CodePage.h"

#include "common/Error.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace tallomir {
namespace {

// Both code pages are single-byte and every byte maps to one UTF-16 unit, so a
// 256-entry table built once from the converter does the work: the accounting tables
// are decoded field by field and a converter per call would be far too slow.
struct CodePageTable {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;
};

const char* ConverterName(CodePage codePage)
{
    return codePage == CodePage::Cp866 ? "IBM866" : "windows-1251";
}

CodePageTable BuildTable(CodePage codePage)
{
    QStringDecoder decoder(ConverterName(codePage));
    if (!decoder.isValid())
        throw Error(QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Кодовая страница %1 недоступна.")
                        .arg(QLatin1StringView(ConverterName(codePage))));
    CodePageTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const char raw = static_cast<char>(byte);
        const QString unit = decoder.decode(QByteArrayView(&raw, 1));
        // The lower half is ASCII in both, as DOS and Windows read it: ICU's IBM866
        // swaps 0x1A, 0x1C and 0x7F with other control codes.
        const char16_t code = byte < 0x80 ? char16_t(byte) : unit.size() == 1 ? unit.at(0).unicode() : u'\uFFFD';
        table.toUnicode[byte] = code;
        if (code != u'\uFFFD' && !table.fromUnicode.contains(code))
            table.fromUnicode.insert(code, raw);
    }
    return table;
}

const CodePageTable& TableOf(CodePage codePage)
{
    if (codePage == CodePage::Cp866) {
        static const CodePageTable table = BuildTable(CodePage::Cp866);
        return table;
    }
    static const CodePageTable table = BuildTable(CodePage::Cp1251);
    return table;
}

} // namespace

QString Decode(CodePage codePage, QByteArrayView bytes)
{
    const CodePageTable& table = TableOf(codePage);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(table.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return text;
}

QByteArray Encode(CodePage codePage, const QString& text, bool* lossless)
{
    const CodePageTable& table = TableOf(codePage);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bool allHeld = true;
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        if (code < 0x80 && table.toUnicode[code] == code) {
            bytes[length++] = static_cast<char>(code);
            continue;
        }
        const auto found = table.fromUnicode.constFind(code);
        if (found != table.fromUnicode.cend()) {
            bytes[length++] = found.value();
            continue;
        }
        // A character outside the Basic Multilingual Plane is one '?', not two.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes[length++] = '?';
        allHeld = false;
    }
    bytes.truncate(length);
    if (lossless)
        *lossless = allHeld;
    return bytes;
}

} // namespace tallomir
