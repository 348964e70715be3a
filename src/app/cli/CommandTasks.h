#pragma once
// What the commands share: the places --dir gives, the task table read as the main
// window reads it, and the refresh context of a command.

#include "app/StockRefresh.h"
#include "app/cli/CommandLine.h"
#include "common/ProgramPlaces.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"

namespace tallomir::cli {

// Without --dir, the places of this program as the window finds them; with it, everything
// in that directory, but the templates come from this program's own when the directory
// has none.
ProgramPlaces PlacesOfArguments(const CommandArguments& arguments);

struct LoadedTasks {
    TaskTable tasks;
    ViewSettings settings;
};

// Reads tallomir.cfg as the main window does at activation; false with the message shown
// when there is nothing to work with.
bool LoadTasks(const CommandEnvironment& environment, LoadedTasks& loaded);

// Reads the tasks and checks that task `arguments.store` is one of them; ExitOk when it
// is, otherwise the exit code, the message shown.
int LoadStoreTask(const CommandArguments& arguments, const CommandEnvironment& environment, LoadedTasks& loaded);

// The list as the window would show it: the options given, the saved settings otherwise.
ListView ListViewOf(const CommandArguments& arguments, const ViewSettings& settings);

// The refresh context of a command: the places of this program and the task table read.
RefreshContext ContextOf(const CommandEnvironment& environment, LoadedTasks& loaded, ExportSession& session);

} // namespace tallomir::cli
