// tallomir-cli run as a separate program on the demo tree, against the rows the same
// refresh puts into the grid model in this process.

#include "DemoProgram.h"
#include "support/GridLines.h"
#include "stocklist/support/PassChain.h"

#include "DemoTree.h"
#include "app/StockRefresh.h"
#include "config/Configuration.h"
#include "dbase/DbfTable.h"
#include "common/FileName.h"
#include "stocklist/StockColumns.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

using namespace tallomir;
using namespace tallomir::testing;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a freshly generated accounting tree and program directory, starts the
// command-line program there as a separate process and checks its exit code, its two output
// streams and the files it leaves. For `show`, the expected text comes from running the same
// refresh in this process and reading the grid model row by row. Most tests prepare a state first,
// by rewriting the configuration, a balance record or a file's age, and that must be on disk
// before the program starts. The export tests run it repeatedly over one workbook, so the order of
// their runs matters.
class CliTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first fixture, because the tests start processes through QProcess.
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    // Runs anew for every test, so one that damages the configuration or a balance file does not
    // affect the next. The fixed seed keeps the generated rows the same from run to run.
    CliTest()
    {
        programDir = temp.path() + QStringLiteral("/program/");
        accountingDir = temp.path() + QStringLiteral("/finecko/");
        demo::DemoTreeOptions options;
        options.outDir = accountingDir;
        options.items = 150;
        options.stores = 3;
        options.seed = 11;
        summary = demo::GenerateDemoTree(options);
        demo::WriteDemoConfiguration(programDir, accountingDir, summary);
    }

    // What the grid model holds after the window's refresh of `request`, one line per row.
    QStringList GridAfterRefresh(const RefreshRequest& request)
    {
        // The configuration is read again on each call, so settings a test has saved meanwhile
        // count here as they do for the separate process.
        TaskTable tasks;
        ViewSettings settings;
        EventLog log(temp.path() + QStringLiteral("/in-process.log"));
        RecordedMessages messages;
        LoadConfiguration(programDir, tasks, settings, log);
        ExportSession session;
        StockRefresh refresh(RefreshContext{programDir, QStringLiteral(TALLOMIR_BIN_DIR "/"), tasks, log, messages,
                                            session, {}});
        const RefreshResult result = refresh.RefreshBtnClick(request);
        EXPECT_TRUE(result.done()) << result.message.toStdString();
        // The rows go through the real model instead of being joined straight from the result, so
        // the expected text is what the grid's cells hold. Row 0, the captions, is included
        // because `show` prints it too.
        StockGridModel model;
        model.replaceAll(result.rows, result.view);
        QStringList lines;
        for (int row = 0; row < model.rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columns(); ++column)
                cells.append(model.cell(column, row));
            // Cells are joined unescaped. For a cell that itself holds a tab or a line break, this
            // line differs from the printed one, and the caller has to allow for that.
            lines.append(cells.join(u'\t'));
        }
        return lines;
    }

    // Splits output into lines and insists on the final line feed: "a\nb\n" splits into "a", "b"
    // and "", and the empty last piece is taken off. Wholly empty output also passes and gives an
    // empty list, so callers check the exit code first.
    static QStringList OutputLines(const QString& out)
    {
        QStringList lines = out.split(u'\n');
        EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with a line feed";
        return lines;
    }

    // Declared before the paths and the summary that refer to it; the directory and all that was
    // generated in it go when the test object is destroyed.
    QTemporaryDir temp;
    QString programDir;
    QString accountingDir;
    demo::DemoTreeSummary summary;
};

TEST_F(CliTest, ShowPrintsTheRowsTheGridHolds)
{
    struct Case {
        QStringList flags;
        RefreshRequest request;
    };
    // `--store` counts from 1 and the request from 0, so `--store 2` pairs with 1. The second
    // field follows `--show-hidden` and the last one `--show-zero`. The case without flags relies
    // on the demo configuration having the simple view and both boxes off.
    const Case cases[] = {
        {{}, {0, false, ViewMode::Simple, false}},
        {{"--store", "2", "--extended", "--show-zero"}, {1, false, ViewMode::Extended, true}},
        {{"--store", "3", "--simple", "--show-hidden"}, {2, true, ViewMode::Simple, false}},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(QStringList{"show", "--dir", programDir} << c.flags);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList printed = OutputLines(run.out);
        const QStringList grid = GridAfterRefresh(c.request);
        // Two empty or caption-only lists would compare equal and prove nothing, so the grid must
        // hold real rows as well.
        EXPECT_GT(grid.size(), 3);
        EXPECT_EQ(printed, grid) << c.flags.join(u' ').toStdString();
    }
}

// A name holding a tab, a line break or a backslash stays inside its cell and its row.
TEST_F(CliTest, ShowEscapesTabsLineBreaksAndBackslashesInCells)
{
    const QString balance = summary.currentBalanceFile;
    const dbase::DbfTable table = dbase::DbfTable::Open(QFile::encodeName(balance).toStdString());
    const int name = table.fieldIndex(u"NAME");
    const int store = table.fieldIndex(u"NP");
    ASSERT_GE(name, 0);
    // The first record of store 1, whose name the grid shows.
    std::size_t record = 0;
    // The bound is tested before the value is read, so a table without such a record ends the loop
    // at recordCount() and fails the assertion below instead of reading past the end.
    while (record < table.recordCount() && std::get<std::int64_t>(table.value(record, store)) != 1)
        ++record;
    ASSERT_LT(record, table.recordCount());
    QFile file(balance);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(12);
    // A DBF header keeps its own length in bytes 8-9 and the record length in bytes 10-11, low
    // byte first: 0x61 0x01 gives 0x61 + 0x01 * 256 = 353. The quint8 casts stop bytes from 0x80
    // up being sign-extended where char is signed.
    const int headerLength = quint8(header[8]) | quint8(header[9]) << 8;
    const int recordLength = quint8(header[10]) | quint8(header[11]) << 8;
    // The position is header, then whole records, then the field's offset: with a header of 353,
    // records of 100 bytes, physical record 2 and offset 11 it is 353 + 200 + 11 = 564. Nothing is
    // added for the deletion flag that opens a DBF record, so the offset has to count it.
    ASSERT_TRUE(file.seek(headerLength + qint64(table.physicalRecord(record)) * recordLength
                          + table.fields()[std::size_t(name)].offset));
    // Nine bytes overwrite the start of the name in place; the file keeps its length, and the rest
    // of the old name stays behind them. That is why the check further down uses startsWith.
    ASSERT_EQ(file.write("A\tB\nC\\D\rE"), 9);
    // Closing flushes the write, which the separate process must see when it opens the table.
    file.close();

    // Both filters are opened so that the altered record is listed even if it is hidden or has a
    // zero balance; the request for the grid below sets the same two flags.
    const CliRun run = RunCli({"show", "--dir", programDir, "--show-hidden", "--show-zero"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList printed = OutputLines(run.out);
    const QStringList grid = GridAfterRefresh({0, true, ViewMode::Simple, true});
    // An unescaped line feed would make one row into two lines. The equal sizes also keep
    // printed[i] in range in the loop.
    ASSERT_EQ(printed.size(), grid.size()) << "one line per grid row";
    int escaped = 0;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        if (!grid[i].contains(u"A\tB"_s)) {
            EXPECT_EQ(printed[i], grid[i]);
            continue;
        }
        ++escaped;
        const QStringList cells = printed[i].split(u'\t');
        // An unescaped tab would show up here as one cell too many.
        ASSERT_EQ(cells.size(), ColumnCountOf(ViewMode::Simple)) << printed[i].toStdString();
        const QString& name = cells[ColumnTableOf(ViewMode::Simple).nameColumn()];
        // The grid puts a "0" before the name in this cell. After it, the tab, line feed,
        // backslash and carriage return each have to appear as two characters, a backslash and t,
        // n, a second backslash or r.
        EXPECT_TRUE(name.startsWith(u"0A\\tB\\nC\\\\D\\rE"_s)) << name.toStdString();
    }
    // Without this count the test would pass even if the altered name never reached the grid.
    EXPECT_EQ(escaped, 1);
}

TEST_F(CliTest, ViewAndCheckBoxesDefaultToTheSavedSettings)
{
    TaskTable tasks;
    ViewSettings settings;
    EventLog log(temp.path() + QStringLiteral("/settings.log"));
    // Loaded first and saved whole, so the tasks survive and just the two settings below change.
    LoadConfiguration(programDir, tasks, settings, log);
    settings.view = ViewMode::Extended;
    settings.showZero = true;
    SaveConfiguration(programDir, tasks, settings);

    const CliRun saved = RunCli({"show", "--dir", programDir});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(OutputLines(saved.out), GridAfterRefresh({0, false, ViewMode::Extended, true}));
    // A line of n columns has n - 1 tabs, so the caption line alone tells which view was printed.
    EXPECT_EQ(OutputLines(saved.out).first().count(u'\t'), ColumnCountOf(ViewMode::Extended) - 1);

    // An option on the command line wins over the saved view.
    const CliRun simple = RunCli({"show", "--dir", programDir, "--simple"});
    ASSERT_EQ(simple.exitCode, 0) << simple.err.toStdString();
    EXPECT_EQ(OutputLines(simple.out).first().count(u'\t'), ColumnCountOf(ViewMode::Simple) - 1);
}

TEST_F(CliTest, StoresListsTheTasks)
{
    const CliRun run = RunCli({"stores", "--dir", programDir});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = OutputLines(run.out);
    ASSERT_EQ(lines.size(), 3);
    // cleanPath drops the final slash and one is put back, so the expected path ends in exactly
    // one.
    const QString path = QDir::cleanPath(accountingDir) + u'/';
    for (int i = 0; i < 3; ++i) {
        const QStringList cells = lines[i].split(u'\t');
        ASSERT_EQ(cells.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(cells[0], QString::number(i + 1));
        EXPECT_TRUE(cells[1].startsWith(QStringLiteral("Склад ")));
        EXPECT_EQ(cells[2], path);
        // The last cell is the store's number in the accounting data, as opposed to its position
        // in the list, which is the first cell.
        EXPECT_EQ(cells[3], QString::number(summary.stores[static_cast<std::size_t>(i)].number));
    }
}

TEST_F(CliTest, FailedRefreshExitsNonZeroWithTheMessage)
{
    TaskTable tasks;
    ViewSettings settings;
    EventLog log(temp.path() + QStringLiteral("/settings.log"));
    LoadConfiguration(programDir, tasks, settings, log);
    const QString missing = temp.path() + QStringLiteral("/gone/");
    // Task rows start at 1, so this is the store `show` takes when no `--store` is given.
    tasks.setCell(TaskTable::ColPath, 1, missing);
    SaveConfiguration(programDir, tasks, settings);

    const CliRun run = RunCli({"show", "--dir", programDir});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    // The directory that is not there, and nothing about the month before it.
    const QString message = QStringLiteral("ОШИБКА! Каталог базы данных ФинЭко \"") + missing
                            + QStringLiteral("\" не найден! Обновление данных не произведено!");
    // Exactly one: a message that is missing and one that is repeated both fail.
    EXPECT_EQ(run.err.count(message), 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("ВНИМАНИЕ!"))) << run.err.toStdString();
}

TEST_F(CliTest, UsageErrorsAndHelp)
{
    // Help that was asked for is a success and goes to standard output; the misuse in the second
    // loop gives code 2, an empty standard output and a message on standard error.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"show", "--help"}, QStringList{"stores", "--help"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Использование: tallomir-cli"))) << run.out.toStdString();
    }
    EXPECT_TRUE(RunCli({"show", "--help"}).out.contains(QStringLiteral("--show-hidden")));
    for (const QStringList& args : {QStringList{}, QStringList{"list"}, QStringList{"show", "--store", "0"},
                                    QStringList{"show", "--extended", "--simple"}, QStringList{"stores", "--store", "1"},
                                    QStringList{"show", "--dir"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("tallomir-cli: "))) << run.err.toStdString();
    }
    // The number is well formed but beyond the three configured tasks, and it still counts as a
    // usage error, with code 2 and not 1.
    const CliRun beyond = RunCli({"show", "--dir", programDir, "--store", "4"});
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_TRUE(beyond.err.contains(QStringLiteral("Склад 4 не настроен")));
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure)
{
    // On Linux this device opens normally and then refuses each write with "no space left", which
    // imitates a full disk without filling one.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    for (const QStringList& args : {QStringList{"show", "--dir", programDir}, QStringList{"stores", "--dir", programDir},
                                    QStringList{"show", "--help"}}) {
        const CliRun run = RunCli(args, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("ОШИБКА! Не удалось вывести"))) << run.err.toStdString();
    }
}

TEST_F(CliTest, MissingConfigurationFails)
{
    const QString empty = temp.path() + QStringLiteral("/empty");
    // The directory exists, so the failure is about the configuration file in it. The code is 1, a
    // failed run, as opposed to 2 for misuse.
    QDir().mkpath(empty);
    const CliRun run = RunCli({"show", "--dir", empty});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("tallomir.cfg"))) << run.err.toStdString();
}

// An unreadable or absent file gives empty bytes, the same as an empty one, so a comparison means
// something only once the content is known to be there.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CliTest, ExportAddsTheSheetOfTheDateOnceAndSaysWhatItDid)
{
    const CliRun first = RunCli({"export", "--dir", programDir, "--store", "2"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList lines = first.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << first.out.toStdString();
    // No file name is given, so the workbook is the one set in the task. `--store 2` is stores[1]
    // here.
    const QString book = programDir + QStringLiteral("ostatki_") + QString::number(summary.stores[1].number)
                         + QStringLiteral(".xlsx");
    EXPECT_EQ(lines[0], book);
    // The sheet is named after the day the balance file was last written, not the day of the
    // export.
    const QString date = QFileInfo(summary.currentBalanceFile).lastModified().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(lines[1], QStringLiteral("добавлен лист ") + date);
    const QByteArray bytes = Bytes(book);
    // An .xlsx file is a zip archive, which starts with "PK". This also rules out the empty result
    // of a failed read before the bytes are compared below.
    ASSERT_TRUE(bytes.startsWith("PK"));

    // The balance file is untouched since the first export, so its date already has a sheet and
    // the workbook must stay the same to the last byte.
    const CliRun again = RunCli({"export", "--dir", programDir, "--store", "2"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, book + QStringLiteral("\nлист ") + date + QStringLiteral(" уже есть в книге, файл не изменен\n"));
    EXPECT_EQ(Bytes(book), bytes);

    // A file named on the command line; an old .xls name becomes .xlsx beside it.
    const QString named = temp.path() + QStringLiteral("/остатки.xls");
    const CliRun toNamed = RunCli({"export", "--dir", programDir, named});
    ASSERT_EQ(toNamed.exitCode, 0) << toNamed.err.toStdString();
    EXPECT_TRUE(toNamed.out.startsWith(named + QStringLiteral("x\n"))) << toNamed.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(named));
}

TEST_F(CliTest, ExportErrorsNameTheFileAndLeaveItAsItWas)
{
    const QString legacy = temp.path() + QStringLiteral("/старая.xlsx");
    // Eight signature bytes and 504 zeros make 512 bytes that open like an old binary Office file
    // under an .xlsx name, so the refusal has to come from the content and not from the extension.
    const QByteArray old = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    {
        QFile file(legacy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const CliRun run = RunCli({"export", "--dir", programDir, legacy});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(legacy)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("старого формата"))) << run.err.toStdString();
    EXPECT_EQ(Bytes(legacy), old);
    // The refusal must not leave a renamed copy beside the file either.
    EXPECT_FALSE(QFileInfo::exists(legacy + QStringLiteral("-old.xlsx")));

    const CliRun help = RunCli({"export", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Использование: tallomir-cli export"))) << help.out.toStdString();
    for (const QStringList& args : {QStringList{"export", "a.xlsx", "b.xlsx"}, QStringList{"export", "--format", "odt"},
                                    QStringList{"export", "--store", "x"}}) {
        const CliRun usage = RunCli(args);
        EXPECT_EQ(usage.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(usage.err.startsWith(QStringLiteral("tallomir-cli: "))) << usage.err.toStdString();
    }
}

// A file-size limit (ulimit -f) is a full disk like any other: the workbook that would
// outgrow it is refused with the message, the process is not killed by SIGXFSZ, and the
// file and its folder are as they were.
TEST_F(CliTest, AFileSizeLimitIsToldAsNoRoomAndLeavesTheWorkbook)
{
    // Tables written a moment ago are not yet trusted as unchanged. Aged by a minute, they let the
    // limited run reuse what the export before it prepared.
    for (QDirIterator it(accountingDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        ASSERT_TRUE(SetAge(it.next(), 60));
    const QString folder = temp.path() + QStringLiteral("/книги");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString book = folder + QStringLiteral("/остатки.xlsx");
    // The book has yesterday's sheet; another export copies and converts today's balances,
    // so that the limited one keeps all that and writes only the book.
    ASSERT_TRUE(SetAge(summary.currentBalanceFile, 86400 + 60));
    ASSERT_EQ(RunCli({"export", "--dir", programDir, book}).exitCode, 0);
    ASSERT_TRUE(SetAge(summary.currentBalanceFile, 60));
    // The warm-up writes to another workbook. Had it used `book`, today's sheet would already be
    // there and the limited run would have nothing to write.
    ASSERT_EQ(RunCli({"export", "--dir", programDir, temp.path() + QStringLiteral("/прогрев.xlsx")}).exitCode, 0);
    const QByteArray before = Bytes(book);

    QProcess limited;
    // After `-c` and its script, bash takes the next argument as $0 and the others as $@, so no
    // path needs quoting inside the script. The limit of 4 blocks of 1024 bytes is 4096 bytes.
    // With `exec` the program replaces the shell, so the exit status seen below, a signal
    // included, is its own.
    limited.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), QStringLiteral("ulimit -f 4 && exec \"$0\" \"$@\""),
                   QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli"), QStringLiteral("export"), QStringLiteral("--dir"),
                   programDir, book});
    ASSERT_TRUE(limited.waitForFinished(120000));
    const QString err = QString::fromUtf8(limited.readAllStandardError());
    EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit) << "killed by a signal";
    EXPECT_EQ(limited.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(book)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("нет места на диске"))) << err.toStdString();
    EXPECT_EQ(Bytes(book), before);
    // Hidden files are listed too, so a half-written temporary file left in the folder would fail
    // this.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("остатки.xlsx")});
}

// The name after the last slash: "/tmp/x/a.xlsx" gives "a.xlsx". Without a slash lastIndexOf
// returns -1, and mid(0) gives the whole input.
QByteArray LastPart(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// A workbook and a program directory whose names are Windows-1251 bytes (as a Samba share
// may show them): the command line's bytes name those very files, end to end.
TEST_F(CliTest, NamesThatAreNotUtf8NameTheFilesTheyAre)
{
    const QByteArray base = QFile::encodeName(temp.path());
    // These bytes cannot be UTF-8: 0xEE opens a three-byte sequence, and the 0xF1 after it is no
    // continuation byte.
    const QByteArray book = base + "/\xee\xf1\xf2\xe0\xf2\xea\xe8.xlsx";           // "остатки" in 1251
    const QByteArray dir = base + "/\xef\xf0\xee\xe3\xf0\xe0\xec\xec\xe0";      // "программа"
    // Made by the system call, which takes the bytes as they are, with no conversion from QString
    // in between.
    ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
    for (const char* name : {"/tallomir.cfg", "/alx_ost.alx", "/alx_edizm.alx"}) {
        // The configuration comes from the fixture's program directory, whose path already ends in
        // a slash, hence name + 1. The two .alx files come from the build directory and keep their
        // leading slash.
        const QByteArray from = QFile::encodeName(name[1] == 't' ? programDir + QString::fromLatin1(name + 1)
                                                                 : QStringLiteral(TALLOMIR_BIN_DIR) + QString::fromLatin1(name));
        ASSERT_EQ(std::system(QByteArray("cp '" + from + "' '" + dir + "'").constData()), 0);
    }
    // Arguments given as raw bytes: QProcess would encode a QString as UTF-8.
    const auto cli = [&](const QByteArray& arguments) {
        QProcess process;
        // The arguments become part of the script text, and bash turns their escapes back into raw
        // bytes. The script itself is plain ASCII, so encoding it as UTF-8 changes nothing.
        process.start(QStringLiteral("/bin/bash"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + QString::fromLatin1(arguments),
                       QStringLiteral(TALLOMIR_BIN_DIR "/tallomir-cli")});
        EXPECT_TRUE(process.waitForFinished(120000));
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardError()));
    };
    // Writes every byte as a two-digit hexadecimal escape inside bash's $'...' quotes: 0xEE
    // becomes \xee and a slash \x2f. No character is left for the shell to interpret, and the
    // quint8 cast keeps bytes from 0x80 up from turning negative.
    const auto quoted = [](const QByteArray& bytes) -> QByteArray {
        QByteArray text = "$'";
        for (const char c : bytes)
            text += QByteArray("\\x") + QByteArray::number(quint8(c), 16).rightJustified(2, '0');
        return text + "'";
    };
    const auto [first, firstErr] = cli(QByteArray("export --dir " + quoted(dir) + " " + quoted(book)));
    ASSERT_EQ(first, 0) << firstErr.toStdString();
    // Moves the balance date back a day, so the second export adds a sheet instead of finding that
    // date already in the book.
    ASSERT_TRUE(SetAge(summary.currentBalanceFile, 86400));
    const auto [second, secondErr] = cli(QByteArray("export --dir " + quoted(dir) + " " + quoted(book)));
    ASSERT_EQ(second, 0) << secondErr.toStdString();
    // The one file of that name holds both sheets; no other file was made beside it.
    const QString sameBook = FileNameFromNative(book);
    EXPECT_EQ(Workbook::open(sameBook).sheetNames().size(), 2);
    // Qt lists such names decoded, and could not even remove them: the system's own listing.
    QList<QByteArray> workbooks;
    // If the directory cannot be opened the list stays empty and the comparison below fails. Each
    // name is copied into its own QByteArray, since a later readdir may reuse the entry.
    if (DIR* listing = ::opendir(base.constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (QByteArray(entry->d_name).endsWith(".xlsx"))
                workbooks << QByteArray(entry->d_name);
        ::closedir(listing);
    }
    EXPECT_EQ(workbooks, QList<QByteArray>{LastPart(book)});
    struct stat info {};
    EXPECT_EQ(::stat(QByteArray(dir + "/Temp1").constData(), &info), 0) << "the snapshot in the program directory named";
    // Removed by the shell while the fixture still exists, because its temporary directory could
    // not delete these names itself when the test ends.
    EXPECT_EQ(std::system(QByteArray("rm -rf '" + dir + "' '" + book + "'").constData()), 0);
}

} // namespace
