#pragma once
// The hidden-groups editor of one task.

#include <QDialog>

namespace tallomir {

class THiddenGroupsForm : public QDialog {
    Q_OBJECT
public:
    explicit THiddenGroupsForm(QWidget* parent = nullptr);

    int TaskNumber = 0;
    QString BasePath;
    QString HiddenList;
};

} // namespace tallomir
