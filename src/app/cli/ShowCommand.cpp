// tallomir-cli show: the refresh of the main window, its rows printed as the grid holds them.

#include "app/cli/CliOutput.h"
#include "app/cli/CommandTasks.h"
#include "app/cli/Commands.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"
#include "stocklist/ListChanges.h"
#include "stocklist/StockColumns.h"

namespace tallomir::cli {

namespace {

// Refreshes the store first and prints afterwards from the result in memory. Standard output gets
// nothing unless the refresh is done and, with --changes, the new list has been recorded, so a
// failed run leaves no half-written table behind.
int RunShow(const CommandArguments& arguments, const CommandEnvironment& environment)
{
    LoadedTasks loaded;
    if (const int code = LoadStoreTask(arguments, environment, loaded); code != ExitOk)
        return code;

    ExportSession session;
    StockRefresh refresh(ContextOf(environment, loaded, session));
    RefreshRequest request;
    // The refresh wants an index from 0, the user gives a number from 1: store 1 becomes 0.
    request.currentStoreIndex = arguments.store - 1;
    // Options from the command line and saved settings are merged once, and the three parts of the
    // answer are copied into the request.
    const ListView list = ListViewOf(arguments, loaded.settings);
    request.view = list.view;
    request.showHidden = list.showHidden;
    request.showZero = list.showZero;
    // Recording makes this list the previous one for the next comparison, so it is requested just
    // when the user asked to see the changes.
    request.recordChanges = arguments.changes;
    request.keepPass = false;

    const RefreshResult result = refresh.RefreshBtnClick(request);
    if (!result.done())
        return ExitFailed;   // the message is on standard error already
    // Done before the check of the changes, so these copies are removed even when the command then
    // fails because the list could not be recorded.
    RemoveRetired(result.retiredCopies);
    // The changes are told only once this list is the previous one: a run that could not
    // record it would tell the same changes again next time.
    if (arguments.changes && !result.changesFailure.isEmpty()) {
        // The refresh itself counts as done in this case, so its result carries the text and the
        // command has to show it here.
        environment.messages.showMessage(result.changesFailure);
        return ExitFailed;
    }

    // The whole list in one buffer, written at once.
    QByteArray text;
    // Writes one line by asking cellOf for each column from 0 up. The tab goes before each cell
    // but the first, so three cells give two tabs and no trailing one.
    const auto printRow = [&text](int columns, const auto& cellOf) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += '\t';
            AppendTsvCell(text, cellOf(column));
        }
        text += '\n';
    };
    if (arguments.changes) {
        // The captions are printed even when nothing changed; a reader then gets exactly one line,
        // not empty output.
        printRow(ChangeColumnCount, [](int column) { return ChangeCaption(ChangeColumn(column)); });
        for (const ItemChange& change : result.changes.items)
            printRow(ChangeColumnCount, [&change](int column) { return ChangeCell(change, ChangeColumn(column)); });
    } else {
        // Columns are counted for the view the result reports, the one its rows were made for, not
        // for the view in the request.
        const int columns = ColumnCountOf(result.view);
        // A guess of 24 bytes a cell to avoid repeated growing: 500 rows of 6 columns reserve
        // 72000 bytes. It sets capacity, not a limit, so longer cells still fit. The cast comes
        // first so that the product is not computed in int.
        text.reserve(static_cast<qsizetype>(result.rows.size()) * 24 * columns);
        for (const auto& row : result.rows)
            printRow(columns, [&row](int column) {
                // A row may hold fewer cells than the view has columns. The missing ones are
                // printed empty, which keeps the number of tabs equal on each line and prevents
                // reading past the row's end.
                return column < static_cast<int>(row.size()) ? QStringView(row[static_cast<std::size_t>(column)])
                                                             : QStringView();
            });
    }
    Print(stdout, text);
    return ExitOk;
}

} // namespace

// Describes the command for the parser and the help text; the work starts when RunShow is called
// through show.run.
Command ShowCommand()
{
    Command show;
    show.name = QStringLiteral("show");
    show.summary = QStringLiteral("обновить данные склада и вывести список остатков");
    show.description = QStringLiteral(
        "Обновляет данные склада N так же, как кнопка \"Обновить данные\", и выводит список\n"
        "остатков: одна строка таблицы на строку вывода, начиная со строки заголовков, ячейки\n"
        "через табуляцию, в UTF-8; первая буква второй ячейки - вид строки (1 группа,\n"
        "2 подгруппа, 0 товар, 3 итог по подгруппе, 4 итог по группе). Табуляция, перевод\n"
        "строки, возврат каретки и обратная косая черта внутри ячейки выводятся как \\t, \\n,\n"
        "\\r и \\\\.\n"
        "Если тот же склад в это время обновляет другая программа, команда ждет ее окончания.\n"
        "Сообщения программы выводятся в поток ошибок; при ошибке код возврата не нулевой.\n");
    show.options = {
        DirOption(QStringLiteral("каталог программы с tallomir.cfg (по умолчанию - каталог\n"
                                 "tallomir-cli, а у установленной программы ~/.config/tallomir);\n"
                                 "в нем создаются каталоги Temp<N>; шаблоны alx_ost.alx и\n"
                                 "alx_edizm.alx берутся из него, если они там есть, иначе\n"
                                 "из каталога шаблонов программы")),
        StoreOption(),
    };
    // Appends to the list assigned above, so it must come after that assignment; --changes is then
    // added behind these shared options.
    AddListViewOptions(show.options);
    show.options.push_back(CommandOption{
        QCommandLineOption(QStringLiteral("changes"),
                           QStringLiteral("вместо списка вывести изменения с предыдущего списка этого\n"
                                          "склада в этом режиме (его ведут и программа, и эта команда):\n"
                                          "номер, наименование, единица, было, стало, разница; товар,\n"
                                          "которого не было в списке, без \"было\", выбывший - без\n"
                                          "\"стало\"; этот список становится предыдущим")),
        [](const QString&, CommandArguments& into) {
            // The option is declared without a value name and so takes no value, which is why the
            // string parameter is ignored. The empty string returned means it was accepted.
            into.changes = true;
            return QString();
        },
        {}});
    show.footer = ListViewFooter();
    show.run = RunShow;
    return show;
}

} // namespace tallomir::cli
