#pragma once
// The task table as the settings window's grid shows it: row 0 (the captions) as the
// header, task row r as view row r - 1, column 0 the narrow empty column in front.

#include <QAbstractTableModel>

namespace tallomir {

class TaskTable;

class TaskGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TaskGridModel(TaskTable& tasks, QObject* parent = nullptr);

    // Task row of a view row, and back.
    static int taskRow(int viewRow) { return viewRow + 1; }
    static int viewRow(int taskRow) { return taskRow - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TaskTable& tasks_;
};

} // namespace tallomir
