#pragma once
// The list of changes as a table for the changes window: one row per changed, new or
// left item, in the columns of ChangeColumn, sortable by any of them (the balances by
// their value), and its rows as tab-separated text for the clipboard.

#include "stocklist/ListChanges.h"

#include <QAbstractTableModel>
#include <vector>

namespace tallomir {

class ChangesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ChangesModel(QObject* parent = nullptr);

    void setChanges(ListChanges changes);
    const ListChanges& changes() const { return changes_; }
    // The change shown in model row `row`.
    const ItemChange& changeAt(int row) const;

    // What a cell shows: the cell of the command line, and "нет в списке" for the balance
    // a list does not have.
    QString shown(int row, ChangeColumn column) const;
    // The caption line, then `rows` (model rows, in any order) top to bottom, cells as
    // shown, separated by tabs; lines end with "\n".
    QString rowsAsText(std::vector<int> rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Column -1 puts the rows back in the order of the lists.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    ListChanges changes_;
    std::vector<int> order_;   // model row -> index in changes_.items
};

} // namespace tallomir
