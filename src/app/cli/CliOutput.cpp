#include "app/cli/CliOutput.h"

#include "common/SystemErrorText.h"

#include <cerrno>

namespace tallomir::cli {

void Print(FILE* stream, const QString& text)
{
    Print(stream, text.toUtf8());
}

void Print(FILE* stream, const QByteArray& utf8)
{
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stream);
}

void PrintLine(FILE* stream, const QString& text)
{
    Print(stream, text + u'\n');
}

bool OutputWritten()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

QString OutputFailure()
{
    return QStringLiteral("ОШИБКА! Не удалось вывести результат: ") + SystemErrorText(errno)
           + u'!';
}

void AppendTsvCell(QByteArray& utf8, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\t': utf8 += "\\t"; continue;
        case u'\n': utf8 += "\\n"; continue;
        case u'\r': utf8 += "\\r"; continue;
        case u'\\': utf8 += "\\\\"; continue;
        default: break;
        }
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            // A pair, or a surrogate alone: as Qt writes the rest of the text (none of it
            // needs escaping before the next ASCII character).
            qsizetype end = i;
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            utf8 += text.sliced(i, end - i).toUtf8();
            i = end - 1;
        }
    }
}

} // namespace tallomir::cli
