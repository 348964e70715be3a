/*
 * Checks a proposed sheet name against one rule after another and throws at the first one broken,
 * so the message gives a single reason even if several apply.
 */
#include "workbook/SheetName.h"

#include "common/Error.h"

namespace tallomir {

void CheckNewSheetName(const QString& name, const QStringList& existing)
{
    auto refuse = [&](const QString& reason) {
        throw Error(QStringLiteral("Недопустимое имя листа «%1»: %2.").arg(name, reason));
    };
    if (name.isEmpty())
        refuse(QStringLiteral("имя пусто"));
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, takes
    // two of the 31.
    if (name.size() > 31)
        refuse(QStringLiteral("длиннее 31 знака"));
    for (const QChar c : name)
        if (QStringView(u":\\/?*[]").contains(c) || c.unicode() < 0x20)
            refuse(QStringLiteral("знак «%1» в имени листа не допускается").arg(c.unicode() < 0x20 ? QChar(u'?') : c));
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        refuse(QStringLiteral("апостроф в начале или в конце"));
    if (name.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
        refuse(QStringLiteral("имя зарезервировано"));
    for (const QString& other : existing)
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("лист с таким именем уже есть"));
}

} // namespace tallomir
