#pragma once
// The settings window: the task table as TaskGrid, the task editor over it, and the
// hand-over to the hidden-groups editor. Changes reach tallomir.cfg through "Закрыть".

#include <QDialog>
#include <QString>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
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
    void openEditor();
    void closeEditor();

    SetupFormContext context_;
    TaskGridModel* gridModel_ = nullptr;
    bool addingTask_ = false;
    QString editorHiddenList_;
    QString pathToldAbout_;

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
