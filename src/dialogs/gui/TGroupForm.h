#pragma once
// The group tree viewer: the groups and subgroups of the last refreshed store. A double
// click on one of them closes the window and gives its name to the caller.

#include "source/GroupDirectory.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tallomir {

class UserMessages;

class TGroupForm : public QDialog {
    Q_OBJECT
public:
    // `messages` tells why the placeholder node cannot be chosen; without them (a window
    // built only to hold a tree) that double click does nothing.
    explicit TGroupForm(QWidget* parent = nullptr, UserMessages* messages = nullptr);

    // A copy of the tree the last pass built; the viewer never changes it.
    void setTree(const GroupTree& tree);

    // Shows the window modally: the caption of the node chosen, nullopt when the window
    // was closed without a choice.
    std::optional<QString> chooseGroup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TreeView1MouseDown(const QPoint& position);
    void TreeView1DblClick();
    void choose(const QTreeWidgetItem* node);

    UserMessages* messages_ = nullptr;
    QTreeWidgetItem* pressedNode_ = nullptr;
    std::optional<QString> chosen_;

    QTreeWidget* TreeView1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Закрыть"
};

} // namespace tallomir
