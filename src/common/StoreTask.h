#pragma once
// One task of the task table as a value: read from its row once (config/TaskRow.h), then
// handed to the snapshot, the stock query and the stock list pass, none of which needs
// to know where it came from.

#include <QString>
#include <optional>

namespace tallomir {

// The kinds as the stock list pass takes them (ExportJob's PriceKind and BalanceKind).
enum PriceKindCode { PriceNone = 0, PriceList = 1, PriceManufacturer = 2, PriceAverage = 3 };
enum BalanceKindCode { BalanceNone = 0, BalanceCurrent = 1, BalanceFree = 2 };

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

} // namespace tallomir
