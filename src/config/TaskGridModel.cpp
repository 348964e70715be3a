/*
 * Presents the task table without its caption row and holds no cells of its own: reads are shifted
 * by one row and answered from the table, and the table's change signals are passed on in view
 * rows. The table is held by reference and must outlive the model.
 */
#include "config/TaskGridModel.h"

#include "config/TaskTable.h"

#include <algorithm>

namespace tallomir {

TaskGridModel::TaskGridModel(TaskTable& tasks, QObject* parent) : QAbstractTableModel(parent), tasks_(tasks)
{
    // Rows come and go at the end only and the table is small: a reset keeps every view right.
    const auto reset = [this] {
        // Begin and end come together because the table has already finished its change when these
        // signals arrive.
        beginResetModel();
        endResetModel();
    };
    connect(&tasks_, &QAbstractItemModel::rowsInserted, this, reset);
    connect(&tasks_, &QAbstractItemModel::rowsRemoved, this, reset);
    connect(&tasks_, &QAbstractItemModel::modelReset, this, reset);
    connect(&tasks_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.row() == 0)
                    Q_EMIT headerDataChanged(Qt::Horizontal, topLeft.column(), bottomRight.column());
                // Row 0 has no view row: a change of task rows 0 to 2 gives view rows 0 to 1, and
                // one of row 0 alone gives last = -1 and no signal.
                const int first = std::max(viewRow(topLeft.row()), 0);
                const int last = viewRow(bottomRight.row());
                if (last >= first)
                    Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()));
            });
}

int TaskGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : tasks_.rows() - 1;
}

int TaskGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TaskTable::ColumnCount;
}

QVariant TaskGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return tasks_.cell(index.column(), taskRow(index.row()));
}

QVariant TaskGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return tasks_.cell(section, 0);
}

} // namespace tallomir
