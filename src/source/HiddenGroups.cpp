/*
 * Splits a hidden-groups list into items and turns them into an SQL condition. The numbers are
 * joined into the statement as text, so each one passes IsWholeNumber on its way in.
 */
#include "source/HiddenGroups.h"

namespace tallomir {

std::vector<HiddenGroupItem> ParseHiddenGroups(const QString& list)
{
    std::vector<HiddenGroupItem> items;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) != u';')
            continue;
        const QString item = list.mid(begin, i - begin);
        begin = i + 1;
        HiddenGroupItem parsed;
        // Only the first dash splits: "12-4-1" gives subgroup "4-1", which IsWholeNumber later
        // refuses.
        const qsizetype dash = item.indexOf(u'-');
        if (dash < 0) {
            parsed.group = item;
        } else {
            parsed.group = item.left(dash);
            parsed.subgroup = item.mid(dash + 1);
            parsed.wholeGroup = false;
        }
        items.push_back(std::move(parsed));
    }
    return items;
}

bool IsWholeNumber(const QString& text)
{
    // An empty text and a lone "-" both leave no digits and are refused.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A plain range test, since QChar::isDigit also accepts digits of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

BadHiddenGroupNumber::BadHiddenGroupNumber(const QString& list, const QString& value)
    : Error(QStringLiteral("ОШИБКА! Список скрытых групп \"") + list
            + QStringLiteral("\" содержит недопустимый номер \"") + value
            + QStringLiteral("\": номер группы или подгруппы должен быть целым числом!"))
    , value_(value)
{
}

QString HiddenGroupsCondition(const QString& list, const HiddenGroupsColumns& columns)
{
    const auto checked = [&list](const QString& number) -> const QString& {
        if (!IsWholeNumber(number))
            throw BadHiddenGroupNumber(list, number);
        return number;
    };

    QString condition;
    for (const HiddenGroupItem& item : ParseHiddenGroups(list)) {
        // Skipped before any check, so a bad number in such an item raises nothing.
        if (!item.wholeGroup && !columns.subgroupTerms)
            continue;
        if (condition.size() > 1)
            condition += QStringLiteral(" AND ");
        // Items are joined by AND, the two halves of one by OR: "12-4" drops row 12/4 but keeps
        // 12/5, where the second half holds.
        condition += u'(' + columns.ng + QStringLiteral("<>") + checked(item.group);
        if (!item.wholeGroup)
            condition += QStringLiteral(" OR ") + columns.npg + QStringLiteral("<>") + checked(item.subgroup);
        condition += u')';
    }
    return condition;
}

} // namespace tallomir
