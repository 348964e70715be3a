#pragma once
// The task table (shown by the settings window as TaskGrid): 9 text columns, row 0
// the captions, rows 1..n the tasks; column 0 stays empty. Never fewer than two rows.

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace tallomir {

class TaskTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColFixed = 0,
        ColName = 1,
        ColPath = 2,
        ColExcelFileName = 3,
        ColInterval = 4,
        ColStore = 5,
        ColPriceKind = 6,        // the word of the price kind; key PriceType in tallomir.cfg
        ColBalanceKind = 7,      // the word of the balance kind; key OstType
        ColHiddenGroups = 8,
        ColumnCount = 9
    };

    explicit TaskTable(QObject* parent = nullptr);

    // Grid-like access, as the rest of the program reads a task: cell(column, row).
    QString cell(int column, int row) const;   // "" outside the table
    void setCell(int column, int row, const QString& text);
    int rows() const;                           // caption row included, >= 2
    void setRows(int rows);                     // clamped to >= 2; new rows empty
    int taskCount() const { return rows() - 1; }

    // The one test: the table holds tasks exactly when row 1's Name is not empty.
    bool holdsTasks() const;

    // QAbstractTableModel: every row and column of the grid, row 0 included.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::vector<QString>> cells_; // [row][column]
};

} // namespace tallomir
