/*
 * Keeps the changes in the order they were given and shows them through order_, a permutation from
 * model row to index in changes_.items, so a sort rewrites numbers and moves no change. setChanges
 * puts the permutation back to list order. Cells, tooltips and clipboard lines find their change
 * through changeAt. Display and clipboard take their text from shown(), while the sort compares
 * the plain ChangeCell text.
 */
#include "stocklist/ChangesModel.h"

#include <algorithm>
#include <numeric>

namespace tallomir {

namespace {

bool IsBalance(ChangeColumn column)
{
    return column == ChangeColumn::Before || column == ChangeColumn::After || column == ChangeColumn::Difference;
}

// A balance or difference for sorting: a list's missing balance before every number.
std::pair<bool, qint64> SortValue(const QString& text)
{
    QString digits = text;
    // ThousandthsOf accepts a leading "-" but no "+", which a difference carries: "+5,500" is cut
    // to "5,500" and gives {true, 5500}.
    if (digits.startsWith(u'+'))
        digits.remove(0, 1);
    qint64 value = 0;
    if (!ThousandthsOf(digits, value))
        return {false, 0};
    return {true, value};
}

QString Flat(QString text)
{
    // A tab or line break left in a name would split the row into extra fields or lines. Each
    // character is replaced singly, so "\r\n" becomes two blanks.
    return text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

} // namespace

ChangesModel::ChangesModel(QObject* parent) : QAbstractTableModel(parent) {}

void ChangesModel::setChanges(ListChanges changes)
{
    // Views read the row count again when the reset ends, so order_ must match the new items by
    // then. An earlier sort is not applied again.
    beginResetModel();
    changes_ = std::move(changes);
    order_.resize(changes_.items.size());
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

const ItemChange& ChangesModel::changeAt(int row) const
{
    // There is no range check: `row` must lie between 0 and rowCount() - 1. data and rowsAsText
    // check it before they come here.
    return changes_.items[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
}

QString ChangesModel::shown(int row, ChangeColumn column) const
{
    const ItemChange& change = changeAt(row);
    if ((column == ChangeColumn::Before && change.kind == ChangeKind::New)
        || (column == ChangeColumn::After && change.kind == ChangeKind::Left))
        return QStringLiteral("нет в списке");
    return ChangeCell(change, column);
}

QString ChangesModel::rowsAsText(std::vector<int> rows) const
{
    // std::unique drops equal neighbours only, so the sort must come first: {4, 1, 4} becomes {1,
    // 4}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    for (int column = 0; column < ChangeColumnCount; ++column)
        text += (column ? QStringLiteral("\t") : QString()) + ChangeCaption(ChangeColumn(column));
    text += u'\n';
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        for (int column = 0; column < ChangeColumnCount; ++column)
            text += (column ? QStringLiteral("\t") : QString()) + Flat(shown(row, ChangeColumn(column)));
        text += u'\n';
    }
    return text;
}

int ChangesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ChangesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ChangeColumnCount;
}

QVariant ChangesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ChangeColumnCount)
        return {};
    const auto column = ChangeColumn(index.column());
    const ItemChange& change = changeAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown(index.row(), column);
    case Qt::ToolTipRole:
        return ChangeTip(change);
    case Qt::TextAlignmentRole:
        return int((IsBalance(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ChangeColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return ChangeCaption(ChangeColumn(section));
}

void ChangesModel::sort(int column, Qt::SortOrder order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Asked for after the signal, because views may turn their selection into persistent indexes
    // when they receive it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> itemsBefore;
    for (const QModelIndex& index : before)
        itemsBefore.push_back(order_[static_cast<std::size_t>(index.row())]);

    // Starting from list order makes rows with equal cells fall in that order, whatever the table
    // was sorted by before. Column -1 stops here.
    std::iota(order_.begin(), order_.end(), 0);
    if (column >= 0 && column < ChangeColumnCount) {
        const auto key = ChangeColumn(column);
        const auto cell = [&](int item) { return ChangeCell(changes_.items[static_cast<std::size_t>(item)], key); };
        const auto less = [&](int a, int b) {
            if (IsBalance(key))
                return SortValue(cell(a)) < SortValue(cell(b));
            return QString::compare(cell(a), cell(b), Qt::CaseInsensitive) < 0;
        };
        // Descending swaps the arguments instead of negating `less`: a negation would call equal
        // cells less than each other, which std::stable_sort does not allow.
        if (order == Qt::AscendingOrder)
            std::stable_sort(order_.begin(), order_.end(), less);
        else
            std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    }

    // The inverse of order_, from item to its new row: order_ {2, 0, 1} gives rowOf {1, 2, 0}.
    std::vector<int> rowOf(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row)
        rowOf[static_cast<std::size_t>(order_[row])] = static_cast<int>(row);
    QModelIndexList after;
    for (std::size_t i = 0; i < itemsBefore.size(); ++i)
        after.append(index(rowOf[static_cast<std::size_t>(itemsBefore[i])], before[static_cast<qsizetype>(i)].column()));
    // The two lists correspond position by position, so a selection or current cell follows its
    // item to the new row and keeps its column.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace tallomir
