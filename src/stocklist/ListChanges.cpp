/*
 * Reduces grid rows to items, pairs the items of two lists by number and words the result for the
 * window and the command line. BalancesOf makes a list, the caller adds its time, source and
 * query, and CompareLists uses these to decide whether to compare and whether unpaired items
 * count. Balances stay text throughout and become whole thousandths only to be subtracted, so no
 * floating-point rounding enters a difference.
 */
#include "stocklist/ListChanges.h"

#include "stocklist/RowKind.h"

#include <QHash>
#include <limits>

namespace tallomir {

namespace {

QString CellOf(const StockGridModel::Row& row, int column)
{
    // A column of -1, as BalanceColumnOf gives when no balance is shown, reads as an empty cell,
    // and so does one past the end of the row.
    return column >= 0 && column < row.size() ? row[column] : QString();
}

// Thousandths as shown: "-12,000", with the sign of a change.
QString SignedThousandths(qint64 value)
{
    const QChar sign = value < 0 ? u'-' : u'+';
    // Negated as unsigned, because the lowest qint64 has no positive counterpart. -12000 gives
    // magnitude 12000 and "-12,000"; 5 is padded to "+0,005". Zero takes the plus sign.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return sign + QString::number(magnitude / 1000) + u','
           + QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

int BalanceColumnOf(ViewMode view, const StockKinds& kinds)
{
    const StockValue shown = kinds.balance == BalanceCurrent ? StockValue::Quantity
                             : kinds.balance == BalanceFree  ? StockValue::FreeBalance
                                                             : StockValue::None;
    if (shown == StockValue::None)
        return -1;
    const ColumnTable& table = ColumnTableOf(view);
    // What a column shows can depend on the kinds, so it is found by its value for them and not by
    // a fixed position.
    for (int column = 0; column < table.count(); ++column)
        if (table.at(column).showsFor(kinds).value == shown)
            return column;
    return -1;
}

BalanceList BalancesOf(const std::vector<StockGridModel::Row>& rows, ViewMode view, const StockKinds& kinds)
{
    const ColumnTable& table = ColumnTableOf(view);
    const int number = table.itemNumberColumn();
    const int name = table.nameColumn();
    const int unit = table.gridColumnOf(StockColumnId::Unit);
    const int balance = BalanceColumnOf(view, kinds);
    BalanceList list;
    list.view = view;
    list.items.reserve(rows.size());
    // Row 0 is the caption row. Headers and totals fall out by their row kind, while gridRow keeps
    // the index in `rows`, so the numbers may have gaps.
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const QString nameCell = CellOf(rows[row], name);
        if (RowKindOf(nameCell) != RowKind::Item)
            continue;
        list.items.push_back(ListedItem{CellOf(rows[row], number), nameCell, CellOf(rows[row], unit),
                                        CellOf(rows[row], balance), static_cast<int>(row)});
    }
    return list;
}

bool ThousandthsOf(const QString& balance, qint64& thousandths)
{
    // Exactly as FormatThreeDecimals writes a number: an optional "-", digits, "," and three digits.
    const qsizetype comma = balance.size() - 4;
    const qsizetype start = balance.startsWith(u'-') ? 1 : 0;
    // The comma must stand fourth from the end with at least one character before it after the
    // sign. "" puts it at -4 and ",000" at 0, so both are refused.
    if (comma <= start || balance[comma] != u',')
        return false;
    qint64 value = 0;
    for (qsizetype i = start; i < balance.size(); ++i) {
        if (i == comma)
            continue;
        const char16_t c = balance[i].unicode();
        // Tested before multiplying: at or below this bound, value * 10 + 9 still fits in qint64.
        // "-12,000" skips its comma, gathers 12000 and ends as -12000. A refused text leaves
        // `thousandths` untouched.
        if (c < u'0' || c > u'9' || value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return false;
        value = value * 10 + (c - u'0');
    }
    thousandths = start == 1 ? -value : value;
    return true;
}

QString BalanceDifference(const QString& before, const QString& after)
{
    qint64 from = 0, to = 0;
    if (!ThousandthsOf(before, from) || !ThousandthsOf(after, to))
        return {};
    // Both far below the limit (15 significant digits): the difference cannot overflow.
    return SignedThousandths(to - from);
}

ListChanges CompareLists(const BalanceList& previous, const BalanceList& current)
{
    ListChanges changes;
    // Returned with `compared` still false, which ChangesLineText tells apart from a comparison
    // that found nothing.
    if (previous.source != current.source || previous.view != current.view)
        return changes;
    changes.compared = true;
    changes.since = previous.taken;
    const bool sameQuery = previous.query == current.query;

    const std::size_t count = previous.items.size();
    // Balances are compared as text, so a change between "" and a number is noted too, with an
    // empty difference.
    const auto changed = [&changes](const ListedItem& item, const QString& before) {
        if (before != item.balance)
            changes.items.push_back(
                ItemChange{ChangeKind::Changed, item, before, item.balance, BalanceDifference(before, item.balance)});
    };
    // Two lists of one query mostly hold the same items in the same order: those are
    // paired as they stand, and only the rest is looked up by number.
    std::size_t same = 0;
    // Stops at the first differing number. With 1, 2, 3 before and 1, 2, 5, 3 now, two pairs are
    // made here; 5 and 3 go through the lookup below.
    while (same < count && same < current.items.size() && previous.items[same].number == current.items[same].number) {
        changed(current.items[same], previous.items[same].balance);
        ++same;
    }

    // The other previous items by number; `next` chains the later ones of a number listed twice.
    QHash<QString, int> first;
    first.reserve(static_cast<qsizetype>(count - same));
    std::vector<int> next(count, -1);
    // Walking backwards leaves the earliest position at the head of each chain. For a number at 4
    // and 7, 7 is inserted first, then next[4] becomes 7 and the head 4. The test comes before the
    // decrement, so `same` itself is still visited and the unsigned index does no harm at zero.
    for (std::size_t i = count; i-- > same;) {
        const auto slot = first.find(previous.items[i].number);
        if (slot == first.end()) {
            first.insert(previous.items[i].number, static_cast<int>(i));
        } else {
            next[i] = slot.value();
            slot.value() = static_cast<int>(i);
        }
    }
    std::vector<bool> matched(count, false);
    // The pairs of the common start never enter `first`, so they are marked here; otherwise they
    // would be listed as left.
    std::fill(matched.begin(), matched.begin() + static_cast<std::ptrdiff_t>(same), true);

    for (std::size_t i = same; i < current.items.size(); ++i) {
        const ListedItem& item = current.items[i];
        const auto found = first.find(item.number);
        // A negative head means that all previous entries of this number are already paired: a
        // third listing against two before counts as new.
        if (found == first.end() || found.value() < 0) {
            if (sameQuery)
                changes.items.push_back(ItemChange{ChangeKind::New, item, {}, item.balance, {}});
            continue;
        }
        const int at = found.value();
        // Moves the head to the next entry of the number, so one previous item is not paired
        // twice.
        found.value() = next[static_cast<std::size_t>(at)];
        matched[static_cast<std::size_t>(at)] = true;
        changed(item, previous.items[static_cast<std::size_t>(at)].balance);
    }
    // Runs after the loop above, when every current item has claimed its partner.
    if (sameQuery)
        for (std::size_t i = 0; i < count; ++i)
            if (!matched[i]) {
                ListedItem left = previous.items[i];
                // The row number belonged to the previous grid; this item has no row in the
                // current one.
                left.gridRow = 0;
                changes.items.push_back(ItemChange{ChangeKind::Left, left, left.balance, {}, {}});
            }
    return changes;
}

QString ChangeCaption(ChangeColumn column)
{
    // In the order of ChangeColumn, whose value is the index. The assertion checks the number of
    // captions, not their order.
    static const char16_t* const Captions[] = {u"Номенкл.N", u"Наименование", u"Ед.Изм.", u"Было", u"Стало", u"Разница"};
    static_assert(std::size(Captions) == ChangeColumnCount);
    const int at = static_cast<int>(column);
    return at >= 0 && at < ChangeColumnCount ? QString::fromUtf16(Captions[at]) : QString();
}

QString ChangeCell(const ItemChange& change, ChangeColumn column)
{
    switch (column) {
    case ChangeColumn::Number: return change.item.number;
    case ChangeColumn::Name: return change.item.name();
    case ChangeColumn::Unit: return change.item.unit;
    case ChangeColumn::Before: return change.before;
    case ChangeColumn::After: return change.after;
    case ChangeColumn::Difference: return change.difference;
    }
    return {};
}

QString SinceText(const QDateTime& since, const QDateTime& now)
{
    // Both times are made local before their dates are compared. A list of 23:50 seen at 00:10 is
    // therefore shown with its date, though only twenty minutes old.
    const QDateTime local = since.toLocalTime();
    const QString format = local.date() == now.toLocalTime().date() ? QStringLiteral("HH:mm")
                                                                    : QStringLiteral("dd.MM.yyyy HH:mm");
    return QStringLiteral("с ") + local.toString(format);
}

QString ChangesLineText(const ListChanges& changes, const QDateTime& now)
{
    // Tested first, because a list that was not compared has no items either and would read as one
    // without changes.
    if (!changes.compared)
        return QStringLiteral("Предыдущего списка нет");
    if (changes.items.empty())
        return QStringLiteral("Изменений нет");
    return QStringLiteral("Изменилось позиций: ") + QString::number(changes.count()) + u' '
           + SinceText(changes.since, now);
}

QString ChangeTip(const ItemChange& change)
{
    // A new item has "" in `before` and a left one "" in `after`, so words take the place of the
    // missing balance.
    const QString before = change.kind == ChangeKind::New ? QStringLiteral("не было в списке")
                                                          : QStringLiteral("было ") + change.before;
    const QString after = change.kind == ChangeKind::Left ? QStringLiteral("нет в списке")
                                                          : QStringLiteral("стало ") + change.after;
    return before + QStringLiteral(" — ") + after;
}

} // namespace tallomir
