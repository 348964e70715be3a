/*
 * Keeps the grid's texts in rows_ and serves them both by grid coordinates and through Qt's model
 * interface. Changes of shape or of the whole content go out as a model reset, while setCell
 * announces just its one cell. Between calls rows_ holds at least the caption row and every row is
 * columns() wide; the accessors rely on this when they check an index against rows() and columns()
 * alone.
 */
#include "stocklist/StockGridModel.h"

#include <algorithm>

namespace tallomir {

namespace {

constexpr int EmptyGridRows = 2;   // the caption row and one empty data row

} // namespace

StockGridModel::StockGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    rows_.assign(EmptyGridRows, Row(static_cast<std::size_t>(columns())));
}

int StockGridModel::rows() const
{
    return static_cast<int>(rows_.size());
}

void StockGridModel::setRows(int rows)
{
    // The caption row always stays: headerData reads rows_.front(), and rowCount would give -1
    // without it.
    rows = std::max(rows, 1);
    if (rows == this->rows())
        return;
    beginResetModel();
    rows_.resize(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(columns())));
    endResetModel();
}

void StockGridModel::setView(ViewMode view)
{
    if (view == view_)
        return;
    beginResetModel();
    // Set before the resize, since columns() takes its count from view_.
    view_ = view;
    for (auto& row : rows_)
        row.resize(static_cast<std::size_t>(columns()));
    endResetModel();
}

QString StockGridModel::cell(int column, int row) const
{
    if (row < 0 || row >= rows() || column < 0 || column >= columns())
        return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void StockGridModel::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= rows() || column < 0 || column >= columns())
        return;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    // Captions have no model index, so their change is a header signal; a cell in grid row 3 is
    // announced as model row 2.
    if (row == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex changed = index(row - 1, column);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void StockGridModel::replaceAll(std::vector<Row> rows, ViewMode view)
{
    beginResetModel();
    rows_ = std::move(rows);
    view_ = view;
    // An empty list becomes a lone caption row, which the loop below widens with empty cells.
    if (rows_.empty())
        rows_.emplace_back();
    // Every row as wide as the grid, so cell() and data() never look past a row's end.
    for (auto& row : rows_)
        if (row.size() != columns())
            row.resize(columns());
    endResetModel();
}

void StockGridModel::clear()
{
    beginResetModel();
    rows_.assign(EmptyGridRows, Row(static_cast<std::size_t>(columns())));
    endResetModel();
}

int StockGridModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows() - 1;
}

int StockGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant StockGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = gridRow(index);
    const int column = index.column();
    // An invalid index has row -1, which gridRow turns into 0, the caption row, so the row test
    // alone would let it through.
    if (!index.isValid() || row >= rows() || column < 0 || column >= columns())
        return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

QVariant StockGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columns())
        return {};
    return rows_.front()[static_cast<std::size_t>(section)];
}

} // namespace tallomir
