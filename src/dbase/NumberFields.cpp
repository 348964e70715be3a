/*
 * Decides which dBASE fields hold numbers and refuses a table whose non-number field would fill a
 * number field. CheckNumberSource asks both HoldsNumbers overloads, one judging the target by its
 * type letter and the other the source by the value kind KindOf gives, and words its error with
 * FieldTypeText.
 */
#include "dbase/NumberFields.h"

#include "dbase/DbfFormat.h"

namespace tallomir::dbase {

bool HoldsNumbers(const DbfField& field)
{
    const ValueKind kind = KindOf(field);
    return kind == ValueKind::SmallInt || kind == ValueKind::Integer || kind == ValueKind::Double;
}

bool HoldsNumbers(const NewField& field)
{
    return field.type == 'N' || field.type == 'F';
}

QString FieldTypeText(char type)
{
    const QString letter(QChar::fromLatin1(type));
    switch (type) {
    case 'C': return letter + QStringLiteral(" (символьное)");
    case 'L': return letter + QStringLiteral(" (логическое)");
    case 'D': return letter + QStringLiteral(" (дата)");
    case 'T': return letter + QStringLiteral(" (дата и время)");
    case 'M': return letter + QStringLiteral(" (мемо)");
    case 'G': return letter + QStringLiteral(" (OLE)");
    case 'P': return letter + QStringLiteral(" (картинка)");
    default: return letter;
    }
}

void CheckNumberSource(const std::filesystem::path& file, const DbfField& source, const QString& targetTable,
                       const NewField& target)
{
    // Only number targets are guarded: a D source for a C target passes, an L source for an N
    // target throws.
    if (!HoldsNumbers(target) || HoldsNumbers(source))
        return;
    throw DbfError(QStringLiteral("ОШИБКА! В таблице %1 поле %2 имеет тип %3, а читается как число (в поле %4 "
                                  "таблицы %5): такое поле не может хранить числа, таблица не прочитана.")
                       .arg(TablePathText(file), source.name, FieldTypeText(source.type), target.name, targetTable));
}

} // namespace tallomir::dbase
