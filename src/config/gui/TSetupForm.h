#pragma once
// The settings window: the task table as TaskGrid, the task editor over it, and the
// hand-over to the hidden-groups editor. Changes reach tallomir.cfg through "Закрыть";
// closing the window any other way after a change asks whether to save them, and
// "Нет" puts the table back as it was when the window opened.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QWidget;

namespace tallomir {

class FileDialogs;
class TaskGridModel;
class TaskTable;
class THiddenGroupsForm;
class UserMessages;
class UserQuestions;

struct SetupFormContext {
    TaskTable& tasks;
    QString fileChooserDir;                    // the Excel file chooser opens here
    UserMessages& messages;
    UserQuestions& questions;
    FileDialogs& fileDialogs;
    THiddenGroupsForm* hiddenGroups = nullptr;
    // "Закрыть": writes tallomir.cfg; throws tallomir::Error naming the file when it cannot.
    std::function<void()> saveConfiguration;
    // After a deletion: the main window empties its store selector, and hides and empties
    // its stock grid when no task is left.
    std::function<void()> taskDeleted;
};

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(SetupFormContext context, QWidget* parent = nullptr);
    ~TSetupForm() override;

    bool editorOpen() const;
    // Something the window holds differs from what it held when it opened: the task
    // table, or the fields of an open editor.
    bool changed() const;
    // Every way of closing the window but "Закрыть" (Escape, the title bar): after a
    // change, "Сохранить изменения?" — "Да" saves as "Закрыть" does, "Нет" drops every
    // change, "Отмена" keeps the window open.
    void reject() override;
    // The grid's current task row (1 when the grid has no current row yet).
    int currentTaskRow() const;
    void setCurrentTaskRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    QWidget* buildEditPanel();

    void FormActivate();
    void BitBtn1Click();       // "Добавить"
    void BitBtn2Click();       // "Изменить"
    void BitBtn3Click();       // "Удалить"
    void BitBtn4Click();       // "Закрыть"
    void BitBtn5Click();       // folder chooser of EditPath
    void BitBtn7Click();       // file chooser of EditExcelFileName
    void OKClick();
    void BitBtn6Click();       // "Отмена" of the editor
    void HiddenGroupsClick();
    void DBGrid1CellClick(int row);

    // The path check: the store list opens as soon as EditPath names a directory with a
    // store table. `tell`: say so when it does not (once per path text).
    void EditPathExit(bool tell);
    // The path check's message on leaving the field. After a click it waits until the
    // mouse button is up, so the click that left the field still reaches its control.
    void tellAboutPathOnLeaving();
    void tellAboutPath();
    void openEditor();
    void closeEditor();
    // What the editor's fields say, to tell whether the user changed them.
    QStringList editorFields() const;

    SetupFormContext context_;
    TaskGridModel* gridModel_ = nullptr;
    bool addingTask_ = false;
    QString editorHiddenList_;
    QString pathToldAbout_;
    QTimer* pathTellTimer_ = nullptr;
    // The table's tasks (columns 1 to 8) and the editor's fields as they were when the
    // window, and the editor, opened.
    std::vector<QStringList> tasksAtOpening_;
    QStringList editorAtOpening_;

    QTableView* TaskGrid = nullptr;
    QStackedWidget* middle_ = nullptr;
    QWidget* BottomPanel = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CloseButton = nullptr;

    QWidget* EditPanel = nullptr;
    QLineEdit* EditName = nullptr;
    QLineEdit* EditPath = nullptr;
    QPushButton* PathButton = nullptr;
    QLineEdit* EditExcelFileName = nullptr;
    QPushButton* ExcelFileButton = nullptr;
    QLineEdit* EditStore = nullptr;
    QTableWidget* StoreList = nullptr;
    QButtonGroup* priceChoices_ = nullptr;
    QButtonGroup* balanceChoices_ = nullptr;
    QLineEdit* EditInterval = nullptr;
    QPushButton* HiddenGroups = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

} // namespace tallomir
