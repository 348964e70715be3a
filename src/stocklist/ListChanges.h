#pragma once
// What moved between two stock lists of one store and view: the items whose shown
// balance differs, the items new in the list and those that left it. The lists are the
// item rows of the grid as a pass built them, reduced to what a change is told by
// (number, name, unit and the balance as shown); the previous one comes from its record
// (PreviousList.h). Items are matched by their nomenclature number; a number listed twice
// is matched in list order.

#include "common/ViewMode.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tallomir {

struct ListedItem {
    QString number;    // the nomenclature number
    QString nameCell;  // the name column as the grid holds it: the row kind letter, then the name
    QString unit;
    QString balance;   // as shown ("410,000"); "" when the view shows no balance
    int gridRow = 0;   // where the item stands in the grid; 0 for a list read from its record

    bool operator==(const ListedItem& other) const
    {
        return number == other.number && nameCell == other.nameCell && unit == other.unit && balance == other.balance;
    }
    QString name() const { return nameCell.mid(1); }
};

struct BalanceList {
    QDateTime taken;   // when the list was made
    ViewMode view = ViewMode::Simple;
    // What the balances are of (the accounting directory, the store, the balance kind):
    // a list of anything else is no previous list of this one.
    QString source;
    // The stock query the list came from; the check boxes and the hidden groups are in
    // it. Under another query items come and go because of it, not because their stock
    // moved: only the items of both lists are compared then.
    QString query;
    std::vector<ListedItem> items;   // in list order
};

// The grid column of the balance `view` shows for `kinds` (the balance kind's quantity);
// -1 when it shows none.
int BalanceColumnOf(ViewMode view, const StockKinds& kinds);

// The item rows of `rows` (a grid laid out for `view`, caption row first). The caller
// fills in the list's time, source and query.
BalanceList BalancesOf(const std::vector<StockGridModel::Row>& rows, ViewMode view, const StockKinds& kinds);

enum class ChangeKind {
    Changed,   // in both lists, another balance
    New,       // only in the current list
    Left       // only in the previous one
};

struct ItemChange {
    ChangeKind kind = ChangeKind::Changed;
    ListedItem item;      // as the current list shows it; as the previous one did for Left
    QString before;       // "" for New
    QString after;        // "" for Left
    // after - before with its sign ("-12,000", "+5,500"); "" unless Changed.
    QString difference;
};

struct ListChanges {
    bool compared = false;   // there was a previous list to compare with
    QDateTime since;         // its time
    // The changed and new items in the current list's order, then the items that left
    // in the previous list's order.
    std::vector<ItemChange> items;

    int count() const { return static_cast<int>(items.size()); }
};

// The changes from `previous` to `current`. Nothing is compared (compared = false) when
// the lists are of other sources or views.
ListChanges CompareLists(const BalanceList& previous, const BalanceList& current);

// "-12,000", "+5,500": `after` - `before`, two balances as shown, exactly (in thousandths);
// "" when either is no number.
QString BalanceDifference(const QString& before, const QString& after);

// A balance as shown, in thousandths; false when the text is no such number.
bool ThousandthsOf(const QString& balance, qint64& thousandths);

// The columns of a list of changes, named once: the window's and the command line's.
enum class ChangeColumn { Number, Name, Unit, Before, After, Difference };
inline constexpr int ChangeColumnCount = 6;

QString ChangeCaption(ChangeColumn column);
// The cell of `change` in `column`, as the command line prints it ("" for a balance a list
// does not have).
QString ChangeCell(const ItemChange& change, ChangeColumn column);

// The line under the grid: "Изменилось позиций: 3 с 17:45" (the previous list's time, with
// its date when it is not of the day of `now`), "Изменений нет", or "Предыдущего списка нет"
// when there was none to compare with.
QString ChangesLineText(const ListChanges& changes, const QDateTime& now);
// "с 17:45", "с 02.01.2027 17:45": since the previous list, as the line and the window say it.
QString SinceText(const QDateTime& since, const QDateTime& now);

// "было 410,000 — стало 398,000", "не было в списке — стало 5,000", "было 7,000 — нет в списке".
QString ChangeTip(const ItemChange& change);

} // namespace tallomir
