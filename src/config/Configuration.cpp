/*
 * Turns the configuration file into the task table and view settings and back, with IniFile as the
 * form in between. Loading applies the Settings section, sizes the table from NumberOfStores and
 * fills one row per Store section. Saving gathers and checks the values in memory first and goes
 * to the disk last, through ReplacingFile. Failures leave as tallomir::Error, while a missing
 * file, Settings section or first task section is only logged. Both directions share TaskKeys, so
 * a key's position there must match its table column.
 */
#include "config/Configuration.h"

#include "common/EventLog.h"
#include "common/CodePage.h"
#include "common/Error.h"
#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "config/IniFile.h"
#include "config/TaskTable.h"

#include <cerrno>
#include <sys/stat.h>
#include <array>
#include <limits>

namespace tallomir {
namespace {

const QString SettingsSection = QStringLiteral("Settings");

// The keys of a Store<r> section, in file order, for columns 1..8.
const std::array<QString, 8> TaskKeys = {
    QStringLiteral("Name"),   QStringLiteral("Path"),      QStringLiteral("ExcelFileName"),
    QStringLiteral("Interval"), QStringLiteral("Store"),   QStringLiteral("PriceType"),
    QStringLiteral("OstType"), QStringLiteral("HiddenGroups"),
};

QString TaskSection(int row)
{
    return QStringLiteral("Store") + QString::number(row);
}

// The two parts are joined as they are, so programDir must already end with a separator.
QString ConfigFilePath(const QString& programDir)
{
    return programDir + QLatin1StringView(ConfigFileName);
}

// Blanks around the number are allowed, but empty text, "12a", "1.5" or a number too large for int
// all throw, since toInt then reports failure.
int WholeNumber(const IniFile& ini, const QString& key, const QString& filePath)
{
    const QString text = ini.value(SettingsSection, key);
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("ОШИБКА! Значение ключа %1 в файле %2 не является целым числом: \"%3\"")
                        .arg(key, filePath, text));
    return number;
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

LoadResult LoadConfiguration(const QString& programDir, TaskTable& tasks, ViewSettings& settings,
                             EventLog& log)
{
    const QString filePath = ConfigFilePath(programDir);
    struct stat info {};
    // Only ENOENT means there is no file; after any other stat failure the read below is still
    // tried, and throws with its reason if it fails too.
    if (::stat(NativeFileName(filePath).constData(), &info) != 0 && errno == ENOENT) {
        log.WriteLog(QStringLiteral("ВНИМАНИЕ! Файл конфигурации ") + filePath + QStringLiteral(" не найден!"));
        return LoadResult::Missing;
    }
    // A folder or a FIFO of that name is no missing file: a save would meet it too.
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(NativePath(filePath), &bytes, &why))
        throw Error(QStringLiteral("ОШИБКА! Не удается прочитать файл конфигурации %1 (%2).").arg(filePath, why));
    const IniFile ini = IniFile::fromBytes(bytes);

    if (!ini.hasSection(SettingsSection)) {
        log.WriteLog(QStringLiteral("Секция Settings отсутствует! Создаем ее и заполняем данными по умолчанию."));
        return LoadResult::Loaded;
    }

    // Each setting takes effect as soon as it is read: a bad key further down leaves
    // the ones before it applied.
    settings.view = ini.value(SettingsSection, u"CurrentViewerMode") == u"1" ? ViewMode::Extended : ViewMode::Simple;
    settings.showHidden = ini.value(SettingsSection, u"ShowHidden") == u"1";
    settings.showZero = ini.value(SettingsSection, u"ShowZero") == u"1";

    const QString currentBase = ini.value(SettingsSection, u"CurrentBase");
    // The key counts from 1 and the index from 0: "3" gives index 2. An empty value or "0" leaves
    // the caller's index untouched, and the lowest int is kept because subtracting 1 would
    // overflow.
    if (!currentBase.isEmpty() && currentBase != u"0") {
        const int base = WholeNumber(ini, QStringLiteral("CurrentBase"), filePath);
        settings.currentStoreIndex = base == std::numeric_limits<int>::min() ? base : base - 1;
    }

    const int taskCount = WholeNumber(ini, QStringLiteral("NumberOfStores"), filePath);
    if (taskCount <= 0)
        return LoadResult::Loaded;
    // A hand-edited count must not make the program try to hold millions of empty tasks.
    if (taskCount > MaxTaskCount)
        throw Error(QStringLiteral("ОШИБКА! Значение ключа NumberOfStores в файле %1 слишком велико: \"%2\" "
                                   "(складов может быть не больше %3)")
                        .arg(filePath, ini.value(SettingsSection, u"NumberOfStores"))
                        .arg(MaxTaskCount));

    // One row more than the tasks, for the captions: a count of 3 gives rows 0 to 3. The table
    // already has this size if the next check returns early.
    tasks.setRows(taskCount + 1);
    if (!ini.hasSection(TaskSection(1))) {
        log.WriteLog(QStringLiteral("Запланированные события отсутствуют!"));
        return LoadResult::Loaded;
    }
    // A missing key or section reads as empty text and clears its cell, so nothing of an earlier
    // load stays in these rows.
    for (int row = 1; row <= taskCount; ++row) {
        const QString section = TaskSection(row);
        for (int column = TaskTable::ColName; column <= TaskTable::ColHiddenGroups; ++column)
            tasks.setCell(column, row, ini.value(section, TaskKeys[column - 1]));
    }
    return LoadResult::Loaded;
}

void SaveConfiguration(const QString& programDir, const TaskTable& tasks, const ViewSettings& settings)
{
    const QString filePath = ConfigFilePath(programDir);
    IniFile ini;
    const auto put = [&](const QString& section, const QString& key, const QString& value) {
        // Written as '?', such a character would silently change a path or a name.
        bool lossless = true;
        IniFile::encoded(value, &lossless);
        if (!lossless)
            throw Error(QStringLiteral("ОШИБКА! Файл конфигурации %1 не сохранен: значение ключа %2 секции %3 "
                                       "содержит символы, которых нет в кодировке Windows-1251: \"%4\"")
                            .arg(filePath, key, section, value));
        ini.setValue(section, key, value);
    };

    const int taskCount = tasks.holdsTasks() ? tasks.taskCount() : 0;
    put(SettingsSection, QStringLiteral("NumberOfStores"), QString::number(taskCount));
    put(SettingsSection, QStringLiteral("CurrentViewerMode"), Flag(settings.view == ViewMode::Extended));
    // Back to counting from 1: index 2 is written as 3, a negative one as 0. The sum is done in 64
    // bits, since the largest int plus 1 would overflow.
    put(SettingsSection, QStringLiteral("CurrentBase"),
        QString::number(settings.currentStoreIndex < 0 ? 0 : qint64(settings.currentStoreIndex) + 1));
    put(SettingsSection, QStringLiteral("ShowHidden"), Flag(settings.showHidden));
    put(SettingsSection, QStringLiteral("ShowZero"), Flag(settings.showZero));
    for (int row = 1; row <= taskCount; ++row)
        for (int column = TaskTable::ColName; column <= TaskTable::ColHiddenGroups; ++column)
            put(TaskSection(row), TaskKeys[column - 1], tasks.cell(column, row));

    const QByteArray bytes = ini.toBytes();
    // The disk is reached only here, after each value has passed put, so a character that cannot
    // be encoded stops the save before any writing.
    ReplacingFile file(filePath);
    if (file.open() && file.write(bytes.constData(), bytes.size()) && file.commit())
        return;
    // The new file may already be in place with only its confirmation on disk failed; the message
    // below, that the old file is unchanged, would then be untrue.
    if (file.replaced())
        throw Error(QStringLiteral("ОШИБКА! Файл конфигурации %1 записан, но сохранность записи на диске "
                                   "не подтверждена (%2).")
                        .arg(filePath, file.errorString()));
    throw Error(QStringLiteral("ОШИБКА! Не удалось сохранить файл конфигурации %1 (%2). "
                               "Прежний файл остался без изменений.")
                    .arg(filePath, file.errorString()));
}

} // namespace tallomir
