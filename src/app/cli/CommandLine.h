#pragma once
// The commands of tallomir-cli as declarations: each command names its options once, and
// the parser (QCommandLineParser), the checks of their values, the usage line and the
// help text all come from that declaration. Adding an option is adding it to its
// command's list; adding a command is one more function returning a Command.

#include "common/ViewMode.h"
#include "stocklist/OutputTarget.h"

#include <QCommandLineOption>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tallomir {

class EventLog;
struct ProgramPlaces;
class UserMessages;

namespace cli {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// What the options of a command said, each value read once.
struct CommandArguments {
    bool help = false;
    QString dir;                    // --dir: the program's directory
    int store = 1;                  // --store: the task, from 1
    std::optional<ViewMode> view;   // --extended, --simple
    bool showHidden = false;
    bool showZero = false;
    bool changes = false;           // show --changes: the changes since the previous list
    QString file;                   // export: the file named on the command line
    std::optional<OutputFormat> format;   // export --format
};

// Takes an option's value (empty for a switch) or a positional argument into the
// arguments; returns the usage error, or "" when the value is sound.
using TakeValue = std::function<QString(const QString& value, CommandArguments& into)>;

struct CommandOption {
    // Names, value name (empty for a switch) and the help text; a text of several lines
    // is broken with "\n".
    QCommandLineOption option;
    TakeValue take;
    // Options of one group exclude each other; the usage line shows them as "[--a | --b]".
    QString group;
};

// A positional argument: its name in the usage line and the help, and what takes it.
struct CommandPositional {
    QString name;
    QString description;
    TakeValue take;
};

// Where a command runs: the places of the program (as --dir gives them), its log and the
// messages on standard error.
struct CommandEnvironment {
    const ProgramPlaces& places;
    EventLog& log;
    UserMessages& messages;
};

struct Command {
    QString name;
    QString summary;       // its line in the program's help
    QString description;   // between the usage line and the options, ending with "\n"
    std::vector<CommandOption> options;
    std::optional<CommandPositional> positional;   // at most one
    QString footer;        // after the options, "" or ending with "\n"
    std::function<int(const CommandArguments&, const CommandEnvironment&)> run;
};

// The commands in the order the program's help lists them: show, export, stores.
std::vector<Command> Commands();

// The two options most commands share: --dir with its own help text, and --store.
CommandOption DirOption(const QString& description);
CommandOption StoreOption();
// The options of the list as the window shows it: --extended | --simple, --show-hidden,
// --show-zero, added to `options`; and the footer that says what holds without them.
void AddListViewOptions(std::vector<CommandOption>& options);
QString ListViewFooter();

// Reads `args` (the program's arguments: its name, the command, then the command's
// options) into `into` with the command's declaration. Returns the usage error in the
// words of the program, or "" when the line is sound. A line with more than one fault
// gets the parser's first: unknown options, then the values in the order given, then
// the positional arguments.
QString ParseCommandLine(const Command& command, const QStringList& args, CommandArguments& into);

// The help of `command`: the usage line, wrapped, the description, the options and
// their texts, the footer.
QString CommandHelp(const Command& command);
// The program's own help, listing the commands.
QString ProgramHelp(const std::vector<Command>& commands);

// "4 колонки", "8 колонок": a count of columns in Russian.
QString ColumnsText(int count);

} // namespace cli
} // namespace tallomir
