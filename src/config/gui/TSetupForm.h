#pragma once
// The settings window; it shows the task table as TaskGrid.

#include <QDialog>

class QPushButton;
class QTableView;

namespace tallomir {

class TaskTable;

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(TaskTable& tasks, QWidget* parent = nullptr);

    TaskTable& tasks() { return tasks_; }

    QTableView* TaskGrid = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    TaskTable& tasks_;
};

} // namespace tallomir
