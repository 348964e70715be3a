/*
 * Turns one pass of the stock list into one file. begin() decides whether the pass is for this
 * writer and fills the heading of list_, grid_ collects the rows, and finish() moves them into
 * list_, renders them and hands the bytes to WriteListFile. path_ and list_ carry state between
 * the two, so finish() relies on a begin() that returned true.
 */
#include "stocklist/ListFileRowWriter.h"

#include "common/Error.h"
#include "common/FileName.h"
#include "common/ReplaceFile.h"
#include "stocklist/WorkbookBackup.h"

#include <QFileInfo>

namespace tallomir {

namespace {

// These words follow both «имя файла» and «Файл» in the messages below, so a new one has to read
// correctly after either.
QString FormatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Workbook: return QStringLiteral("книги Excel");
    case OutputFormat::Csv: return QStringLiteral("CSV");
    case OutputFormat::Pdf: return QStringLiteral("PDF");
    }
    return {};
}

QString Extension(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Workbook: return QStringLiteral("xlsx");
    case OutputFormat::Csv: return QStringLiteral("csv");
    case OutputFormat::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

} // namespace

ListFileRowWriter::ListFileRowWriter(OutputFormat format, ListRenderer render, QString taskName)
    : format_(format), render_(std::move(render))
{
    list_.taskName = std::move(taskName);
}

bool ListFileRowWriter::begin(const PassStart& start)
{
    const std::optional<OutputTarget>& output = start.job.Output;
    if (!output || output->format != format_ || output->shown)
        return false;
    path_ = ExistingFileName(output->fileName);
    // Only the test trims: a name of nothing but spaces is refused, while any other name is used
    // with its spaces kept.
    if (path_.trimmed().isEmpty())
        throw Error(QStringLiteral("ОШИБКА! Не указано имя файла %1! Выгрузка не произведена.").arg(FormatName(format_)));
    list_.balanceDate = start.balanceDate;
    list_.view = start.job.View;
    list_.refreshed = QDateTime::currentDateTime();
    // A pass that failed before finish() emptied the list can have left rows here.
    list_.rows.clear();
    return grid_.begin(start);
}

void ListFileRowWriter::finish()
{
    list_.rows = grid_.takeRows();
    const QByteArray bytes = render_(list_);
    // The bytes now hold the whole list, so its rows are freed before the write.
    list_.rows.clear();
    WriteListFile(path_, format_, bytes);
}

void WriteListFile(const QString& path, OutputFormat format, const QByteArray& bytes)
{
    // What an export killed while it wrote this file left beside it; a live one holds its
    // temporary locked and keeps it.
    RemoveStaleTemporaries(path);
    ReplacingFile file(path);
    // The chain stops at the first step that fails, and errorString() then tells of that step.
    if (file.open() && file.write(bytes.constData(), bytes.size()) && file.commit())
        return;
    // Once the new file has its name only the folder's flush can have failed, which the
    // cause says.
    if (file.replaced())
        throw Error(QStringLiteral("ОШИБКА! Файл %1 «%2»: %3!").arg(FormatName(format), path, file.errorString()));
    throw Error(QStringLiteral("ОШИБКА! Файл %1 «%2» не записан: %3! Выгрузка не произведена, прежний файл не изменен.")
                    .arg(FormatName(format), path, file.errorString()));
}

QString ListFileNameOf(const QString& workbookName, OutputFormat format)
{
    const QFileInfo info(workbookName);
    const QString suffix = info.suffix();
    // The extra 1 is the dot: "stock.xlsx" has 10 characters and a suffix of 4, so the first 5,
    // "stock", stay and Csv gives "stock.csv".
    const QString base = suffix.isEmpty() ? workbookName : workbookName.left(workbookName.size() - suffix.size() - 1);
    return base + u'.' + Extension(format);
}

} // namespace tallomir
