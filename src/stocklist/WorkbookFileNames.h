#pragma once
// The names around an exported workbook: the .xlsx a task's file name stands for, its
// backup, the lock file another spreadsheet program keeps beside it, and the name of a
// workbook left open for the user.

#include <QString>

namespace tallomir {

// A name ending in ".xls" (any case) with ".xlsx" in its place: the workbook is written
// as .xlsx, and a legacy binary file of the old name is left alone. Other names as given.
QString XlsxFileName(const QString& fileName);

// The backup kept while an export changes `fileName`: the whole name + "-old.xlsx" (the
// name cut where that would not fit a folder entry).
QString BackupFileName(const QString& fileName);

// ".~lock.<name>#" beside `fileName`: LibreOffice has the workbook open.
QString OfficeLockFileName(const QString& fileName);

// "<store> <dd.mm.yyyy>.xlsx" in `dir`, or with " (2)", " (3)", ... before the extension
// when that name is taken; characters a file name cannot hold in the store's name become "_".
QString UnusedWorkbookName(const QString& dir, const QString& storeName, const QString& balanceDate);

} // namespace tallomir
