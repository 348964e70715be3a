/*
 * Builds the secondary windows around an existing main window and connects them to it through
 * contexts of references and callbacks. The windows are members held by value but have the main
 * window as parent, so this object must be destroyed before the main window, which would otherwise
 * delete them as its children. The pointers given out by handles() are valid just as long as this
 * object lives.
 */
#include "app/gui/ProgramWindows.h"

#include "app/gui/MessageBoxes.h"
#include "app/gui/TMainForm.h"
#include "common/EventLog.h"
#include "config/Configuration.h"
#include "stocklist/ExportSession.h"

namespace tallomir {

namespace {

SetupFormContext SetupContext(const ProgramWindowsContext& c, THiddenGroupsForm& hiddenGroups)
{
    TMainForm& main = c.main;
    // The same message boxes object is passed twice because it fills two roles, showing messages
    // and asking questions. The callbacks capture the main window and the task table themselves,
    // not the context, which need not outlive the call.
    return {c.tasks,
            main.Places.documentsDir,
            c.messages,
            c.messages,
            c.fileDialogs,
            &hiddenGroups,
            // Written before the main window reads the file back as the window closes.
            [&main, &tasks = c.tasks] { SaveConfiguration(main.ProgramDir, tasks, main.currentViewSettings()); },
            [&main] { main.SetupTaskDeleted(); }};
}

} // namespace

ProgramWindows::ProgramWindows(const ProgramWindowsContext& c)
    : exportForm(&c.main),
      // The hidden-groups editor is built last; the settings window only keeps its address.
      setupForm(SetupContext(c, hiddenGroupsForm), &c.main),
      searchForm(SearchFormContext{c.main.GridRows(), [&main = c.main](int row) { main.SelectGridRow(row); },
                                   [&main = c.main] { main.FocusGrid(); }},
                 &c.main),
      excelForm(ExcelFormContext{c.main.Places.documentsDir, c.main.Places.defaultExportFile(), c.fileDialogs}, &c.main),
      aboutForm(&c.main),
      groupForm(&c.main, &c.messages),
      hiddenGroupsForm(HiddenGroupsFormContext{c.main.Places.snapshotBase, c.main.Places.templateDir, c.log, c.messages, c.messages,
                                               [this] { return session_.busy() || exportForm.isVisible(); }, {}},
                       &c.main),
      helpForm(UserGuideFile(c.main.Places), &c.main),
      changesForm(&c.main),
      session_(c.session)
{
}

MainFormWindows ProgramWindows::handles()
{
    // Positional initialisation: the order here must follow the fields of MainFormWindows.
    return {&exportForm, &setupForm, &searchForm, &excelForm, &aboutForm, &groupForm, &hiddenGroupsForm, &session_, &helpForm,
            &changesForm};
}

} // namespace tallomir
