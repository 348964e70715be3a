#pragma once
// The text cells of the stock grid (DataGrid), kept the way the rest of the program
// addresses them: cell(column, row) with row 0 the captions; what each column holds is
// the column table's (StockColumns.h). As a Qt model, grid row 0 is the horizontal header and
// grid row r > 0 is model row r - 1, so a view never has to special-case the captions.

#include "common/ViewMode.h"
#include "stocklist/StockColumns.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <vector>

namespace tallomir {

class StockGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = QList<QString>;   // shared, so the pass's memory and the grid hold one copy

    explicit StockGridModel(QObject* parent = nullptr);

    int rows() const;                       // grid rows, caption row included
    int columns() const { return ColumnCountOf(view_); }
    ViewMode view() const { return view_; }
    void setRows(int rows);                 // new rows are empty
    void setView(ViewMode view);            // keeps the cells of the remaining columns
    QString cell(int column, int row) const;        // "" outside the grid
    void setCell(int column, int row, const QString& text);

    // Every row, caption row first, as a pass built them.
    const std::vector<Row>& allRows() const { return rows_; }
    // Swaps in a whole grid at once (caption row first), e.g. rows a pass built.
    void replaceAll(std::vector<Row> rows, ViewMode view);
    void clear();                           // two empty rows, as an empty grid

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Grid row of a model index, and back.
    static int gridRow(const QModelIndex& index) { return index.row() + 1; }

private:
    std::vector<Row> rows_;   // [grid row][column]
    ViewMode view_ = ViewMode::Simple;
};

} // namespace tallomir
