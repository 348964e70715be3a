#pragma once
// tallomir.cfg: the Settings section and one Store<r> section per task.

#include "common/ViewMode.h"

#include <QString>

namespace tallomir {

class EventLog;
class TaskTable;

// The main window's settings that live in the Settings section.
struct ViewSettings {
    ViewMode view = ViewMode::Simple;   // CurrentViewerMode "1" = extended
    bool showHidden = false;     // ShowHidden "1"
    bool showZero = false;       // ShowZero "1"
    int currentStoreIndex = 0;   // CurrentStoreIndex, 0-based; negative = none
};

enum class LoadResult { Missing, Loaded };

// Reads ProgramDir + "tallomir.cfg" into `tasks` and `settings` as the main window does
// at activation, writing its log lines. A non-numeric NumberOfStores or CurrentBase
// throws tallomir::Error naming the key and the file (the table and settings then hold
// what was read before it).
LoadResult LoadConfiguration(const QString& programDir, TaskTable& tasks, ViewSettings& settings,
                             EventLog& log);

// Writes the whole file under a temporary name beside it and renames it over the old
// one: a failure leaves the previous file as it was. Throws tallomir::Error naming the
// file when the save fails.
void SaveConfiguration(const QString& programDir, const TaskTable& tasks, const ViewSettings& settings);

// The most tasks a configuration may hold; a larger NumberOfStores is an error.
inline constexpr int MaxTaskCount = 10000;

inline constexpr const char* ConfigFileName = "tallomir.cfg";
inline constexpr const char* LogFileName = "tallomir.log";

} // namespace tallomir
