#pragma once
// The group directory of a task as the hidden-groups editor lists it: every group and
// subgroup, none left out, read from a fresh snapshot of the task's accounting directory.

#include <QDate>
#include <QString>

namespace tallomir {

class EventLog;
class GroupDirectory;
class UserMessages;

struct WholeGroupDirectoryRequest {
    QString snapshotBase;  // ends with "/"; the snapshot directory "Temp" + taskNumber is made here
    QString templateDir;   // holds the working-table templates the snapshot copies along
    int taskNumber = 0;    // the task's row; 0 for a task being added
    QString basePath;      // the accounting directory, as the settings window holds it
    QDate today;           // the month to copy
};

// What the hidden-groups editor says when a refresh holds the tables it would copy.
QString RefreshUnderWayMessage();

// Copies the tables into the snapshot directory and loads `directory` from them without a
// filter, holding the directory's snapshot lock. A refresh holding it, or a copy that
// fails, is told to the user and gives false, `directory` untouched. Errors of the SQL
// layer (and a lock file that cannot be made) pass through.
bool LoadWholeGroupDirectory(const WholeGroupDirectoryRequest& request, EventLog& log, UserMessages& messages,
                             GroupDirectory& directory);

} // namespace tallomir
