/*
 * Makes a fresh snapshot of a task's accounting tables and loads the complete group directory from
 * it. The snapshot lock is taken first, then the tables are copied, then a private connection
 * reads them. A busy lock or a failed copy shows a message and returns false before the caller's
 * directory is touched.
 */
#include "source/WholeGroupDirectory.h"

#include "common/UserMessages.h"
#include "dbase/SqlDatabase.h"
#include "source/GroupDirectory.h"
#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"

namespace tallomir {

QString RefreshUnderWayMessage()
{
    return QStringLiteral("В настоящее время идет процесс обновления данных! "
                          "Пожалуйста, дождитесь его окончания и повторите попытку.");
}

bool LoadWholeGroupDirectory(const WholeGroupDirectoryRequest& request, EventLog& log, UserMessages& messages,
                             GroupDirectory& directory)
{
    // The task number counts from 1 and is passed on less one: task 3 gives 2, and a task being
    // added, number 0, gives -1.
    const QString snapshotDir = PrepareSnapshotDir(SnapshotDirOf(request.snapshotBase, request.taskNumber - 1),
                                                   request.snapshotBase, log);
    // A refresh of the same directory, in this program or another one, goes first.
    const std::optional<SnapshotLock> lock = SnapshotLock::TryAcquire(snapshotDir);
    // The lock is a local declared before the connection, so it is released after it on every
    // exit, exceptions included.
    if (!lock) {
        messages.showMessage(RefreshUnderWayMessage());
        return false;
    }
    QString failure;
    if (!CopySourceTables(request.basePath, snapshotDir, request.templateDir, request.today, log, messages, &failure)) {
        // An empty reason after a failed copy falls back to a general message naming the base
        // path.
        messages.showMessage(failure.isEmpty() ? QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"")
                                                     + request.basePath
                                                     + QStringLiteral("\"! Обновление данных не произведено!")
                                               : failure);
        return false;
    }

    // A connection of its own: a refresh's connection, queries and directory stay as they are.
    dbase::Database database;
    database.params() = QStringList{QStringLiteral("PATH=") + snapshotDir, QStringLiteral("DEFAULT DRIVER=dBASE"),
                                    QStringLiteral("ENABLE BCD=FALSE")};
    database.connect();
    dbase::Query query2(database);
    // The empty filter is what keeps hidden groups in the list.
    directory.TakeGroupsButtonClick(query2, QString());
    database.disconnect();
    return true;
}

} // namespace tallomir
