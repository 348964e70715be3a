/*
 * Turns text into UTF-8 bytes for a C stream. A failed write is not returned to the caller but
 * stays in the stream's error flag, which the check of standard output reads after flushing.
 */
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

} // namespace tallomir::cli
