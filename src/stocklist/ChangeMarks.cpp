/*
 * Keeps marks by grid row, built from one list of changes, and checks each against the grid's
 * present contents at lookup, so a stale mark is withheld rather than removed.
 */
#include "stocklist/ChangeMarks.h"

#include "stocklist/StockGridModel.h"

namespace tallomir {

void GridChangeMarks::set(const ListChanges& changes, const StockKinds& kinds)
{
    marks_.clear();
    kinds_ = kinds;
    for (const ItemChange& change : changes.items) {
        if (change.item.gridRow <= 0 || change.kind == ChangeKind::Left)
            continue;
        GridMark mark;
        mark.number = change.item.number;
        mark.tip = ChangeTip(change);
        if (change.kind == ChangeKind::New) {
            mark.mark = ChangeMark::New;
        } else {
            qint64 before = 0, after = 0;
            const bool numbers = ThousandthsOf(change.before, before) && ThousandthsOf(change.after, after);
            // 410 before and 398 after gives Down; equal amounts, or one that ThousandthsOf
            // rejects, give Up.
            mark.mark = numbers && after < before ? ChangeMark::Down : ChangeMark::Up;
        }
        // A second change for the same row replaces the first.
        marks_.insert(change.item.gridRow, std::move(mark));
    }
}

void GridChangeMarks::clear()
{
    // kinds_ stays, so markColumn still answers by the last set().
    marks_.clear();
}

const GridMark* GridChangeMarks::markOf(const StockGridModel& grid, int gridRow) const
{
    const auto found = marks_.constFind(gridRow);
    if (found == marks_.constEnd())
        return nullptr;
    const int number = ColumnTableOf(grid.view()).itemNumberColumn();
    // The pointer leads into marks_: don't hold it across set() or clear().
    return grid.cell(number, gridRow) == found->number ? &found.value() : nullptr;
}

int GridChangeMarks::markColumn(const StockGridModel& grid) const
{
    return BalanceColumnOf(grid.view(), kinds_);
}

} // namespace tallomir
