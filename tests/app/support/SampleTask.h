#pragma once
// The task the tests of the refresh, the export and the main window work on: "Основной
// склад" over a tiny accounting tree, store 1, list price, current quantity.

#include "config/TaskTable.h"

#include <QString>

namespace tallomir::testing {

// Row 1 of `tasks` is the sample task over `accountingDir`, every `interval` minutes, with
// the workbook `excelFileName`.
void FillSampleTask(TaskTable& tasks, const QString& accountingDir,
                    const QString& excelFileName = QStringLiteral("ost.xls"),
                    const QString& interval = QStringLiteral("5"));

// tallomir.cfg of `programDir` holding the sample task.
void SaveSampleTask(const QString& programDir, const QString& accountingDir,
                    const QString& excelFileName = QStringLiteral("ost.xls"),
                    const QString& interval = QStringLiteral("5"));

// tallomir.cfg of `programDir` as a hand-edited file: `text` in Windows-1251 with CR LF.
void WriteConfigText(const QString& programDir, const QString& text);

} // namespace tallomir::testing
