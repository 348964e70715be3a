// tallomir-cli: the stock list of a task on a terminal, the same refresh the main window
// runs, printed as the grid holds it; the export of a task into its workbook file; and
// the list of configured tasks.

#include "common/EventLog.h"
#include "app/StockExport.h"
#include "app/StockRefresh.h"
#include "common/Error.h"
#include "common/ErrorText.h"
#include "common/FileName.h"
#include "common/SystemErrorText.h"
#include "common/ProgramPlaces.h"
#include "common/UserMessages.h"
#include "config/Configuration.h"
#include "config/StoreTask.h"
#include "config/TaskTable.h"
#include "source/FileCopy.h"
#include "source/WorkingTables.h"
#include "stocklist/ExportSession.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tallomir {
namespace {

// ExitUsage covers arguments that cannot be carried out, including a store number beyond the
// configured ones; ExitFailed covers work that was started and did not succeed. The enum is
// unscoped so that its values serve directly as the int results of the commands.
enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

const char* const MainHelp =
    "Использование: tallomir-cli КОМАНДА [ПАРАМЕТРЫ]\n"
    "\n"
    "Команды:\n"
    "  show     обновить данные склада и вывести список остатков\n"
    "  export   выгрузить остатки склада в книгу Excel (краткая форма)\n"
    "  stores   вывести список настроенных складов\n"
    "\n"
    "tallomir-cli КОМАНДА --help выводит параметры команды.\n";

// Scripts may depend on the output described here: the column layout comes from RunShow and the
// escapes from TsvCell, so change the text together with them.
const char* const ShowHelp =
    "Использование: tallomir-cli show [--dir КАТАЛОГ] [--store N] [--extended | --simple]\n"
    "                                 [--show-hidden] [--show-zero]\n"
    "\n"
    "Обновляет данные склада N так же, как кнопка \"Обновить данные\", и выводит список\n"
    "остатков: одна строка таблицы на строку вывода, начиная со строки заголовков, ячейки\n"
    "через табуляцию, в UTF-8; первая буква второй ячейки - вид строки (1 группа,\n"
    "2 подгруппа, 0 товар, 3 итог по подгруппе, 4 итог по группе). Табуляция, перевод\n"
    "строки, возврат каретки и обратная косая черта внутри ячейки выводятся как \\t, \\n,\n"
    "\\r и \\\\.\n"
    "Если тот же склад в это время обновляет другая программа, команда ждет ее окончания.\n"
    "Сообщения программы выводятся в поток ошибок; при ошибке код возврата не нулевой.\n"
    "\n"
    "  --dir КАТАЛОГ   каталог программы с tallomir.cfg (по умолчанию - каталог\n"
    "                  tallomir-cli, а у установленной программы ~/.config/tallomir);\n"
    "                  в нем создаются каталоги Temp<N>; шаблоны alx_ost.alx и\n"
    "                  alx_edizm.alx берутся из него, если они там есть, иначе\n"
    "                  из каталога шаблонов программы\n"
    "  --store N       номер склада в настройках, с 1 (по умолчанию 1)\n"
    "  --extended      расширенный режим просмотра (8 колонок)\n"
    "  --simple        простой режим просмотра (4 колонки)\n"
    "  --show-hidden   показывать скрытые группы\n"
    "  --show-zero     показывать нулевые остатки\n"
    "Без --extended/--simple, --show-hidden и --show-zero действуют настройки,\n"
    "сохраненные в tallomir.cfg.\n";

// The order in which the default workbook is chosen, as told here, is carried out in RunExport.
const char* const ExportHelp =
    "Использование: tallomir-cli export [--dir КАТАЛОГ] [--store N] [ФАЙЛ]\n"
    "\n"
    "Выгружает остатки склада N (все группы, включая нулевые остатки) в книгу Excel\n"
    "ФАЙЛ так же, как краткая форма окна \"Экспорт данных\": в начало книги добавляется\n"
    "лист с датой остатков; если такой лист уже есть, файл не изменяется. Книги нет -\n"
    "она создается. Имя, оканчивающееся на .xls, заменяется тем же именем с .xlsx\n"
    "(старый файл .xls не изменяется). Выводит путь к книге и что с ней сделано.\n"
    "Если тот же склад в это время обновляет другая программа, команда ждет ее окончания.\n"
    "При ошибке файл пользователя остается прежним, код возврата не нулевой.\n"
    "\n"
    "  --dir КАТАЛОГ   каталог программы с tallomir.cfg, как у команды show\n"
    "  --store N       номер склада в настройках, с 1 (по умолчанию 1)\n"
    "  ФАЙЛ            книга Excel (по умолчанию - файл Excel из настроек склада,\n"
    "                  а если он не задан, остатки.xlsx в каталоге программы или,\n"
    "                  у установленной программы, в папке документов)\n";

const char* const StoresHelp =
    "Использование: tallomir-cli stores [--dir КАТАЛОГ]\n"
    "\n"
    "Выводит настроенные склады, по одному в строке, через табуляцию: номер, название,\n"
    "каталог базы ФинЭко, номер склада в базе.\n"
    "\n"
    "  --dir КАТАЛОГ   каталог программы с tallomir.cfg (по умолчанию - каталог\n"
    "                  tallomir-cli, а у установленной программы ~/.config/tallomir)\n";

// Writes UTF-8 whatever the locale is. The result of fwrite is not looked at here: a failure on
// standard output stays in the stream's error flag, where OutputWritten finds it before the
// program reports success.
void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

void PrintLine(FILE* stream, const QString& text)
{
    Print(stream, text + u'\n');
}

// Standard output is buffered: a full disk or a closed pipe shows only once it is flushed.
// A list that did not reach its reader must not end with success.
bool OutputWritten()
{
    // Both tests are needed: fflush reports a failure of the last buffered part, and ferror
    // remembers one from an earlier write, when the buffer filled up in the middle of a long list.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Reads errno, so it has to be called right after OutputWritten reports failure, before another
// library call can overwrite the value.
QString OutputFailure()
{
    return QStringLiteral("ОШИБКА! Не удалось вывести результат: ") + SystemErrorText(errno)
           + u'!';
}

// Messages go to standard error so that standard output holds nothing but the list, and a pipe or
// redirect gets clean rows.
class StderrMessages : public UserMessages {
public:
    void showMessage(const QString& text) override { PrintLine(stderr, text); }
};

// A cell of linear TSV: a tab or line break inside a name must not split its row.
QString TsvCell(const QString& text)
{
    // The backslash is escaped too, otherwise a name that really contains a backslash and a t
    // would look the same as an escaped tab. A reader can thus turn every cell back into its exact
    // text.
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

// What the command line said, before the saved settings are applied. An empty dir or file and an
// unset view mean "not given", and a false flag leaves the decision to the settings.
struct Options {
    QString command;
    bool help = false;
    QString dir;
    // Counted from 1, as the user types it; the refresh and the export take store - 1.
    int store = 1;
    std::optional<ViewMode> view;
    bool showHidden = false;
    bool showZero = false;
    QString file;   // export: the workbook named on the command line
};

// Returns the usage error, or "" when the arguments are sound.
QString ParseArguments(const QStringList& args, Options& options)
{
    // The first argument is the program's own name, so the command is the second and its
    // parameters start at index 2.
    if (args.size() < 2)
        return QStringLiteral("не указана команда");
    options.command = args.at(1);
    // The command keeps the text "--help" or "-h", which matches none of the commands in Run and
    // so selects the main help.
    if (options.command == u"--help" || options.command == u"-h") {
        options.help = true;
        return {};
    }
    if (options.command != u"show" && options.command != u"stores" && options.command != u"export")
        return QStringLiteral("неизвестная команда \"") + options.command + u'"';
    const bool show = options.command == u"show";
    const bool exporting = options.command == u"export";

    for (int i = 2; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // again as a parameter. Whatever follows is accepted, even a text that starts with a dash.
        // At the end of the list it returns false and leaves `out` alone.
        const auto value = [&](QString& out) -> bool {
            if (i + 1 >= args.size())
                return false;
            out = args.at(++i);
            return true;
        };
        if (arg == u"--help" || arg == u"-h") {
            // Parsing goes on after --help: a wrong parameter behind it is still an error, and a
            // --dir behind it still decides which settings file the help names.
            options.help = true;
        } else if (arg == u"--dir") {
            // An empty value is refused because an empty dir means that --dir was not given, and
            // the command would quietly work in the default places.
            if (!value(options.dir) || options.dir.isEmpty())
                return QStringLiteral("после --dir нужен каталог");
        } else if ((show || exporting) && arg == u"--store") {
            QString text;
            bool ok = false;
            if (value(text))
                options.store = text.toInt(&ok);
            // ok stays false for a missing value, for text that is not a number and for one too
            // large for an int, so one test covers all of these; zero and negative numbers fail
            // the second half.
            if (!ok || options.store < 1)
                return QStringLiteral("после --store нужен номер склада, начиная с 1");
        } else if (show && (arg == u"--extended" || arg == u"--simple")) {
            const ViewMode view = arg == u"--simple" ? ViewMode::Simple : ViewMode::Extended;
            // Giving the same mode twice is accepted; only two different modes conflict.
            if (options.view && *options.view != view)
                return QStringLiteral("--extended и --simple исключают друг друга");
            options.view = view;
        } else if (show && arg == u"--show-hidden") {
            options.showHidden = true;
        } else if (show && arg == u"--show-zero") {
            options.showZero = true;
        } else if (exporting && !arg.startsWith(u'-') && options.file.isEmpty() && !arg.isEmpty()) {
            // Only one file name is taken: a second one fails the isEmpty test above and is
            // reported as an unknown parameter. A name that starts with a dash has to be written
            // with a path, such as ./-a.xlsx.
            options.file = arg;
        } else {
            // Parameters of another command end up here as well: `stores --store 2` is refused,
            // because --store is matched only for show and export.
            return QStringLiteral("неизвестный параметр \"") + arg + u'"';
        }
    }
    return {};
}

QString WithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// Without --dir, the places of this program as the window finds them; with it, everything
// in that directory, but the templates come from this program's own when the directory
// has none.
ProgramPlaces PlacesOfOptions(const Options& options)
{
    const ProgramPlaces own = PlacesOfThisProgram();
    if (options.dir.isEmpty())
        return own;
    ProgramPlaces places = ProgramPlaces::Beside(WithSlash(AbsoluteFileName(options.dir)));
    // If either template is absent, both are taken from the program's own directory, so a pair is
    // not put together from two places.
    if (!FileExists(places.programDir + QString::fromLatin1(StockTemplateName))
        || !FileExists(places.programDir + QString::fromLatin1(UnitTemplateName)))
        places.templateDir = own.templateDir;
    return places;
}

struct Loaded {
    TaskTable tasks;
    ViewSettings settings;
};

// Reads tallomir.cfg as the main window does at activation; false with the message shown
// when there is nothing to work with.
bool LoadTasks(const QString& programDir, EventLog& log, UserMessages& messages, Loaded& loaded)
{
    // Only a missing file stops the command; any other result goes on with what was read into
    // `loaded`.
    if (LoadConfiguration(programDir, loaded.tasks, loaded.settings, log) == LoadResult::Missing) {
        messages.showMessage(QStringLiteral("ОШИБКА! Файл настроек \"") + programDir
                             + QString::fromLatin1(ConfigFileName) + QStringLiteral("\" не найден!"));
        return false;
    }
    return true;
}

int RunStores(const QString& programDir, EventLog& log, UserMessages& messages)
{
    Loaded loaded;
    if (!LoadTasks(programDir, log, messages, loaded))
        return ExitFailed;
    // Having no stores configured is a valid answer for this command: it prints nothing and
    // succeeds, while LoadStoreTask treats the same state as an error.
    if (!loaded.tasks.holdsTasks())
        return ExitOk;
    // Starts at 1, leaving out row 0 of the table, so the printed number is the one --store
    // expects.
    for (int row = 1; row < loaded.tasks.rows(); ++row) {
        const StoreTask task = StoreTaskOf(loaded.tasks, row);
        PrintLine(stdout, QString::number(row) + u'\t' + task.name + u'\t' + task.accountingDir + u'\t' + task.store);
    }
    return ExitOk;
}

// Reads the tasks and checks that task `options.store` is one of them; ExitOk when it is.
int LoadStoreTask(const Options& options, const QString& programDir, EventLog& log, UserMessages& messages,
                  Loaded& loaded)
{
    // The checks go from general to specific: settings file, any tasks at all, then this task.
    // Each failure shows its own message, so callers just pass the code on.
    if (!LoadTasks(programDir, log, messages, loaded))
        return ExitFailed;
    if (!loaded.tasks.holdsTasks()) {
        messages.showMessage(
            QStringLiteral("ВНИМАНИЕ! Нет информации о базах данных ФинЭко. Необходимо настроить программу!"));
        return ExitFailed;
    }
    // ParseArguments has already refused numbers below 1, so only the upper end is checked. With 3
    // stores configured, --store 4 ends here with the usage code, since the command line is what
    // has to change.
    if (options.store > loaded.tasks.taskCount()) {
        messages.showMessage(QStringLiteral("ОШИБКА! Склад ") + QString::number(options.store)
                             + QStringLiteral(" не настроен: настроено складов - ")
                             + QString::number(loaded.tasks.taskCount()) + u'!');
        return ExitUsage;
    }
    return ExitOk;
}

// The refresh context of a command: the places of this program and the task table read.
RefreshContext ContextOf(const ProgramPlaces& places, Loaded& loaded, EventLog& log, UserMessages& messages,
                         ExportSession& session)
{
    // The values are given by position and must follow the order of the fields in RefreshContext.
    return RefreshContext{places.snapshotBase, places.templateDir, loaded.tasks, log, messages, session, {}};
}

int RunShow(const Options& options, const ProgramPlaces& places, EventLog& log, UserMessages& messages)
{
    Loaded loaded;
    // The code is returned as it is, so a store number out of range stays distinct from a failure
    // to load.
    if (const int code = LoadStoreTask(options, places.configDir, log, messages, loaded); code != ExitOk)
        return code;

    // `loaded` and `session` are declared before the refresh that is built from them, so they are
    // destroyed after it. Keep this order.
    ExportSession session;
    StockRefresh refresh(ContextOf(places, loaded, log, messages, session));
    RefreshRequest request;
    request.currentStoreIndex = options.store - 1;
    // A mode from the command line wins over the saved one.
    request.view = options.view.value_or(loaded.settings.view);
    // The two flags can only switch rows on: when the settings already show hidden groups or zero
    // balances, leaving out the parameter does not hide them.
    request.showHidden = options.showHidden || loaded.settings.showHidden;
    request.showZero = options.showZero || loaded.settings.showZero;

    const RefreshResult result = refresh.RefreshBtnClick(request);
    if (!result.done())
        return ExitFailed;   // the message is on standard error already

    QString text;
    for (const auto& row : result.rows) {
        // The view decides the number of columns, not the row: a row with fewer cells is filled up
        // with empty ones. In a view of 8 columns every line therefore has 7 tabs, and a reader
        // can split by position.
        for (int column = 0; column < ColumnCountOf(result.view); ++column) {
            if (column > 0)
                text += u'\t';
            if (column < static_cast<int>(row.size()))
                text += TsvCell(row[static_cast<std::size_t>(column)]);
        }
        text += u'\n';
    }
    Print(stdout, text);
    RemoveRetired(result.retiredCopies);
    return ExitOk;
}

int RunExport(const Options& options, const ProgramPlaces& places, EventLog& log, UserMessages& messages)
{
    Loaded loaded;
    if (const int code = LoadStoreTask(options, places.configDir, log, messages, loaded); code != ExitOk)
        return code;

    ExportSession session;
    StockExport exporter(ContextOf(places, loaded, log, messages, session));
    // Has to succeed before task() and run() are used below, as both work on the store chosen
    // here.
    if (!exporter.prepare(options.store - 1))
        return ExitFailed;   // the message is on standard error already
    // The command line comes first, then the workbook from the store's settings, then the default
    // of these places. A name from either of the first two is made absolute; the default is used
    // as it is returned.
    QString file = options.file.isEmpty() ? exporter.task().excelFileName : options.file;
    file = file.isEmpty() ? places.defaultExportFile() : AbsoluteFileName(file);
    const ExportResult result = exporter.run(ExcelChoice{true, file});
    if (!result.done)
        return ExitFailed;
    // Prints the path from the result and not `file`, because the two can differ: a name ending in
    // .xls is exported to the same name with .xlsx.
    PrintLine(stdout, result.workbook.path);
    // A sheet for that date already being there counts as success: the workbook is left as it was
    // and the exit code is still 0, so repeating an export does no harm in a script.
    if (result.workbook.dateFound)
        PrintLine(stdout, QStringLiteral("лист ") + result.balanceDate + QStringLiteral(" уже есть в книге, файл не изменен"));
    else
        PrintLine(stdout, QStringLiteral("добавлен лист ") + result.balanceDate);
    RemoveRetired(result.retiredCopies);
    return ExitOk;
}

int Run(const QStringList& args)
{
    Options options;
    // The error and the main help both go to standard error, so a script that reads standard
    // output gets nothing from a mistyped command.
    if (const QString error = ParseArguments(args, options); !error.isEmpty()) {
        PrintLine(stderr, QStringLiteral("tallomir-cli: ") + error);
        Print(stderr, QString::fromUtf8(MainHelp));
        return ExitUsage;
    }
    // Answered before any directory is created or the log is set up, so asking for help does not
    // need a working installation.
    if (options.help) {
        const char* help = options.command == u"show"     ? ShowHelp
                           : options.command == u"export" ? ExportHelp
                           : options.command == u"stores" ? StoresHelp
                                                          : MainHelp;
        Print(stdout, QString::fromUtf8(help));
        // Names the settings file this very command line would use, with --dir taken into account.
        PrintLine(stdout, QStringLiteral("\nФайл настроек: ") + PlacesOfOptions(options).configDir
                              + QString::fromLatin1(ConfigFileName));
        if (!OutputWritten()) {
            PrintLine(stderr, OutputFailure());
            return ExitFailed;
        }
        return ExitOk;
    }

    // Declared before the log, whose callback refers to it, and so destroyed after it.
    StderrMessages messages;
    const ProgramPlaces places = PlacesOfOptions(options);
    // Must come before the log below, which is placed in one of these directories.
    if (const QString error = CreateUserDirectories(places); !error.isEmpty()) {
        messages.showMessage(error);
        return ExitFailed;
    }
    const QString& programDir = places.configDir;
    // The callback passes the text it is given to standard error, the same way as the messages of
    // the commands.
    EventLog log(places.logDir + QString::fromLatin1(LogFileName), {},
                 [&](const QString& text) { messages.showMessage(text); });
    try {
        // ParseArguments lets just three commands through, so the last branch can only be show.
        const int code = options.command == u"stores" ? RunStores(programDir, log, messages)
                         : options.command == u"export" ? RunExport(options, places, log, messages)
                                                        : RunShow(options, places, log, messages);
        // Output is checked only after success; a command that failed has already shown its
        // message and keeps its own code. Without this check a list cut short by a full disk would
        // end with 0.
        if (code == ExitOk && !OutputWritten()) {
            messages.showMessage(OutputFailure());
            return ExitFailed;
        }
        return code;
    } catch (...) {
        // Takes no exception as an argument, so it has to be called here, while the handler is
        // active. Whatever a command throws ends as one message and exit code 1 instead of
        // terminating the program.
        messages.showMessage(CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка!")));
    }
    return ExitFailed;
}

} // namespace
} // namespace tallomir

int main(int argc, char** argv)
{
    // Keeps a reference to argc and uses argv, so both must outlive it, which main's own
    // parameters do.
    QCoreApplication app(argc, argv);
    // The arguments as the bytes they are: a file name that is not UTF-8 stays that file.
    return tallomir::Run(tallomir::ArgumentsOf(argc, argv));
}
