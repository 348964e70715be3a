#pragma once
// The marks of the stock grid's changed rows: an arrow up or down beside a balance that
// moved since the previous list, a mark on an item new in the list, and the tooltip
// that tells before and after. A mark is kept with the number of the item it belongs
// to and is only given for a row that still holds that item, so rows put into the grid
// by anything else never show another row's mark.

#include "stocklist/ListChanges.h"
#include "stocklist/StockColumns.h"

#include <QHash>
#include <QString>

namespace tallomir {

class StockGridModel;

enum class ChangeMark { Up, Down, New };

struct GridMark {
    ChangeMark mark = ChangeMark::Up;
    QString number;   // the item's nomenclature number
    QString tip;      // "было 410,000 — стало 398,000"
};

class GridChangeMarks {
public:
    // The marks of `changes`, for grid rows laid out with `kinds`.
    void set(const ListChanges& changes, const StockKinds& kinds);
    void clear();
    bool empty() const { return marks_.isEmpty(); }
    int count() const { return static_cast<int>(marks_.size()); }

    // The mark of grid row `gridRow` of `grid`, and the column it is drawn in; nullptr
    // when the row has none (or no longer holds the item marked).
    const GridMark* markOf(const StockGridModel& grid, int gridRow) const;
    // The column the marks of `grid` stand in: its shown balance; -1 for none.
    int markColumn(const StockGridModel& grid) const;

private:
    QHash<int, GridMark> marks_;   // by grid row
    StockKinds kinds_;
};

} // namespace tallomir
