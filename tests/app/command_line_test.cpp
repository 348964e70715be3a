// tallomir-cli's commands as declarations: the parser, the usage errors and the help all
// come from one list of options per command.

#include "app/cli/CliOutput.h"
#include "app/cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::cli;

namespace {

// A command with one option of each sort, made here so the tests do not hang on the
// program's own texts.
Command Sample()
{
    Command sample;
    sample.name = QStringLiteral("sample");
    sample.summary = QStringLiteral("образец");
    sample.description = QStringLiteral("Образец команды.\n");
    // The order here shows in the results: the help lists options in this order, and the error for
    // an excluded pair names them in it too, "--extended и --simple" even when --simple was typed
    // first.
    sample.options = {
        DirOption(QStringLiteral("каталог\nво второй строке")),
        StoreOption(),
        CommandOption{QCommandLineOption(QStringLiteral("extended"), QStringLiteral("расширенный")),
                      [](const QString&, CommandArguments& into) {
                          // A handler stores its value and returns an error text; the empty
                          // QString means the value was accepted.
                          into.view = ViewMode::Extended;
                          return QString();
                      },
                      QStringLiteral("view")},
        CommandOption{QCommandLineOption(QStringLiteral("simple"), QStringLiteral("простой")),
                      [](const QString&, CommandArguments& into) {
                          // This overwrites view without looking at what was there, so the
                          // handlers alone would let the later of --extended and --simple win.
                          // What sets the two against each other is the group name "view" they
                          // share; --simple given twice is still accepted.
                          into.view = ViewMode::Simple;
                          return QString();
                      },
                      QStringLiteral("view")},
        CommandOption{QCommandLineOption(QStringLiteral("show-zero"), QStringLiteral("нулевые")),
                      [](const QString&, CommandArguments& into) {
                          // The empty group after this handler leaves the option free to stand
                          // beside any other, and the usage line gives it brackets of its own.
                          into.showZero = true;
                          return QString();
                      },
                      {}},
    };
    sample.positional = CommandPositional{QStringLiteral("ФАЙЛ"), QStringLiteral("файл"),
                                          [](const QString& value, CommandArguments& into) {
                                              // The parser hands over one positional value at a
                                              // time, so a second file is noticed by the first
                                              // still being there. The returned text does not
                                              // reach the user: for "a.xlsx b.xlsx" the tests
                                              // expect the parser's own "неизвестный параметр"
                                              // with b.xlsx in it.
                                              if (!into.file.isEmpty())
                                                  return QStringLiteral("второй");
                                              into.file = value;
                                              return QString();
                                          }};
    return sample;
}

QString Parse(const QStringList& options, CommandArguments& into)
{
    // The program and command names take the first two places and are skipped by the parser;
    // otherwise "sample" would land in the ФАЙЛ positional.
    return ParseCommandLine(Sample(), QStringList{"tallomir-cli", "sample"} + options, into);
}

QString ErrorOf(const QStringList& options)
{
    // Fresh arguments for each line, because the positional handler refuses a value while file is
    // filled.
    CommandArguments arguments;
    return Parse(options, arguments);
}

} // namespace

TEST(CommandLineTest, ValuesAreTakenOnceInTheOrderGiven)
{
    CommandArguments arguments;
    EXPECT_EQ(Parse({"--store", "3", "--dir", "/x", "out.xlsx", "--store", "2", "--show-zero", "--simple", "--simple"},
                    arguments),
              QString());
    EXPECT_EQ(arguments.store, 2);   // the last one given
    EXPECT_EQ(arguments.dir, QStringLiteral("/x"));
    EXPECT_EQ(arguments.file, QStringLiteral("out.xlsx"));
    EXPECT_TRUE(arguments.showZero);
    EXPECT_EQ(arguments.view, ViewMode::Simple);
    EXPECT_FALSE(arguments.help);
    // A value is the next argument, whatever it looks like.
    EXPECT_EQ(Parse({"--dir", "--store"}, arguments), QString());
    EXPECT_EQ(arguments.dir, QStringLiteral("--store"));
}

TEST(CommandLineTest, UsageErrorsInTheProgramsWords)
{
    // An unknown argument is quoted whole: -hx is not split into -h and x, and --show-zero=1 keeps
    // its value in the message. An empty or lone "-" argument is refused before it can count as a
    // file, since the sample's handler would take either.
    const struct {
        QStringList options;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "неизвестный параметр \"--bogus\""},
        {{"-hx"}, "неизвестный параметр \"-hx\""},
        {{"--show-zero=1"}, "неизвестный параметр \"--show-zero=1\""},
        {{"--store"}, "после --store нужен номер склада, начиная с 1"},
        {{"--store", "0"}, "после --store нужен номер склада, начиная с 1"},
        {{"--store", "x"}, "после --store нужен номер склада, начиная с 1"},
        {{"--dir"}, "после --dir нужен каталог"},
        {{"--dir", ""}, "после --dir нужен каталог"},
        {{"--simple", "--extended"}, "--extended и --simple исключают друг друга"},
        {{"a.xlsx", "b.xlsx"}, "неизвестный параметр \"b.xlsx\""},
        {{""}, "неизвестный параметр \"\""},
        {{"-"}, "неизвестный параметр \"-\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.options), QString::fromUtf8(c.error)) << c.options.join(u' ').toStdString();
}

TEST(CommandLineTest, HelpIsAnOptionOfEveryCommand)
{
    for (const QStringList& options : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--dir", "/x", "-h"}}) {
        // Made anew in each round, or the help flag set by "--help" would let the later spellings
        // pass unrecognised.
        CommandArguments arguments;
        EXPECT_EQ(Parse(options, arguments), QString());
        EXPECT_TRUE(arguments.help);
    }
    // A fault on the line wins over the help.
    EXPECT_FALSE(ErrorOf({"--help", "--bogus"}).isEmpty());
}

// The usage line, the option list and the footer come from the declaration, so an option
// added to a command is in its help.
TEST(CommandLineTest, TheHelpIsWrittenFromTheDeclaration)
{
    Command sample = Sample();
    sample.footer = QStringLiteral("Конец.\n");
    // The first usage line is 86 characters long; " [--show-zero]" would make it 100, so it moves
    // to the next line, under the first bracket. Descriptions start at column 18: an indent of 2,
    // the longest entry "--dir КАТАЛОГ" of 13 and a gap of 3. The second line of a description is
    // indented as far.
    EXPECT_EQ(CommandHelp(sample),
              QStringLiteral("Использование: tallomir-cli sample [--dir КАТАЛОГ] [--store N] [--extended | --simple]\n"
                             "                                   [--show-zero] [ФАЙЛ]\n"
                             "\n"
                             "Образец команды.\n"
                             "\n"
                             "  --dir КАТАЛОГ   каталог\n"
                             "                  во второй строке\n"
                             "  --store N       номер склада в настройках, с 1 (по умолчанию 1)\n"
                             "  --extended      расширенный\n"
                             "  --simple        простой\n"
                             "  --show-zero     нулевые\n"
                             "  ФАЙЛ            файл\n"
                             "Конец.\n"));
    EXPECT_EQ(ProgramHelp({sample}), QStringLiteral("Использование: tallomir-cli КОМАНДА [ПАРАМЕТРЫ]\n"
                                                    "\n"
                                                    "Команды:\n"
                                                    "  sample   образец\n"
                                                    "\n"
                                                    "tallomir-cli КОМАНДА --help выводит параметры команды.\n"));
}

TEST(CommandLineTest, EveryOptionOfTheProgramsCommandsIsInItsHelp)
{
    const std::vector<Command> commands = Commands();
    // Stops the test here on a wrong count, as the loop over an empty list would check nothing and
    // pass. Adding a command means changing this number.
    ASSERT_EQ(commands.size(), 3u);
    for (const Command& command : commands) {
        const QString help = CommandHelp(command);
        // The last of an option's names is the one looked for. The two spaces before the dashes
        // match its entry in the option list; in the usage line a bracket or a single space comes
        // before it.
        for (const CommandOption& option : command.options)
            EXPECT_TRUE(help.contains(u"  --" + option.option.names().constLast()))
                << command.name.toStdString() << ": " << option.option.names().constLast().toStdString();
        EXPECT_TRUE(ProgramHelp(commands).contains(command.summary));
    }
}

TEST(CommandLineTest, ColumnsAreCountedInRussian)
{
    EXPECT_EQ(ColumnsText(1), QStringLiteral("1 колонка"));
    EXPECT_EQ(ColumnsText(4), QStringLiteral("4 колонки"));
    EXPECT_EQ(ColumnsText(5), QStringLiteral("5 колонок"));
    EXPECT_EQ(ColumnsText(8), QStringLiteral("8 колонок"));
    // 12 ends in 2 but takes the form of the teens; 22 goes by its last digit again.
    EXPECT_EQ(ColumnsText(12), QStringLiteral("12 колонок"));
    EXPECT_EQ(ColumnsText(22), QStringLiteral("22 колонки"));
}

// A cell of show's output: the escapes, and every other character as Qt writes it in
// UTF-8 (Cyrillic, other planes, a surrogate without its pair).
TEST(TsvCell, EscapesAndUtf8AsQtWritesThem)
{
    // The characters cover UTF-8 lengths from one to four bytes, U+0800 being the first that needs
    // three. The unpaired surrogates stand before an ordinary letter, in reversed order and at the
    // very end, where no next character can be read.
    const QString cells[] = {
        QString(),
        QStringLiteral("0Яблоко, «кг» №5"),
        QStringLiteral("A\tB\nC\\D\rE"),
        QStringLiteral("€ ü \u0800 \uFFFD"),
        QString::fromUcs4(U"𝄞 и 𝄞\t"),
        QString(QChar(0xD834)) + QStringLiteral("a\tб"),
        QStringLiteral("б") + QChar(0xDD1E) + QChar(0xD834),
    };
    for (const QString& cell : cells) {
        QString escaped = cell;
        // The backslash has to be replaced first: done after the tab, it would double the
        // backslash of the new "\t" as well.
        escaped.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'\t', QStringLiteral("\\t"))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"));
        // Starts with a byte already written, to show that the cell is appended and the row so far
        // is kept.
        QByteArray written("x");
        AppendTsvCell(written, cell);
        EXPECT_EQ(written, "x" + escaped.toUtf8()) << cell.toStdString();
    }
}
