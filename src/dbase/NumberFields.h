#pragma once
// A number field filled from a field that holds no number: a logical "T" would be read as
// 1, a memo's block number or a date as a quantity, a text as whatever digits it starts
// with. Such a table is refused rather than read into wrong numbers.

#include "dbase/DbfTable.h"

#include <QString>
#include <filesystem>

namespace tallomir::dbase {

// The field types read as numbers: N, F, Y, I and Visual FoxPro's 8-byte B.
bool HoldsNumbers(const DbfField& field);
bool HoldsNumbers(const NewField& field);

// "L (логическое)", "M (мемо)", ...: a field type as messages name it.
QString FieldTypeText(char type);

// Throws DbfError naming the table `file`, its field `source` and that field's type when
// `source` is to fill the number field `target` of the table `targetTable` and holds no
// number.
void CheckNumberSource(const std::filesystem::path& file, const DbfField& source, const QString& targetTable,
                       const NewField& target);

} // namespace tallomir::dbase
