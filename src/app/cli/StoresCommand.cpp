// tallomir-cli stores: the configured tasks, one a line.

#include "app/cli/CliOutput.h"
#include "app/cli/CommandTasks.h"
#include "app/cli/Commands.h"
#include "config/TaskRow.h"

namespace tallomir::cli {

namespace {

// Prints one line for each configured task. It uses LoadTasks rather than LoadStoreTask, as there
// is no store number to check.
int RunStores(const CommandArguments&, const CommandEnvironment& environment)
{
    LoadedTasks loaded;
    if (!LoadTasks(environment, loaded))
        return ExitFailed;
    // An empty table is a valid answer here: nothing is printed and the code is ExitOk, where show
    // and export report a failure.
    if (!loaded.tasks.holdsTasks())
        return ExitOk;
    // Row 0 is skipped, so the printed numbers start at 1, as those of --store do.
    for (int row = 1; row < loaded.tasks.rows(); ++row) {
        const StoreTask task = StoreTaskOf(loaded.tasks, row);
        PrintLine(stdout, QString::number(row) + u'\t' + task.name + u'\t' + task.accountingDir + u'\t' + task.store);
    }
    return ExitOk;
}

} // namespace

Command StoresCommand()
{
    Command stores;
    stores.name = QStringLiteral("stores");
    stores.summary = QStringLiteral("вывести список настроенных складов");
    stores.description = QStringLiteral(
        "Выводит настроенные склады, по одному в строке, через табуляцию: номер, название,\n"
        "каталог базы ФинЭко, номер склада в базе.\n");
    // With no --store and no positional declared, ParseCommandLine refuses both for this command.
    stores.options = {
        DirOption(QStringLiteral("каталог программы с tallomir.cfg (по умолчанию - каталог\n"
                                 "tallomir-cli, а у установленной программы ~/.config/tallomir)")),
    };
    stores.run = RunStores;
    return stores;
}

} // namespace tallomir::cli
