#pragma once
// One task of the task table as a value: read from its row once, then handed to the
// snapshot, the stock query and the stock list pass.

#include <QString>
#include <optional>

namespace tallomir {

class TaskTable;

enum PriceKindCode { PriceNone = 0, PriceList = 1, PriceManufacturer = 2, PriceAverage = 3 };
enum BalanceKindCode { BalanceNone = 0, BalanceCurrent = 1, BalanceFree = 2 };

// The task table's words for the kinds, compared exactly; nullopt for any other text, so
// the pass keeps the kind it had and a misspelt cell shows what the last pass showed.
std::optional<int> PriceKindOf(const QString& word);
std::optional<int> BalanceKindOf(const QString& word);

struct StoreTask {
    int row = 0;                      // task table row: section "Store" + row, snapshot "Temp" + row
    QString name;
    QString accountingDir;            // Path, ending with a separator
    QString excelFileName;
    QString interval;                 // whole minutes as written; read by the refresh
    QString store;                    // store number as written; checked before it reaches SQL
    std::optional<int> priceKind;     // PriceList .. PriceAverage
    std::optional<int> balanceKind;   // BalanceCurrent, BalanceFree
    QString hiddenGroups;             // the hidden-groups list as written
};

// The task of row `row` (1 .. taskCount()); a row outside the table gives empty texts.
StoreTask StoreTaskOf(const TaskTable& tasks, int row);

} // namespace tallomir
