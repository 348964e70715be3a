/*
 * Prepares what a command needs before its real work: places, tasks with settings, list view and
 * refresh context. Loading failures are shown here through the environment's messages, so a caller
 * only has to stop. The context refers to the loaded tasks and the session, so both must outlive
 * its use.
 */
#include "app/cli/CommandTasks.h"

#include "common/EventLog.h"
#include "common/FileName.h"
#include "common/UserMessages.h"
#include "source/WorkingTables.h"

namespace tallomir::cli {

namespace {

QString WithSlash(const QString& dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace

ProgramPlaces PlacesOfArguments(const CommandArguments& arguments)
{
    const ProgramPlaces own = PlacesOfThisProgram();
    if (arguments.dir.isEmpty())
        return own;
    ProgramPlaces places = ProgramPlaces::Beside(WithSlash(AbsoluteFileName(arguments.dir)));
    // The templates are taken as a pair: if either is absent from the given directory, both come
    // from the program's own.
    if (!FileExists(places.programDir + QString::fromLatin1(StockTemplateName))
        || !FileExists(places.programDir + QString::fromLatin1(UnitTemplateName)))
        places.templateDir = own.templateDir;
    return places;
}

bool LoadTasks(const CommandEnvironment& environment, LoadedTasks& loaded)
{
    const QString& configDir = environment.places.configDir;
    // Only a missing file stops the command; after any other result it goes on with what was
    // loaded.
    if (LoadConfiguration(configDir, loaded.tasks, loaded.settings, environment.log) == LoadResult::Missing) {
        environment.messages.showMessage(QStringLiteral("ОШИБКА! Файл настроек \"") + configDir
                                         + QString::fromLatin1(ConfigFileName) + QStringLiteral("\" не найден!"));
        return false;
    }
    return true;
}

int LoadStoreTask(const CommandArguments& arguments, const CommandEnvironment& environment, LoadedTasks& loaded)
{
    if (!LoadTasks(environment, loaded))
        return ExitFailed;
    if (!loaded.tasks.holdsTasks()) {
        environment.messages.showMessage(
            QStringLiteral("ВНИМАНИЕ! Нет информации о базах данных ФинЭко. Необходимо настроить программу!"));
        return ExitFailed;
    }
    // Stores count from 1, so with 3 tasks 3 passes and 4 fails. StoreOption has already refused
    // values below 1.
    if (arguments.store > loaded.tasks.taskCount()) {
        environment.messages.showMessage(QStringLiteral("ОШИБКА! Склад ") + QString::number(arguments.store)
                                         + QStringLiteral(" не настроен: настроено складов - ")
                                         + QString::number(loaded.tasks.taskCount()) + u'!');
        return ExitUsage;
    }
    return ExitOk;
}

ListView ListViewOf(const CommandArguments& arguments, const ViewSettings& settings)
{
    // A view option replaces the stored view, but the switches only add: a stored true cannot be
    // turned off from the command line.
    return ListView{arguments.view.value_or(settings.view), arguments.showHidden || settings.showHidden,
                    arguments.showZero || settings.showZero};
}

RefreshContext ContextOf(const CommandEnvironment& environment, LoadedTasks& loaded, ExportSession& session)
{
    // The empty last value leaves the month to the current date; lockWait and now keep their
    // defaults.
    return RefreshContext{environment.places.snapshotBase,
                          environment.places.templateDir,
                          loaded.tasks,
                          environment.log,
                          environment.messages,
                          session,
                          {}};
}

} // namespace tallomir::cli
