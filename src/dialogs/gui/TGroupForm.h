#pragma once
// The group tree viewer; the chosen node comes back as the window's caption.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace tallomir {

class TGroupForm : public QDialog {
    Q_OBJECT
public:
    explicit TGroupForm(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Закрыть"
};

} // namespace tallomir
