// tallomir-cli export: the short form of a task into its workbook file, or its list as the
// window shows it into a CSV or PDF file.

#include "app/StockExport.h"
#include "app/cli/CliOutput.h"
#include "app/cli/CommandTasks.h"
#include "app/cli/Commands.h"
#include "common/FileName.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"
#include "stocklist/ListFileRowWriter.h"

namespace tallomir::cli {

namespace {

// Each step can end the command early with a non-zero code: the tasks are read, the export is
// prepared for one store, the format and file name are settled, and then the exporter writes.
// Standard output stays empty until the file is done, so a script reading it gets no path from a
// failed run.
int RunExport(const CommandArguments& arguments, const CommandEnvironment& environment)
{
    LoadedTasks loaded;
    if (const int code = LoadStoreTask(arguments, environment, loaded); code != ExitOk)
        return code;

    // Declared before the exporter and so destroyed after it; the context handed to the exporter
    // is built from references to this session and to the loaded tasks.
    ExportSession session;
    StockExport exporter(ContextOf(environment, loaded, session));
    // Stores count from 1 on the command line and from 0 in the task table, so store 3 is index 2.
    // LoadStoreTask has already refused a number outside the table.
    if (!exporter.prepare(arguments.store - 1))
        return ExitFailed;   // the message is on standard error already
    // The format comes from the arguments alone, before the name is completed. The workbook name
    // saved in the task therefore has no say in it: without --format and FILE the result is a
    // workbook.
    const OutputFormat format = ExportFormatOf(arguments);
    // A FILE argument wins over the task's saved name, and the program's default is the last
    // resort. With --format csv and no FILE, a saved "stock.xlsx" is still taken here, and
    // ListFileNameOf below turns it into the list's name.
    QString file = arguments.file.isEmpty() ? exporter.task().excelFileName : arguments.file;
    file = file.isEmpty() ? environment.places.defaultExportFile() : AbsoluteFileName(file);
    // A list without a name of its own goes beside the task's workbook.
    if (arguments.file.isEmpty() && format != OutputFormat::Workbook)
        file = ListFileNameOf(file, format);
    const ExportResult result =
        exporter.run(OutputTarget::File(format, file, ListViewOf(arguments, loaded.settings)));
    if (!result.done)
        return ExitFailed;
    // A list file is reported by its path alone; the balance date and the question whether its
    // sheet was already there concern workbooks.
    if (format != OutputFormat::Workbook) {
        PrintLine(stdout, result.path);
        RemoveRetired(result.retiredCopies);
        return ExitOk;
    }
    PrintLine(stdout, result.workbook.path);
    // Finding the sheet of this date already in the book is a success too: the exit code stays
    // ExitOk, and the printed line is what tells the two outcomes apart.
    if (result.workbook.dateFound)
        PrintLine(stdout, QStringLiteral("лист ") + result.balanceDate + QStringLiteral(" уже есть в книге, файл не изменен"));
    else
        PrintLine(stdout, QStringLiteral("добавлен лист ") + result.balanceDate);
    RemoveRetired(result.retiredCopies);
    return ExitOk;
}

// The handler returns an empty string when it accepts the value and the error text otherwise. On
// an error into.format is left as it was.
CommandOption FormatOption()
{
    return CommandOption{
        QCommandLineOption(QStringLiteral("format"),
                           QStringLiteral("xlsx (книга Excel), csv или pdf; по умолчанию - по расширению\n"
                                          "ФАЙЛА (.csv, .pdf), иначе xlsx"),
                           QStringLiteral("ФОРМАТ")),
        [](const QString& value, CommandArguments& into) {
            // Lower-cased first, so "PDF" and "pdf" name the same format.
            const QString name = value.toLower();
            if (name == u"xlsx")
                into.format = OutputFormat::Workbook;
            else if (name == u"csv")
                into.format = OutputFormat::Csv;
            else if (name == u"pdf")
                into.format = OutputFormat::Pdf;
            else
                return QStringLiteral("после --format нужен формат: xlsx, csv или pdf");
            return QString();
        },
        {}};
}

} // namespace

// An explicit --format outranks the extension: "--format pdf list.csv" gives PDF content, and
// RunExport keeps the name list.csv when it builds the target. The extension test ignores case, so
// "LIST.PDF" means PDF, while "list.txt" or no name at all falls through to the workbook.
OutputFormat ExportFormatOf(const CommandArguments& arguments)
{
    if (arguments.format)
        return *arguments.format;
    if (arguments.file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return OutputFormat::Csv;
    if (arguments.file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return OutputFormat::Pdf;
    return OutputFormat::Workbook;
}

// Fills in a description of the command: texts, options, the positional argument and the function
// to run. No task is read here; that waits until RunExport is called.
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
        "В формате csv или pdf записывает список так, как его показывает окно (и как его\n"
        "выводит команда show, без буквы вида строки): CSV в UTF-8, поля через \";\";\n"
        "PDF - страницы для печати с заголовком и номерами страниц. Выводит путь к файлу.\n"
        "Если тот же склад в это время обновляет другая программа, команда ждет ее окончания.\n"
        "При ошибке файл пользователя остается прежним, код возврата не нулевой.\n");
    exporting.options = {
        DirOption(QStringLiteral("каталог программы с tallomir.cfg, как у команды show")),
        StoreOption(),
        FormatOption(),
    };
    // Has to follow the assignment above, which replaces the whole option list and would drop
    // anything added earlier.
    AddListViewOptions(exporting.options);
    exporting.footer = QStringLiteral("--extended/--simple, --show-hidden и --show-zero действуют на файлы csv и pdf;\n"
                                      "без них - настройки, сохраненные в tallomir.cfg. Книга Excel\n"
                                      "всегда выгружается в краткой форме.\n");
    exporting.positional = CommandPositional{
        QStringLiteral("ФАЙЛ"),
        QStringLiteral("книга Excel, файл CSV или PDF (по умолчанию - файл Excel из\n"
                       "настроек склада, а если он не задан, остатки.xlsx в каталоге\n"
                       "программы или, у установленной программы, в папке документов;\n"
                       "для csv и pdf - то же имя с расширением .csv или .pdf)"),
        [](const QString& value, CommandArguments& into) {
            // A name already stored means this is a second one, which is refused rather than
            // silently replacing the first.
            if (!into.file.isEmpty())
                return QStringLiteral("второй файл");
            into.file = value;
            return QString();
        }};
    exporting.run = RunExport;
    return exporting;
}

} // namespace tallomir::cli
