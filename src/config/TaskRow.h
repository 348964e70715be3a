#pragma once
// A task read from its row of the task table, its kind words decoded once.

#include "common/StoreTask.h"

#include <QString>
#include <optional>

namespace tallomir {

class TaskTable;

// The task table's words for the kinds, compared exactly; nullopt for any other text, so
// the pass keeps the kind it had and a misspelt cell shows what the last pass showed.
std::optional<int> PriceKindOf(const QString& word);
std::optional<int> BalanceKindOf(const QString& word);

// The task of row `row` (1 .. taskCount()); a row outside the table gives empty texts.
StoreTask StoreTaskOf(const TaskTable& tasks, int row);

} // namespace tallomir
