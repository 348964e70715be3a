#pragma once
// The SQL text of the stock query over the working tables alx_ost and alx_edizm.

#include "common/ViewMode.h"

#include <QString>

namespace tallomir {

struct StoreTask;

// The hidden-groups list as a condition on alx_ost, "" for a list without items.
// Throws BadHiddenGroupNumber (HiddenGroups.h) for a number that is not a whole number.
QString HiddenGroupsClause(const QString& hiddenGroupsList);

struct StockQuery {
    QString sql;
    // The list the group directory load leaves out: the task's list when its condition
    // is part of `sql`, "" otherwise.
    QString hiddenGroupsFilter;
};

// The stock query of `task`. The store number and the hidden numbers are checked to be
// whole numbers before they go into the text; otherwise tallomir::Error names the task
// and the bad value, and no text is returned.
StockQuery BuildStockQuery(const StoreTask& task, bool showHidden, ViewMode view, bool showZero);

} // namespace tallomir
