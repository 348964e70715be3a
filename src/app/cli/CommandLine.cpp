/*
 * Turns the declaration of a command into its parser and its help, so names, value names and texts
 * have one source. QCommandLineParser splits the line first; the options it found are then matched
 * back to their declarations, whose take callbacks check the values and write them into one
 * CommandArguments. Positional arguments come after the options. The first error ends the parse
 * and is returned as text, so the arguments may be partly filled by then and should be used only
 * after an empty result.
 */
#include "app/cli/CommandLine.h"

#include "app/cli/Commands.h"
#include "stocklist/StockColumns.h"

#include <QCommandLineParser>
#include <QHash>

namespace tallomir::cli {

namespace {

const QString Program = QStringLiteral("tallomir-cli");
const QString UsagePrefix = QStringLiteral("Использование: ");
// Where the option texts start in the help, and how long a usage line may grow before
// it is broken.
constexpr int OptionTextStart = 18;
// Counted in characters from the start of the line, indent included. Lines break only between
// items, so one very long item can still exceed it.
constexpr int UsageWidth = 90;

QString UnknownParameter(const QString& argument)
{
    return QStringLiteral("неизвестный параметр \"") + argument + u'"';
}

// The help's own option: never listed, always understood.
const QCommandLineOption& HelpOption()
{
    static const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    return help;
}

bool TakesValue(const QCommandLineOption& option)
{
    // The value name alone separates the two kinds: an option declared without one is a switch,
    // and its take gets an empty string.
    return !option.valueName().isEmpty();
}

// "--dir КАТАЛОГ", "--extended": an option as the usage line and the help write it.
QString Written(const QCommandLineOption& option)
{
    // The last declared name is the one shown, so an option with a short and a long name has to
    // list the long one last.
    const QString name = option.names().constLast();
    QString text = (name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name;
    if (TakesValue(option))
        text += u' ' + option.valueName();
    return text;
}

const CommandOption* OptionNamed(const Command& command, const QString& name)
{
    // Names are compared without their dashes. The pointer goes into command.options and holds
    // only while that list is unchanged.
    for (const CommandOption& option : command.options)
        if (option.option.names().contains(name))
            return &option;
    return nullptr;
}

// The argument as the user wrote it that holds the unknown option `name` ("-hx" for "x").
QString ArgumentOf(const QStringList& arguments, const QString& name)
{
    // The long form is looked for first, with or without a value: for "foo" the argument "--foo=1"
    // is returned whole.
    for (const QString& argument : arguments)
        if (argument == u"--" + name || argument.startsWith(u"--" + name + u'='))
            return argument;
    // A single letter may sit anywhere in a cluster of short options, so any argument with one
    // leading dash that contains it is taken.
    if (name.size() == 1)
        for (const QString& argument : arguments)
            if (argument.size() > 1 && argument.startsWith(u'-') && !argument.startsWith(u"--")
                && argument.contains(name))
                return argument;
    return (name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name;
}

// What the parser refused, in the program's words: an unknown option, a switch given a
// value ("--extended=1"), or an option that wants a value and is the last argument.
QString ParseFailure(const Command& command, const QCommandLineParser& parser, const QStringList& arguments,
                     CommandArguments& into)
{
    // Unknown options go before the other faults, and only the first of them is named.
    if (!parser.unknownOptionNames().isEmpty())
        return UnknownParameter(ArgumentOf(arguments, parser.unknownOptionNames().constFirst()));
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u"--") || !argument.contains(u'='))
            continue;
        // For "--extended=1" the dashes are dropped and the part before "=" is kept, which gives
        // "extended".
        const CommandOption* option = OptionNamed(command, argument.mid(2).section(u'=', 0, 0));
        // The help option is not among the command's options, so OptionNamed cannot find it and
        // its spellings are compared here.
        if (argument.startsWith(u"--help=") || argument.startsWith(u"--h=") || (option && !TakesValue(option->option)))
            return UnknownParameter(argument);
    }
    if (!arguments.isEmpty())
        if (const CommandOption* option = OptionNamed(command, arguments.constLast().mid(2)))
            if (arguments.constLast().startsWith(u"--") && TakesValue(option->option)) {
                // An option left without its value is offered an empty one, so its own check
                // supplies the wording: a final "--dir" gives the same text as "--dir=". Should
                // the callback accept the empty value, the parser's text is used instead.
                const QString error = option->take(QString(), into);
                if (!error.isEmpty())
                    return error;
            }
    return parser.errorText();
}

// "a и b исключают друг друга" for the options of `group`.
QString Exclusive(const Command& command, const QString& group)
{
    QStringList names;
    for (const CommandOption& option : command.options)
        if (option.group == group)
            names.append(Written(option.option));
    return names.join(QStringLiteral(" и ")) + QStringLiteral(" исключают друг друга");
}

// The items of the usage line: each option in brackets, the options of a group together.
QStringList UsageItems(const Command& command)
{
    QStringList items;
    // A group is written where its first option stands, with all its members; the later members
    // find it here and are skipped.
    QStringList groupsDone;
    for (const CommandOption& option : command.options) {
        if (option.group.isEmpty()) {
            items.append(u'[' + Written(option.option) + u']');
            continue;
        }
        if (groupsDone.contains(option.group))
            continue;
        groupsDone.append(option.group);
        QStringList members;
        for (const CommandOption& member : command.options)
            if (member.group == option.group)
                members.append(Written(member.option));
        items.append(u'[' + members.join(QStringLiteral(" | ")) + u']');
    }
    // The positional argument closes the usage line, whatever the number of options.
    if (command.positional)
        items.append(u'[' + command.positional->name + u']');
    return items;
}

// One entry of the option list: the name padded to the text column, then the text, its
// further lines under its first.
QString OptionEntry(const QString& written, const QString& description)
{
    const QStringList lines = description.split(u'\n');
    QString entry = QStringLiteral("  ") + written;
    // "  --store N" has 11 characters, so 7 spaces bring the text to column 18. A name that
    // reaches the column still gets one space. Splitting an empty description yields one empty
    // line, so constFirst has something to return.
    entry += QString(std::max(1, OptionTextStart - int(entry.size())), u' ') + lines.constFirst() + u'\n';
    for (qsizetype line = 1; line < lines.size(); ++line)
        entry += QString(OptionTextStart, u' ') + lines[line] + u'\n';
    return entry;
}

} // namespace

std::vector<Command> Commands()
{
    return {ShowCommand(), ExportCommand(), StoresCommand()};
}

namespace {

CommandOption ViewOption(const char* name, ViewMode view, const QString& what)
{
    // The column count in the help comes from ColumnCountOf, so it follows the view's layout. Both
    // view options carry the group "view", which makes them exclusive.
    return CommandOption{QCommandLineOption(QString::fromLatin1(name),
                                            what + QStringLiteral(" (") + ColumnsText(ColumnCountOf(view)) + u')'),
                         [view](const QString&, CommandArguments& into) {
                             // The view is captured by value because the callback outlives this
                             // call.
                             into.view = view;
                             return QString();
                         },
                         QStringLiteral("view")};
}

CommandOption SwitchOption(const char* name, const QString& description, bool CommandArguments::*flag)
{
    return CommandOption{QCommandLineOption(QString::fromLatin1(name), description),
                         [flag](const QString&, CommandArguments& into) {
                             // A switch can only turn its flag on. Leaving it out keeps the
                             // default false, which ListViewOf then combines with the stored
                             // setting.
                             into.*flag = true;
                             return QString();
                         },
                         {}};
}

} // namespace

CommandOption DirOption(const QString& description)
{
    return CommandOption{QCommandLineOption(QStringLiteral("dir"), description, QStringLiteral("КАТАЛОГ")),
                         [](const QString& value, CommandArguments& into) {
                             // Reached by "--dir=" and, through ParseFailure, by a "--dir" that
                             // ends the line.
                             if (value.isEmpty())
                                 return QStringLiteral("после --dir нужен каталог");
                             into.dir = value;
                             return QString();
                         },
                         {}};
}

CommandOption StoreOption()
{
    return CommandOption{QCommandLineOption(QStringLiteral("store"),
                                            QStringLiteral("номер склада в настройках, с 1 (по умолчанию 1)"),
                                            QStringLiteral("N")),
                         [](const QString& value, CommandArguments& into) {
                             bool ok = false;
                             const int store = value.toInt(&ok);
                             // toInt clears ok for text, fractions and numbers too large for an
                             // int; 0 and negatives fail the second test. The upper limit depends
                             // on the configuration and is checked in LoadStoreTask.
                             if (!ok || store < 1)
                                 return QStringLiteral("после --store нужен номер склада, начиная с 1");
                             into.store = store;
                             return QString();
                         },
                         {}};
}

void AddListViewOptions(std::vector<CommandOption>& options)
{
    options.push_back(ViewOption("extended", ViewMode::Extended, QStringLiteral("расширенный режим просмотра")));
    options.push_back(ViewOption("simple", ViewMode::Simple, QStringLiteral("простой режим просмотра")));
    options.push_back(
        SwitchOption("show-hidden", QStringLiteral("показывать скрытые группы"), &CommandArguments::showHidden));
    options.push_back(
        SwitchOption("show-zero", QStringLiteral("показывать нулевые остатки"), &CommandArguments::showZero));
}

QString ListViewFooter()
{
    return QStringLiteral("Без --extended/--simple, --show-hidden и --show-zero действуют настройки,\n"
                          "сохраненные в tallomir.cfg.\n");
}

QString ParseCommandLine(const Command& command, const QStringList& args, CommandArguments& into)
{
    QCommandLineParser parser;
    // "-hx" is read as -h and -x, the reading ArgumentOf relies on to find the argument behind a
    // one-letter name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOption(HelpOption());
    for (const CommandOption& option : command.options)
        parser.addOption(option.option);
    // The parser skips the first argument, the program's name: the command goes in its place.
    const QStringList arguments = args.mid(2);
    // parse() only reports a failure, where process() would print and end the program; the caller
    // keeps control of the output and the exit code.
    if (!parser.parse(QStringList{Program} + arguments))
        return ParseFailure(command, parser, arguments, into);

    // The options in the order they were given, each occurrence with its own value.
    QHash<QString, qsizetype> occurrences;
    // The first name of the option taken so far in each group.
    QHash<QString, QString> groupTaken;
    for (const QString& name : parser.optionNames()) {
        if (HelpOption().names().contains(name)) {
            // The remaining options are still checked, so "--help --store 0" ends as a usage error
            // and not as help.
            into.help = true;
            continue;
        }
        const CommandOption* option = OptionNamed(command, name);
        if (!option)
            return UnknownParameter(ArgumentOf(arguments, name));
        const QString key = option->option.names().constFirst();
        // optionNames() repeats a name for each occurrence, and the counter picks the matching
        // value: "--store 1 --store 2" takes 1, then 2, and the last one stays. Counting under the
        // first declared name lets aliases share one counter.
        const QString value = TakesValue(option->option) ? parser.values(name).value(occurrences[key]++) : QString();
        if (const QString error = option->take(value, into); !error.isEmpty())
            return error;
        if (!option->group.isEmpty()) {
            // Repeating the same option is allowed, while "--simple --extended" finds "simple"
            // already taken and fails.
            const QString taken = groupTaken.value(option->group);
            if (!taken.isEmpty() && taken != key)
                return Exclusive(command, option->group);
            groupTaken[option->group] = key;
        }
    }
    for (const QString& positional : parser.positionalArguments()) {
        // One positional argument at most; one that looks like an option never is one.
        if (!command.positional || positional.isEmpty() || positional.startsWith(u'-'))
            return UnknownParameter(positional);
        // The callback is called for each positional argument, so refusing a second one is its
        // task. The copy undoes whatever a refused call wrote, and its error text gives way to the
        // unknown parameter message.
        CommandArguments before = into;
        if (!command.positional->take(positional, into).isEmpty()) {
            into = before;
            return UnknownParameter(positional);
        }
    }
    return {};
}

QString CommandHelp(const Command& command)
{
    const QString prefix = UsagePrefix + Program + u' ' + command.name + u' ';
    QString help = prefix;
    qsizetype lineStart = 0;
    bool first = true;
    for (const QString& item : UsageItems(command)) {
        // The 1 is the space before the item: on a line of 80 characters an item of 9 makes 90 and
        // fits, one of 10 makes 91 and moves to the next line. The first item is never moved.
        if (!first && help.size() - lineStart + 1 + item.size() > UsageWidth) {
            help += u'\n';
            lineStart = help.size();
            // The indent is as wide as the prefix, so wrapped items line up under the first one.
            help += QString(prefix.size(), u' ');
        } else if (!first) {
            help += u' ';
        }
        help += item;
        first = false;
    }
    // The description brings its own line end, so the one added here leaves a blank line before
    // the options.
    help += QStringLiteral("\n\n") + command.description + u'\n';
    for (const CommandOption& option : command.options)
        help += OptionEntry(Written(option.option), option.option.description());
    if (command.positional)
        help += OptionEntry(command.positional->name, command.positional->description);
    return help + command.footer;
}

QString ProgramHelp(const std::vector<Command>& commands)
{
    QString help = UsagePrefix + Program + QStringLiteral(" КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n");
    // Padding to 9 does not cut longer names, so a name needs at most 8 letters to keep a gap
    // before its summary.
    for (const Command& command : commands)
        help += QStringLiteral("  ") + command.name.leftJustified(9) + command.summary + u'\n';
    return help + u'\n' + Program + QStringLiteral(" КОМАНДА --help выводит параметры команды.\n");
}

QString ColumnsText(int count)
{
    // Russian picks the form by the last digit, except for 11 to 14: 21 gives "колонка" and 22
    // "колонки", but 11 and 12 give "колонок".
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char16_t* word = u"колонок";
    if (last == 1 && lastTwo != 11)
        word = u"колонка";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = u"колонки";
    return QString::number(count) + u' ' + QString::fromUtf16(word);
}

} // namespace tallomir::cli
