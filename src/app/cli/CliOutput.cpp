/*
 * Writes the program's strings to C streams as UTF-8 and tells whether standard output took them.
 * Print does not look at the result of fwrite; a failed write stays in the stream's error flag
 * until OutputWritten asks for it.
 */
#include "app/cli/CliOutput.h"

#include "common/SystemErrorText.h"

#include <cerrno>

namespace tallomir::cli {

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

void PrintLine(FILE* stream, const QString& text)
{
    Print(stream, text + u'\n');
}

bool OutputWritten()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Call it directly after OutputWritten has returned false: the reason comes from errno, which
// later library calls may overwrite.
QString OutputFailure()
{
    return QStringLiteral("ОШИБКА! Не удалось вывести результат: ") + SystemErrorText(errno)
           + u'!';
}

QString TsvCell(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\t': out += QLatin1StringView("\\t"); break;
        case u'\n': out += QLatin1StringView("\\n"); break;
        case u'\r': out += QLatin1StringView("\\r"); break;
        case u'\\': out += QLatin1StringView("\\\\"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace tallomir::cli
