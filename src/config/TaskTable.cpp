/*
 * Stores the grid as rows of text cells and tells attached views of its changes. cell and setCell
 * check the bounds themselves, so access outside the table reads as empty or does nothing. The
 * table never drops below MinimumRows, so row 1 exists and holdsTasks can test it even when there
 * are no tasks.
 */
#include "config/TaskTable.h"

#include <algorithm>

namespace tallomir {

namespace {
constexpr int MinimumRows = 2;
}

TaskTable::TaskTable(QObject* parent)
    : QAbstractTableModel(parent),
      cells_(MinimumRows, std::vector<QString>(ColumnCount))
{
}

QString TaskTable::cell(int column, int row) const
{
    if (row < 0 || row >= rows() || column < 0 || column >= ColumnCount)
        return QString();
    return cells_[row][column];
}

void TaskTable::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= rows() || column < 0 || column >= ColumnCount)
        return;
    QString& target = cells_[row][column];
    // Equal text ends here, so writing the same value again sends no dataChanged.
    if (target == text)
        return;
    target = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

int TaskTable::rows() const
{
    return int(cells_.size());
}

void TaskTable::setRows(int newRows)
{
    newRows = std::max(newRows, MinimumRows);
    const int oldRows = rows();
    if (newRows > oldRows) {
        // Qt needs the begin call before the cells change and the end call after; the row range is
        // inclusive, so growing from 2 rows to 5 announces 2 to 4.
        beginInsertRows(QModelIndex(), oldRows, newRows - 1);
        cells_.resize(newRows, std::vector<QString>(ColumnCount));
        endInsertRows();
    } else if (newRows < oldRows) {
        beginRemoveRows(QModelIndex(), newRows, oldRows - 1);
        cells_.resize(newRows);
        endRemoveRows();
    }
}

bool TaskTable::holdsTasks() const
{
    return !cell(ColName, 1).isEmpty();
}

int TaskTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int TaskTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return cell(index.column(), index.row());
}

} // namespace tallomir
