#pragma once
// The hidden-groups editor of one task: the task's groups and subgroups as a tree, read
// from a snapshot of its own, and the list of hidden items the user builds from it.

#include "source/GroupDirectory.h"
#include "source/HiddenGroupsRows.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tallomir {

class EventLog;
class UserMessages;
class UserQuestions;

struct HiddenGroupsFormContext {
    QString snapshotBase;    // ends with "/"; the snapshot directory "Temp" + task number is made here
    QString templateDir;     // the working-table templates the snapshot copies along
    EventLog& log;
    UserMessages& messages;
    UserQuestions& questions;
    // True while a refresh or an export runs: it uses the same snapshot directories.
    std::function<bool()> refreshRunning;
    std::function<QDate()> today;   // the month to copy; the current date when empty
};

class THiddenGroupsForm : public QDialog {
    Q_OBJECT
public:
    explicit THiddenGroupsForm(HiddenGroupsFormContext context, QWidget* parent = nullptr);
    ~THiddenGroupsForm() override;

    // Shows the window modally for the task `taskNumber` (0 while a task is being added)
    // with its accounting directory and list. The list "Ok" chose, or nullopt for "Отмена".
    std::optional<QString> edit(int taskNumber, const QString& basePath, const QString& hiddenList);

    // The list as it stands: handed over, or replaced by "Ok".
    const QString& hiddenList() const { return HiddenList; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void TreeView1MouseDown(const QPoint& position);
    void TreeView1DblClick();
    void BitBtn1Click();   // add to the hidden items
    void BitBtn2Click();   // remove from them
    void BitBtn3Click();   // "Ok"
    void BitBtn4Click();   // "Отмена"

    void showRows();
    HiddenGroupsRow rowOfNode(const QTreeWidgetItem& node) const;

    HiddenGroupsFormContext context_;
    int TaskNumber = 0;
    QString BasePath;
    QString HiddenList;
    QTreeWidgetItem* PressedNode = nullptr;
    GroupDirectory directory_;
    std::vector<HiddenGroupsRow> rows_;
    // Whether this opening loaded the directory and the list: "Ok" after a refused or
    // failed load keeps the list it was given instead of the empty grid's.
    bool loaded_ = false;

    QTreeWidget* TreeView1 = nullptr;
    QLabel* ChoiceLabel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QTableWidget* HiddenGroupsGrid = nullptr;
};

} // namespace tallomir
