#pragma once
// The rules a spreadsheet program holds sheet names to; a name that breaks one would
// make it refuse or repair the file.

#include <QString>
#include <QStringList>

namespace tallomir {

// Throws Error with the reason unless `name` may be a new sheet beside `existing`:
// 1 to 31 characters, none of : \ / ? * [ ], no apostrophe at either end, not the
// reserved "History", and unlike every existing name without regard to case.
void CheckNewSheetName(const QString& name, const QStringList& existing);

} // namespace tallomir
