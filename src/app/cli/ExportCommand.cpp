// tallomir-cli export: the short form of a task into its workbook file.

#include "app/StockExport.h"
#include "app/cli/CliOutput.h"
#include "app/cli/CommandTasks.h"
#include "app/cli/Commands.h"
#include "common/FileName.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"

namespace tallomir::cli {

namespace {

// Resolves the store, prepares the exporter, chooses the target file and writes the workbook. Each
// step that fails returns at once, so standard output gets a path only after a finished export.
int RunExport(const CommandArguments& arguments, const CommandEnvironment& environment)
{
    LoadedTasks loaded;
    if (const int code = LoadStoreTask(arguments, environment, loaded); code != ExitOk)
        return code;

    ExportSession session;
    StockExport exporter(ContextOf(environment, loaded, session));
    // Stores are numbered from 1 on the command line and from 0 here, so --store 2 prepares index
    // 1. The task is read from the exporter only after this call has succeeded.
    if (!exporter.prepare(arguments.store - 1))
        return ExitFailed;   // the message is on standard error already
    // The file named on the command line goes before the one in the task's settings, and the
    // default is used only when both are empty. A name from either source is made absolute.
    QString file = arguments.file.isEmpty() ? exporter.task().excelFileName : arguments.file;
    file = file.isEmpty() ? environment.places.defaultExportFile() : AbsoluteFileName(file);
    const ExportResult result = exporter.run(OutputTarget::File(OutputFormat::Workbook, file));
    if (!result.done)
        return ExitFailed;
    PrintLine(stdout, result.workbook.path);
    // A sheet already present for the balance date is no error: the command says so and still ends
    // with ExitOk.
    if (result.workbook.dateFound)
        PrintLine(stdout, QStringLiteral("лист ") + result.balanceDate + QStringLiteral(" уже есть в книге, файл не изменен"));
    else
        PrintLine(stdout, QStringLiteral("добавлен лист ") + result.balanceDate);
    // Reached only when the export is done; the failure paths above return without removing the
    // retired copies.
    RemoveRetired(result.retiredCopies);
    return ExitOk;
}

} // namespace

Command ExportCommand()
{
    Command exporting;
    exporting.name = QStringLiteral("export");
    exporting.summary = QStringLiteral("выгрузить остатки склада в книгу Excel (краткая форма)");
    exporting.description = QStringLiteral(
        "Выгружает остатки склада N (все группы, включая нулевые остатки) в книгу Excel\n"
        "ФАЙЛ так же, как краткая форма окна \"Экспорт данных\": в начало книги добавляется\n"
        "лист с датой остатков; если такой лист уже есть, файл не изменяется. Книги нет -\n"
        "она создается. Имя, оканчивающееся на .xls, заменяется тем же именем с .xlsx\n"
        "(старый файл .xls не изменяется). Выводит путь к книге и что с ней сделано.\n"
        "Если тот же склад в это время обновляет другая программа, команда ждет ее окончания.\n"
        "При ошибке файл пользователя остается прежним, код возврата не нулевой.\n");
    exporting.options = {
        DirOption(QStringLiteral("каталог программы с tallomir.cfg, как у команды show")),
        StoreOption(),
    };
    exporting.positional = CommandPositional{
        QStringLiteral("ФАЙЛ"),
        QStringLiteral("книга Excel (по умолчанию - файл Excel из настроек склада,\n"
                       "а если он не задан, остатки.xlsx в каталоге программы или,\n"
                       "у установленной программы, в папке документов)"),
        [](const QString& value, CommandArguments& into) {
            // An empty name never gets here, because ParseCommandLine refuses it first, so a file
            // already set means a second argument. The text returned only marks the refusal; the
            // user sees ParseCommandLine's message about an unknown parameter.
            if (!into.file.isEmpty())
                return QStringLiteral("второй файл");
            into.file = value;
            return QString();
        }};
    exporting.run = RunExport;
    return exporting;
}

} // namespace tallomir::cli
