#pragma once
// The main window: store selector, view mode, the stock grid and the commands.
// The refresh commands live in TMainFormRefresh.cpp, the export in TMainFormExport.cpp.

#include "app/ColumnLayout.h"
#include "common/ProgramPlaces.h"

#include <QDateTime>
#include "stocklist/ListChanges.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QPrintPreviewDialog;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace tallomir {

class EventLog;
class ExportSession;
class GridChangeMarks;
class MessageBoxes;
class StockGridDelegate;
class StockGridModel;
class TaskTable;
class TAboutForm;
class TChangesForm;
class TExcelForm;
class TExportForm;
class TGroupForm;
class THelpForm;
class THiddenGroupsForm;
class TSearchForm;
class TSetupForm;
struct ViewSettings;

// The windows created after the main window; handed over once they all exist.
struct MainFormWindows {
    TExportForm* ExportForm = nullptr;
    TSetupForm* SetupForm = nullptr;
    TSearchForm* SearchForm = nullptr;
    TExcelForm* ExcelForm = nullptr;
    TAboutForm* AboutForm = nullptr;
    TGroupForm* GroupForm = nullptr;
    THiddenGroupsForm* HiddenGroupsForm = nullptr;
    // The stock list window's working parts (connection, queries, group directory, job)
    // that the refresh runs on; without it the refresh stops after its checks.
    ExportSession* Session = nullptr;
    THelpForm* HelpForm = nullptr;
    TChangesForm* ChangesForm = nullptr;   // the changes since the previous list
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // programDir: the program's directory with a trailing "/"; tallomir.cfg lies there.
    TMainForm(QString programDir, TaskTable& tasks, EventLog& log, MessageBoxes& messages,
              QWidget* parent = nullptr);
    // places: tallomir.cfg and the log in its configDir, the snapshots and templates where it says.
    TMainForm(const ProgramPlaces& places, TaskTable& tasks, EventLog& log, MessageBoxes& messages,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    void attachWindows(const MainFormWindows& windows);
    void FillLayoutTables();
    // The window's size at start: wide enough that no caption of either view and no
    // nomenclature number is cut, within `available` (the screen), never below the minimum.
    QSize firstSize(const QSize& available) const;

    // Start-up and main-window handlers.
    void FormActivate();
    // FormActivate, once at a time, with its errors shown.
    void RunActivation();
    void FormResize();
    void RadioButton1Click();
    void RadioButton2Click();
    void ShowHiddenCheckBoxClick();
    void ShowZeroCheckBoxClick();
    void DataGridKeyPress(QChar key);
    void SetupBtnClick();
    void BitBtn1Click();
    void BitBtn2Click();
    // F1 and "Справка": the user's guide in its window beside this one.
    void HelpBtnClick();
    void TrayIcon1Minimize();
    void TrayIcon1Restore();
    void TrayIcon1Click();
    void ApplicationEvents1Minimize();

    // Refresh and export commands (TMainFormRefresh.cpp, TMainFormExport.cpp).
    // True when new rows reached the grid.
    bool RefreshBtnClick();
    // A tick while the settings window is open does nothing; one refresh follows when it closes.
    void Timer1Timer();
    // A store chosen from the selector's list or by Enter: it is refreshed at once and the
    // grid gets the focus.
    void ComboBox1Change();
    // CurrentStoreIndex from the selector's text (-1 when it names no task); no focus change.
    void SelectStoreOfSelector();
    void ExportBtnClick();
    // "Печать" and Ctrl+P in the grid (TMainFormPrint.cpp): the list as shown, in the print
    // preview, which prints it or saves it as PDF.
    void PrintBtnClick();

    // The stock grid's commands (TMainFormGrid.cpp): search, the jump to a group chosen in
    // the group tree, and the copy of the selected rows.
    void SearchBtnClick();
    void GroupBtnClick();
    // Makes grid row `gridRow` (1 = the first data row) the current one and shows it.
    void SelectGridRow(int gridRow);
    // Ctrl+C and the grid's "Копировать": the selected rows as tab-separated text.
    void CopySelectedRows();
    const StockGridModel& GridRows() const;
    // The changes since the previous list (TMainFormChanges.cpp): "Изменения…", Ctrl+I or a
    // click on the line under the grid opens the changes window.
    void ChangesBtnClick();
    const ListChanges& ShownChanges() const;
    const GridChangeMarks& GridMarks() const;
    // The settings window deleted a task: the selector is emptied, and with the last task
    // gone the grid has nothing left to show.
    void SetupTaskDeleted();

    void FillStoreList();
    void UpdateCommandButtons();
    // Gives the stock grid the keyboard focus when it is visible.
    void FocusGrid();
    // The settings of the Settings section as the window shows them now.
    ViewSettings currentViewSettings() const;
    // Runs a command; a tallomir::Error or other exception that escapes it is shown in a
    // message box and the program goes on.
    void RunCommand(const std::function<void()>& command);

    // Collaborators.
    TaskTable& Tasks;
    EventLog& LogMemo;
    MessageBoxes& Messages;
    MainFormWindows Windows;

    // Members of the window.
    ProgramPlaces Places;
    QString ProgramDir;
    QString ConfigFileName;
    QString LogFileName;
    int CurrentStoreIndex = 0;
    ColumnLayout Layout;
    // How long the selector waits after the last arrow key or letter before it loads
    // the store it names, so that arrows moving fast over stores refresh only the last.
    int StoreChoicePause = 400;   // ms
    // Whether minimising may hide the window to the tray (a test can replace it).
    std::function<bool()> TrayAvailable;
    // Opens an exported workbook in the desktop's spreadsheet program; false when nothing
    // took it (a test can replace it).
    std::function<bool(const QString& path)> OpenWorkbook;
    // Shows the print preview of the list modally (a test can replace it).
    std::function<void(QPrintPreviewDialog& preview)> ShowPrintPreview;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Controls; each has its own name as objectName, which tests find it by.
    QLabel* HeadingLabel = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* ViewModeGroup = nullptr;
    QRadioButton* RadioButton1 = nullptr;   // "Простой"
    QRadioButton* RadioButton2 = nullptr;   // "Расширенный"
    QCheckBox* ShowHiddenCheckBox = nullptr;
    QCheckBox* ShowZeroCheckBox = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* GroupBtn = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QAction* PrintAction = nullptr;   // Ctrl+P in the grid
    QPushButton* SetupBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* BitBtn2 = nullptr;          // about
    QPushButton* BitBtn1 = nullptr;          // exit
    StockGridModel* DataGridModel = nullptr;
    QTableView* DataGrid = nullptr;
    StockGridDelegate* DataGridDelegate = nullptr;
    std::unique_ptr<GridChangeMarks> DataGridMarks;
    QLabel* ChangesLine = nullptr;           // "Изменилось позиций: 3 с 17:45"
    QPushButton* ChangesBtn = nullptr;       // "Изменения…"
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;


    void buildControls();
    void buildGridCopy();
    // The line under the grid with "Изменения…"; the marks of the grid.
    QLayout* buildChangesLine();
    // What a refresh found changed: the marks, the line; cleared when the grid is hidden.
    void showListChanges(const ListChanges& changes);
    void clearListChanges();
    void buildGridPrint();
    // "Печать" is there while a store's list is on screen.
    void UpdatePrintBtn();
    void connectHandlers();
    void applyLoadedSettings(const ViewSettings& settings, const TaskTable& loadedTasks);
    // The refresh of the button (waits for another process's refresh of the same store)
    // or of a timer tick (then skipped). `focusGrid`: the grid gets the focus after it.
    bool refresh(bool timerTick, bool focusGrid = true);
    // The selector's list or Enter chose a store, or an arrow key moved to another one.
    void selectorActivated();
    // The store the selector names, loaded once the user has stopped moving through the
    // stores (`now`: at once); nothing when it names none or its rows are on screen.
    void loadChosenStore(bool now);
    bool settingsOpen() const;
    // Swaps new contents into the stock grid, keeping its current row.
    void replaceGridRows(std::vector<StockGridModel::Row> rows, ViewMode view);
    // A view change that asks the database: the columns of `view`, then a refresh.
    void showViewAfterRefresh(ViewMode view);
    // Pixel sizes of the layout in the UI font: the scale, the row and caption heights.
    void applyFontScale();

    QString programDirOfExecutable_;
    bool activating_ = false;
    bool activatedOnce_ = false;
    QTimer* storeChoiceTimer_ = nullptr;
    bool selectorKeys_ = false;    // an arrow key on the selector is being handled
    int shownStoreIndex_ = -1;     // the store whose rows the grid shows
    QString shownBalanceDate_;     // "dd.mm.yyyy" of those rows
    QDateTime shownRefreshed_;     // when their refresh ran
    bool tickMissed_ = false;      // a timer tick came while the settings window was open
    ListChanges shownChanges_;     // since the previous list of the store and view on screen
    bool contentWidthsStale_ = true;   // the grid's texts or font changed since they were measured
};

} // namespace tallomir
