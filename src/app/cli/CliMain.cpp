// tallomir-cli: the stock list of a task on a terminal, the same refresh the main window
// runs, printed as the grid holds it; the export of a task into its workbook, a CSV or a
// PDF file; and the list of configured tasks. Each command is declared in its own file.

#include "app/cli/CliOutput.h"
#include "app/cli/CommandTasks.h"
#include "app/cli/Commands.h"
#include "common/ErrorText.h"
#include "common/EventLog.h"
#include "common/FileName.h"

#include <QCoreApplication>

namespace tallomir::cli {

namespace {

int UsageFailure(const QString& error, const std::vector<Command>& commands)
{
    PrintLine(stderr, QStringLiteral("tallomir-cli: ") + error);
    Print(stderr, ProgramHelp(commands));
    return ExitUsage;
}

// The help on standard output, and the configuration file the command would read.
int PrintHelp(const QString& help, const CommandArguments& arguments)
{
    Print(stdout, help);
    PrintLine(stdout, QStringLiteral("\nФайл настроек: ") + PlacesOfArguments(arguments).configDir
                          + QString::fromLatin1(ConfigFileName));
    if (!OutputWritten()) {
        PrintLine(stderr, OutputFailure());
        return ExitFailed;
    }
    return ExitOk;
}

int Run(const QStringList& args)
{
    const std::vector<Command> commands = Commands();
    if (args.size() < 2)
        return UsageFailure(QStringLiteral("не указана команда"), commands);
    const QString& name = args.at(1);
    if (name == u"--help" || name == u"-h")
        return PrintHelp(ProgramHelp(commands), {});
    const Command* command = nullptr;
    for (const Command& candidate : commands)
        if (candidate.name == name)
            command = &candidate;
    if (!command)
        return UsageFailure(QStringLiteral("неизвестная команда \"") + name + u'"', commands);

    CommandArguments arguments;
    if (const QString error = ParseCommandLine(*command, args, arguments); !error.isEmpty())
        return UsageFailure(error, commands);
    if (arguments.help)
        return PrintHelp(CommandHelp(*command), arguments);

    StderrMessages messages;
    const ProgramPlaces places = PlacesOfArguments(arguments);
    if (const QString error = CreateUserDirectories(places); !error.isEmpty()) {
        messages.showMessage(error);
        return ExitFailed;
    }
    EventLog log(places.logDir + QString::fromLatin1(LogFileName), {},
                 [&](const QString& text) { messages.showMessage(text); });
    try {
        const int code = command->run(arguments, CommandEnvironment{places, log, messages});
        if (code == ExitOk && !OutputWritten()) {
            messages.showMessage(OutputFailure());
            return ExitFailed;
        }
        return code;
    } catch (...) {
        messages.showMessage(CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка!")));
    }
    return ExitFailed;
}

} // namespace
} // namespace tallomir::cli

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The arguments as the bytes they are: a file name that is not UTF-8 stays that file.
    return tallomir::cli::Run(tallomir::ArgumentsOf(argc, argv));
}
