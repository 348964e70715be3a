#pragma once
// The windows created after the main window, once, in the program's order, each given
// what it works with (the places of files as the main window has them); the main window
// gets them through attachWindows().

#include "app/gui/TAboutForm.h"
#include "app/gui/THelpForm.h"
#include "config/gui/THiddenGroupsForm.h"
#include "config/gui/TSetupForm.h"
#include "dialogs/gui/TExcelForm.h"
#include "dialogs/gui/TGroupForm.h"
#include "dialogs/gui/TSearchForm.h"
#include "stocklist/gui/TChangesForm.h"
#include "stocklist/gui/TExportForm.h"

#include <QString>

namespace tallomir {

class EventLog;
class ExportSession;
class FileDialogs;
class MessageBoxes;
class TaskTable;
class TMainForm;
struct MainFormWindows;

struct ProgramWindowsContext {
    TMainForm& main;
    TaskTable& tasks;
    ExportSession& session;
    EventLog& log;
    MessageBoxes& messages;
    FileDialogs& fileDialogs;
};

class ProgramWindows {
public:
    explicit ProgramWindows(const ProgramWindowsContext& context);

    MainFormWindows handles();

    TExportForm exportForm;
    TSetupForm setupForm;
    TSearchForm searchForm;
    TExcelForm excelForm;
    TAboutForm aboutForm;
    TGroupForm groupForm;
    THiddenGroupsForm hiddenGroupsForm;
    // Not one of the program's first windows: the guide, opened by F1 and "Справка".
    THelpForm helpForm;
    // The changes since the previous list of the store on screen: "Изменения…", Ctrl+I.
    TChangesForm changesForm;

private:
    ExportSession& session_;
};

} // namespace tallomir
