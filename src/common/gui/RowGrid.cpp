#include "common/gui/RowGrid.h"

#include <QHeaderView>
#include <QTableView>

namespace tallomir {

void SetUpRowGrid(QTableView& grid)
{
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(RowGridHeight);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setWordWrap(false);
    // Arrows, PageUp/PageDown and Home/End move inside; Tab goes on to the next control.
    grid.setTabKeyNavigation(false);
}

} // namespace tallomir
