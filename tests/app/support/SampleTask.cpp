/*
 * Fills row 1 of a task table with fixed sample values, and writes configuration files either from
 * that table or from raw text.
 */
#include "app/support/SampleTask.h"

#include "config/Configuration.h"

#include <QFile>
#include <QStringEncoder>

namespace tallomir::testing {

void FillSampleTask(TaskTable& tasks, const QString& accountingDir, const QString& excelFileName,
                    const QString& interval)
{
    // Grows a shorter table to two rows and leaves a longer one its other tasks; row 0 is not
    // written.
    tasks.setRows(std::max(tasks.rows(), 2));
    tasks.setCell(TaskTable::ColName, 1, QStringLiteral("Основной склад"));
    tasks.setCell(TaskTable::ColPath, 1, accountingDir);
    tasks.setCell(TaskTable::ColExcelFileName, 1, excelFileName);
    tasks.setCell(TaskTable::ColInterval, 1, interval);
    tasks.setCell(TaskTable::ColStore, 1, QStringLiteral("1"));
    tasks.setCell(TaskTable::ColPriceKind, 1, QStringLiteral("Прейскурантская"));
    tasks.setCell(TaskTable::ColBalanceKind, 1, QStringLiteral("Текущее"));
}

void SaveSampleTask(const QString& programDir, const QString& accountingDir, const QString& excelFileName,
                    const QString& interval)
{
    TaskTable tasks;
    FillSampleTask(tasks, accountingDir, excelFileName, interval);
    SaveConfiguration(programDir, tasks, ViewSettings{});
}

void WriteConfigText(const QString& programDir, const QString& text)
{
    // The name is joined without a separator, so `programDir` has to end in a slash.
    QFile file(programDir + QString::fromLatin1(ConfigFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    QString crlf = text;
    // `text` must use bare line feeds: a CR LF already in it would become CR CR LF.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    file.write(QStringEncoder("windows-1251").encode(crlf));
}

} // namespace tallomir::testing
