/*
 * Checks how tallomir.cfg is read into a task table and view settings and how both are written
 * back, using real files in a temporary directory. A load test puts raw bytes on disk, calls
 * load() and compares tasks, settings and log lines; a save test fills the same members, calls
 * save() and compares the file byte for byte. Since a load writes into whatever the members hold,
 * tests first give them known values to show what it left alone. Failures arrive as Error
 * exceptions, while a missing file is a plain result.
 */
#include "config/Configuration.h"

#include "common/CodePage.h"
#include "common/EventLog.h"
#include "common/Error.h"
#include "support/FileSizeLimit.h"
#include "config/TaskTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tallomir;

namespace {

// Time prefix of an expected log line. It must match the clock fixed in log_, blanks included,
// because the tests compare whole lines.
const QString Stamp = QStringLiteral("2004-03-01  09:05:07   ");

// What the settings window would hold: a caption row the file never touches.
void FillCaptions(TaskTable& table)
{
    table.setCell(TaskTable::ColName, 0, QStringLiteral("Наименование"));
    table.setCell(TaskTable::ColPath, 0, QStringLiteral("Путь к БД"));
}

// Overwrites eight cells of a row. QStringList::value gives an empty string past the end of the
// list, so a short list blanks the rest: {"B"} sets column 1 and empties columns 2 to 8.
void SetTask(TaskTable& table, int row, const QStringList& columns1to8)
{
    for (int column = 1; column <= 8; ++column)
        table.setCell(column, row, columns1to8.value(column - 1));
}

QStringList Task(const TaskTable& table, int row)
{
    QStringList columns;
    for (int column = 1; column <= 8; ++column)
        columns << table.cell(column, row);
    return columns;
}

// Turns a thrown Error into its text. An action that does not throw gives a marker that no
// expected message matches, so a missing error fails the comparison; exceptions of other types
// pass through.
QString ErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.text();
    }
    return QStringLiteral("<no error>");
}

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        FillCaptions(tasks_);
    }
    QString programDir() const { return dir_.path() + u'/'; }
    QString configPath() const { return programDir() + QStringLiteral("tallomir.cfg"); }
    void writeConfig(const QByteArray& bytes) const
    {
        // Opened without the Text flag, so "\r\n" and "\n" reach the disk as given. Leaving the
        // function closes the file, which flushes it before a load reads it.
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray configBytes() const
    {
        QFile file(configPath());
        // The marker keeps an absent file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    LoadResult load() { return LoadConfiguration(programDir(), tasks_, settings_, log_); }
    void save() const { SaveConfiguration(programDir(), tasks_, settings_); }
    // Settings that differ from every default, so that a load that touches them shows.
    void presetSettings()
    {
        // In order: view, showHidden, showZero and the zero-based store index.
        settings_ = {ViewMode::Extended, true, true, 5};
    }
    void presetTasks()
    {
        // The captions and two tasks; a later rows() of 3 means that the load did not resize the
        // table.
        tasks_.setRows(3);
        SetTask(tasks_, 1, {QStringLiteral("Старый"), QStringLiteral("/old/")});
        SetTask(tasks_, 2, {QStringLiteral("Второй")});
    }

    // Declared before log_, whose file path is taken from it; members are built in declaration
    // order.
    QTemporaryDir dir_;
    EventLog log_{dir_.filePath(QStringLiteral("tallomir.log")),
                  [] { return QDateTime(QDate(2004, 3, 1), QTime(9, 5, 7)); }};
    TaskTable tasks_;
    ViewSettings settings_;
};

} // namespace

TEST_F(ConfigurationTest, MissingFileIsLoggedAndChangesNothing)
{
    presetSettings();
    presetTasks();
    EXPECT_EQ(load(), LoadResult::Missing);
    EXPECT_EQ(log_.lines(), QStringList{Stamp + QStringLiteral("ВНИМАНИЕ! Файл конфигурации ") + programDir()
                                        + QStringLiteral("tallomir.cfg не найден!")});
    EXPECT_EQ(settings_.currentStoreIndex, 5);
    EXPECT_EQ(settings_.view, ViewMode::Extended);
    EXPECT_EQ(tasks_.rows(), 3);
    EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));
}

// A folder or a FIFO under the file's name is not a missing file (whose defaults a save
// would then write): it is an error that says what stands there.
TEST_F(ConfigurationTest, SomethingElseThanAFileInItsPlaceIsNamedAsSuch)
{
    // `make` puts the obstacle in place and returns whether that worked. Opening a FIFO for
    // reading normally waits for a writer, so a load that simply opened the path would hang here
    // rather than fail.
    const struct {
        const char* kind;
        std::function<bool()> make;
    } cases[] = {
        {"каталог", [&] { return QDir().mkdir(configPath()); }},
        {"канал (FIFO)", [&] { return ::mkfifo(QFile::encodeName(configPath()).constData(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(c.make());
        try {
            load();
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().contains(configPath())) << error.what();
            EXPECT_TRUE(error.text().contains(QStringLiteral("не является файлом, это ") + QString::fromUtf8(c.kind)))
                << error.what();
        }
        EXPECT_TRUE(log_.lines().isEmpty());
        // remove() deletes an empty directory as well as a FIFO. Without it the directory would
        // still occupy the name and mkfifo in the next case would fail.
        ASSERT_EQ(::remove(QFile::encodeName(configPath()).constData()), 0);
    }
}

// Three ways to have no settings: no section, a section without keys, and a file of zero bytes.
// All three count as Loaded, log one line and stop before the tasks, so "A" from [Store1] does not
// replace the old name.
TEST_F(ConfigurationTest, MissingOrEmptySettingsSectionKeepsDefaults)
{
    const QByteArray files[] = {
        "[Store1]\r\nName=A\r\n",
        "[Settings]\r\n[Store1]\r\nName=A\r\n",
        "",
    };
    for (const QByteArray& file : files) {
        writeConfig(file);
        presetSettings();
        presetTasks();
        log_.clear();
        EXPECT_EQ(load(), LoadResult::Loaded);
        EXPECT_EQ(log_.lines(),
                  QStringList{Stamp + QStringLiteral("Секция Settings отсутствует! Создаем ее и заполняем данными по умолчанию.")});
        EXPECT_EQ(settings_.currentStoreIndex, 5);
        EXPECT_TRUE(settings_.showZero);
        EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));
    }
}

TEST_F(ConfigurationTest, FlagsAreSetOnlyByOne)
{
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"2", false}, {" 1 ", true}, {"\" 1\"", false}, {"да", false}};
    // " 1 " is "1": the blanks around a value do not count, as Windows reads the file;
    // quotes keep them.
    for (const Case& c : cases) {
        const QByteArray value = QString::fromUtf8(c.value).toLocal8Bit();
        // A file without a count is an error, so NumberOfStores=0 is given; it leaves the tasks
        // alone.
        writeConfig("[Settings]\r\nNumberOfStores=0\r\nCurrentViewerMode=" + value + "\r\nShowHidden=" + value
                    + "\r\nShowZero=" + value + "\r\n");
        // Starts from the opposite of what is expected, so a load that leaves a flag alone fails
        // either way. For "1" it begins with Simple, false, false and must end with Extended,
        // true, true.
        settings_ = {c.on ? ViewMode::Simple : ViewMode::Extended, !c.on, !c.on, 0};
        load();
        EXPECT_EQ(settings_.view == ViewMode::Extended, c.on) << c.value;
        EXPECT_EQ(settings_.showHidden, c.on) << c.value;
        EXPECT_EQ(settings_.showZero, c.on) << c.value;
    }
}

// CurrentBase counts stores from 1 and the index from 0, so 3 gives 2 and -4 gives -5. Zero, an
// empty value and a missing key leave the index at 7, a number that none of the other cases
// produces.
TEST_F(ConfigurationTest, CurrentBaseSelectsTheStoreUnlessEmptyOrZero)
{
    struct Case {
        const char* line;
        int index;
    };
    const Case cases[] = {
        {"CurrentBase=3\r\n", 2},
        {"CurrentBase=1\r\n", 0},
        {"CurrentBase=0\r\n", 7},
        {"CurrentBase=\r\n", 7},
        {"", 7},
        {"CurrentBase=-4\r\n", -5},
        {"CurrentBase=99\r\n", 98}, // past the last task: the main window deals with it
    };
    for (const Case& c : cases) {
        writeConfig(QByteArray("[Settings]\r\nNumberOfStores=0\r\n") + c.line);
        settings_.currentStoreIndex = 7;
        EXPECT_EQ(load(), LoadResult::Loaded);
        EXPECT_EQ(settings_.currentStoreIndex, c.index) << c.line;
    }
}

// A bad number stops the load before the task rows, while settings already read stay in place:
// nothing is rolled back.
TEST_F(ConfigurationTest, NonNumericKeyNamesKeyAndFileAndKeepsWhatWasReadBefore)
{
    writeConfig("[Settings]\r\nNumberOfStores=1\r\nCurrentViewerMode=1\r\nCurrentBase=abc\r\nShowHidden=1\r\n"
                "[Store1]\r\nName=New\r\n");
    presetTasks();
    EXPECT_EQ(ErrorText([&] { load(); }),
              QStringLiteral("ОШИБКА! Значение ключа CurrentBase в файле ") + configPath()
                  + QStringLiteral(" не является целым числом: \"abc\""));
    // ShowHidden stands after the bad key in the file and still arrives, so settings are not read
    // in file order up to the first error.
    EXPECT_EQ(settings_.view, ViewMode::Extended);
    EXPECT_TRUE(settings_.showHidden);
    EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));

    // Trailing text, an empty value, a missing key and a number beyond 32 bits. All four give the
    // same message, with nothing between the quotes for the two that have no value.
    const QByteArray badCounts[] = {"NumberOfStores=2x\r\n", "NumberOfStores=\r\n", "",
                                    "NumberOfStores=99999999999\r\n"};
    for (const QByteArray& count : badCounts) {
        writeConfig("[Settings]\r\n" + count + "CurrentBase=2\r\n[Store1]\r\nName=New\r\n");
        settings_.currentStoreIndex = 0;
        // "NumberOfStores=" is 15 characters long and "\r\n" is 2, so "NumberOfStores=2x\r\n"
        // leaves "2x". For the missing key mid() gives an empty string, from which chopped(2)
        // would be undefined; hence the 0.
        const QString shown = QString::fromLatin1(count.mid(15).chopped(count.isEmpty() ? 0 : 2));
        EXPECT_EQ(ErrorText([&] { load(); }),
                  QStringLiteral("ОШИБКА! Значение ключа NumberOfStores в файле ") + configPath()
                      + QStringLiteral(" не является целым числом: \"") + shown + u'"');
        EXPECT_EQ(settings_.currentStoreIndex, 1);
        EXPECT_EQ(tasks_.rows(), 3);
        EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));
    }
}

// 2000000000 still fits a 32-bit int, so it passes as a number and is stopped by the limit, with a
// message of its own. The table keeps its 3 rows, so the limit has to be checked before any
// resizing.
TEST_F(ConfigurationTest, HugeCountIsAnErrorNotMillionsOfRows)
{
    writeConfig("[Settings]\r\nNumberOfStores=2000000000\r\n[Store1]\r\nName=New\r\n");
    presetTasks();
    EXPECT_EQ(ErrorText([&] { load(); }),
              QStringLiteral("ОШИБКА! Значение ключа NumberOfStores в файле ") + configPath()
                  + QStringLiteral(" слишком велико: \"2000000000\" (складов может быть не больше 10000)"));
    EXPECT_EQ(tasks_.rows(), 3);
    // The largest count allowed: 10000 tasks and the captions make 10001 rows.
    writeConfig("[Settings]\r\nNumberOfStores=10000\r\n[Store1]\r\nName=New\r\n");
    EXPECT_EQ(load(), LoadResult::Loaded);
    EXPECT_EQ(tasks_.rows(), 10001);
}

// A count of zero or less is a valid load with nothing to read: [Store1] is in the file, yet its
// name does not reach the table.
TEST_F(ConfigurationTest, ZeroOrNegativeCountLeavesTheTableUntouchedSilently)
{
    for (const char* count : {"0", "-1"}) {
        writeConfig(QByteArray("[Settings]\r\nNumberOfStores=") + count + "\r\n[Store1]\r\nName=New\r\n");
        presetTasks();
        log_.clear();
        EXPECT_EQ(load(), LoadResult::Loaded);
        EXPECT_TRUE(log_.lines().isEmpty());
        EXPECT_EQ(tasks_.rows(), 3);
        EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));
        EXPECT_EQ(tasks_.cell(TaskTable::ColName, 2), QStringLiteral("Второй"));
    }
}

// Without [Store1] the load sizes the table to 2 tasks and the captions, logs one line and reads
// no tasks: row 2 stays empty although [Store2] names it "Two".
TEST_F(ConfigurationTest, MissingStoreOneIsLoggedAndRowsKeepTheirCells)
{
    writeConfig("[Settings]\r\nNumberOfStores=2\r\n[Store2]\r\nName=Two\r\n");
    tasks_.setRows(4);
    SetTask(tasks_, 1, {QStringLiteral("Старый")});
    EXPECT_EQ(load(), LoadResult::Loaded);
    EXPECT_EQ(log_.lines(), QStringList{Stamp + QStringLiteral("Запланированные события отсутствуют!")});
    EXPECT_EQ(tasks_.rows(), 3);
    EXPECT_EQ(tasks_.cell(TaskTable::ColName, 1), QStringLiteral("Старый"));
    EXPECT_EQ(tasks_.cell(TaskTable::ColName, 2), QString());
}

// With [Store1] present, rows 1 to NumberOfStores are read. [Store2] is missing, so the old cells
// of row 2 are cleared; [Store3] lies past the count and is ignored.
TEST_F(ConfigurationTest, TasksAreReadRowByRowAndMissingOnesAreEmpty)
{
    // Hand-written: LF line ends, other letter case, a key order of its own, a section too many.
    writeConfig("[settings]\nnumberofstores=2\n"
                "[STORE1]\nhiddengroups=12;5-3;\nNAME=\xD1\xEA\xEB\xE0\xE4 1\nPath=/db/one/\nInterval=60\n"
                "Store=4\nPriceType=\xD1\xF0\xE5\xE4\xED\xFF\xFF\nOstType=1\n"
                "[Store3]\nName=ignored\n");
    presetTasks();
    tasks_.setRows(5);
    SetTask(tasks_, 2, {QStringLiteral("Второй"), QStringLiteral("/two/")});
    EXPECT_EQ(load(), LoadResult::Loaded);
    EXPECT_TRUE(log_.lines().isEmpty());
    EXPECT_EQ(tasks_.rows(), 3);
    EXPECT_EQ(Task(tasks_, 1), (QStringList{QStringLiteral("Склад 1"), QStringLiteral("/db/one/"), QString(),
                                           QStringLiteral("60"), QStringLiteral("4"), QStringLiteral("Средняя"),
                                           QStringLiteral("1"), QStringLiteral("12;5-3;")}));
    EXPECT_EQ(Task(tasks_, 2), QStringList(8, QString()));
    EXPECT_EQ(tasks_.cell(TaskTable::ColName, 0), QStringLiteral("Наименование"));
}

// The whole file is compared, which fixes key order, line ends and encoding. Empty cells are
// written as keys with an empty value, not left out.
TEST_F(ConfigurationTest, SaveWritesTheFileInItsOrderIn1251WithCrLf)
{
    tasks_.setRows(3);
    SetTask(tasks_, 1, {QStringLiteral("Склад №1"), QStringLiteral("/db/"), QString(), QStringLiteral("60"),
                        QStringLiteral("3"), QStringLiteral("Средняя"), QStringLiteral("Текущее"), QString()});
    SetTask(tasks_, 2, {QStringLiteral("B")});
    settings_ = {ViewMode::Extended, false, true, 1};
    save();
    // The literal is split after \xB9 because a hex escape takes in the hex digits that follow,
    // and the "1" would become part of it.
    EXPECT_EQ(configBytes(),
              QByteArray("[Settings]\r\nNumberOfStores=2\r\nCurrentViewerMode=1\r\nCurrentBase=2\r\n"
                         "ShowHidden=0\r\nShowZero=1\r\n"
                         "[Store1]\r\nName=\xD1\xEA\xEB\xE0\xE4 \xB9" "1\r\nPath=/db/\r\nExcelFileName=\r\nInterval=60\r\n"
                         "Store=3\r\nPriceType=\xD1\xF0\xE5\xE4\xED\xFF\xFF\r\nOstType=\xD2\xE5\xEA\xF3\xF9\xE5\xE5\r\n"
                         "HiddenGroups=\r\n"
                         "[Store2]\r\nName=B\r\nPath=\r\nExcelFileName=\r\nInterval=\r\nStore=\r\nPriceType=\r\n"
                         "OstType=\r\nHiddenGroups=\r\n"));
    // Hidden files are listed too, so a temporary file left beside the result would show.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tallomir.cfg")});
}

TEST_F(ConfigurationTest, TableWithoutTasksIsSavedAsZeroStores)
{
    writeConfig("; hand-written comment\r\n[Settings]\r\nNumberOfStores=3\r\nExtra=1\r\n"
                "[Store1]\r\nName=A\r\n[Store2]\r\nName=B\r\n[Store3]\r\nName=C\r\n");
    // Path, file and interval are filled but the name is empty, and that makes row 1 count as no
    // task.
    SetTask(tasks_, 1, {QString(), QStringLiteral("/db/"), QStringLiteral("x.xls"), QStringLiteral("60")});
    // No selection: -1 is written as CurrentBase=0, which a load takes as "leave the index alone".
    settings_.currentStoreIndex = -1;
    save();
    EXPECT_EQ(configBytes(), QByteArray("[Settings]\r\nNumberOfStores=0\r\nCurrentViewerMode=0\r\nCurrentBase=0\r\n"
                                        "ShowHidden=0\r\nShowZero=0\r\n"));
}

// The cells are hard on the format: blanks at the ends, brackets, "=", ";" and a final backslash.
// A load drops blanks around a bare value, so the save has to protect them.
TEST_F(ConfigurationTest, SavedFileLoadsBackCellForCell)
{
    const std::vector<QStringList> rows = {
        {QStringLiteral("Склад  Ёлки №1 "), QStringLiteral("/mnt/fin eco/БАЗА/"), QStringLiteral("/home/u/Остатки.xls"),
         QStringLiteral("60"), QStringLiteral("12"), QStringLiteral("Прейскурантская"), QStringLiteral("Свободное"),
         QStringLiteral("3;4-1;")},
        {QStringLiteral("Пустые ячейки"), QString(), QString(), QStringLiteral("0"), QStringLiteral("1"), QString(),
         QString(), QString()},
        {QStringLiteral(" [x] = ; y "), QStringLiteral("C:\\old\\"), QString(), QString(), QStringLiteral("2"),
         QStringLiteral("1"), QStringLiteral("Текущее"), QString()},
    };
    tasks_.setRows(int(rows.size()) + 1);
    for (int row = 1; row <= int(rows.size()); ++row)
        SetTask(tasks_, row, rows[row - 1]);
    const ViewSettings saved{ViewMode::Extended, true, false, 2};
    settings_ = saved;
    save();

    // Separate objects, so that a value the load misses cannot pass because it was there already.
    // The captions are filled by hand, since the comparison starts at row 0 and the file does not
    // hold them.
    TaskTable loaded;
    FillCaptions(loaded);
    ViewSettings loadedSettings;
    ASSERT_EQ(LoadConfiguration(programDir(), loaded, loadedSettings, log_), LoadResult::Loaded);
    EXPECT_TRUE(log_.lines().isEmpty());
    ASSERT_EQ(loaded.rows(), tasks_.rows());
    for (int row = 0; row < tasks_.rows(); ++row)
        EXPECT_EQ(Task(loaded, row), Task(tasks_, row)) << "row " << row;
    EXPECT_EQ(loadedSettings.view, saved.view);
    EXPECT_EQ(loadedSettings.showHidden, saved.showHidden);
    EXPECT_EQ(loadedSettings.showZero, saved.showZero);
    EXPECT_EQ(loadedSettings.currentStoreIndex, saved.currentStoreIndex);
}

// Written as it is, such a cell would add lines to the file, here a second [Store2] section ahead
// of the real one. A "\r\n" becomes one blank, not two, and the blank at the end of the path
// survives the load.
TEST_F(ConfigurationTest, LineBreakInACellIsSavedAsABlank)
{
    tasks_.setRows(3);
    SetTask(tasks_, 1, {QStringLiteral("Один\r\n[Store2]\r\nName=подмена"), QStringLiteral("/a/\n")});
    SetTask(tasks_, 2, {QStringLiteral("Два")});
    save();
    TaskTable loaded;
    ViewSettings loadedSettings;
    LoadConfiguration(programDir(), loaded, loadedSettings, log_);
    EXPECT_EQ(loaded.rows(), 3);
    EXPECT_EQ(loaded.cell(TaskTable::ColName, 1), QStringLiteral("Один [Store2] Name=подмена"));
    EXPECT_EQ(loaded.cell(TaskTable::ColPath, 1), QStringLiteral("/a/ "));
    EXPECT_EQ(loaded.cell(TaskTable::ColName, 2), QStringLiteral("Два"));
}

// The file is replaced as a whole or not at all, so a write that fails halfway leaves the old
// bytes and no temporary file.
TEST_F(ConfigurationTest, InterruptedSaveLeavesTheOldFileWhole)
{
    const QByteArray old = "[Settings]\r\nNumberOfStores=1\r\n[Store1]\r\nName=old\r\n";
    writeConfig(old);
    tasks_.setRows(301);
    for (int row = 1; row <= 300; ++row)
        SetTask(tasks_, row, {QStringLiteral("Склад %1").arg(row), QStringLiteral("/a/long/path/to/the/base/")});
    QString text;
    {
        // The limit has to end with this block, before the second save. 300 paths of 25 characters
        // alone come to 7500 bytes, so the first one must hit it.
        tallomir::testing::FileSizeLimit limit(4096); // the new file is far larger
        ASSERT_TRUE(limit.active());
        text = ErrorText([&] { save(); });
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("ОШИБКА! Не удалось сохранить файл конфигурации ") + configPath()))
        << text.toStdString();
    EXPECT_EQ(configBytes(), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tallomir.cfg")});

    save(); // and the same save succeeds once the disk has room
    EXPECT_GT(configBytes().size(), 4096);
}

TEST_F(ConfigurationTest, SaveIntoAMissingDirectoryNamesTheFile)
{
    const QString missingDir = programDir() + QStringLiteral("absent/");
    const QString text = ErrorText([&] { SaveConfiguration(missingDir, tasks_, settings_); });
    EXPECT_TRUE(text.contains(missingDir + QStringLiteral("tallomir.cfg"))) << text.toStdString();
}

// A character that cannot be encoded is an error, not a substitute in the file. The message names
// the file and the key, so that the user can find the cell.
TEST_F(ConfigurationTest, CharacterOutside1251StopsTheSaveAndKeepsTheOldFile)
{
    const QByteArray old = "[Settings]\r\nNumberOfStores=0\r\n";
    writeConfig(old);
    SetTask(tasks_, 1, {QStringLiteral("A"), QStringLiteral("/data/\u4E2D\u6587/")});
    const QString text = ErrorText([&] { save(); });
    EXPECT_TRUE(text.contains(configPath())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Path"))) << text.toStdString();
    EXPECT_EQ(configBytes(), old);
}

namespace {

// A file edited by hand on Linux: UTF-8 and blanks around "=". The same tasks and
// settings as the program's own file, and saved back as the program writes it.
TEST_F(ConfigurationTest, AHandEditedUtf8FileGivesTheSameTasksAndIsSavedIn1251)
{
    const QString text = QStringLiteral(
        "[Settings]\n"
        "NumberOfStores = 1\n"
        "CurrentViewerMode = 1\n"
        "CurrentBase = 1 \n"
        "ShowHidden = 1\n"
        "ShowZero = 0\n"
        "[Store1]\n"
        "Name = Склад №1\n"
        "Path = /data/ФинЭко/ \n"
        "ExcelFileName =\n"
        "Interval = 30\n"
        "Store = 1\n"
        "PriceType = Средняя\n"
        "OstType = Свободное\n"
        "HiddenGroups = 3;4-1;\n");
    // Without and with the byte order mark. In the first case nothing but the bytes themselves
    // tells UTF-8 from 1251.
    const QByteArray files[] = {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8()};
    for (const QByteArray& bytes : files) {
        writeConfig(bytes);
        // Table and settings are reset for the second pass; otherwise leftovers of the first could
        // satisfy the checks.
        tasks_.setRows(2);
        SetTask(tasks_, 1, {});
        settings_ = {};
        ASSERT_EQ(load(), LoadResult::Loaded);
        EXPECT_EQ(Task(tasks_, 1),
                  (QStringList{QStringLiteral("Склад №1"), QStringLiteral("/data/ФинЭко/"), QString(),
                               QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("Средняя"),
                               QStringLiteral("Свободное"), QStringLiteral("3;4-1;")}));
        EXPECT_EQ(settings_.view, ViewMode::Extended);
        EXPECT_TRUE(settings_.showHidden);
        EXPECT_FALSE(settings_.showZero);
        EXPECT_EQ(settings_.currentStoreIndex, 0);
        save();
        EXPECT_EQ(configBytes(), Encode(CodePage::Cp1251, QStringLiteral(
                                     "[Settings]\r\nNumberOfStores=1\r\nCurrentViewerMode=1\r\nCurrentBase=1\r\n"
                                     "ShowHidden=1\r\nShowZero=0\r\n"
                                     "[Store1]\r\nName=Склад №1\r\nPath=/data/ФинЭко/\r\nExcelFileName=\r\n"
                                     "Interval=30\r\nStore=1\r\nPriceType=Средняя\r\nOstType=Свободное\r\n"
                                     "HiddenGroups=3;4-1;\r\n")));
    }
}

} // namespace
