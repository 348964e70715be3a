// The stock grid's commands: search, the jump to a group chosen in the group tree, and
// the copy of selected rows to the clipboard.

#include "app/gui/TMainForm.h"

#include "common/gui/CopyKey.h"
#include "config/TaskTable.h"
#include "dialogs/GridSearch.h"
#include "dialogs/gui/TGroupForm.h"
#include "dialogs/gui/TSearchForm.h"
#include "stocklist/GridCopy.h"
#include "stocklist/StockGridModel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

namespace tallomir {

void TMainForm::buildGridCopy()
{
    AddCopyCommand(DataGrid, [this] { RunCommand([this] { CopySelectedRows(); }); });
}

void TMainForm::SearchBtnClick()
{
    if (Windows.SearchForm)
        Windows.SearchForm->openSearch();
    else
        FocusGrid();
}

void TMainForm::GroupBtnClick()
{
    if (Windows.GroupForm) {
        if (const std::optional<QString> chosen = Windows.GroupForm->chooseGroup()) {
            const int row = FindGroupRow(*DataGridModel, *chosen);
            if (row > 0) {
                SelectGridRow(row);
                // The group's rows follow its header down the grid.
                DataGrid->scrollTo(DataGrid->currentIndex(), QAbstractItemView::PositionAtTop);
            }
        }
    }
    FocusGrid();
}

void TMainForm::SelectGridRow(int gridRow)
{
    if (gridRow < 1 || gridRow >= DataGridModel->rows())
        return;
    const QModelIndex current = DataGrid->currentIndex();
    const QModelIndex row = DataGridModel->index(gridRow - 1, current.isValid() ? current.column() : 1);
    DataGrid->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DataGrid->scrollTo(row);
}

void TMainForm::CopySelectedRows()
{
    std::vector<int> rows;
    const QModelIndexList selected = DataGrid->selectionModel()->selectedRows();
    rows.reserve(std::size_t(selected.size()));
    for (const QModelIndex& index : selected)
        rows.push_back(StockGridModel::gridRow(index));
    if (rows.empty() && DataGrid->currentIndex().isValid())
        rows.push_back(StockGridModel::gridRow(DataGrid->currentIndex()));
    if (rows.empty())
        return;
    QGuiApplication::clipboard()->setText(RowsAsTabSeparatedText(*DataGridModel, std::move(rows)));
}

const StockGridModel& TMainForm::GridRows() const
{
    return *DataGridModel;
}

void TMainForm::SetupTaskDeleted()
{
    // Emptied, text and all: when the settings window closes, the selector is filled anew
    // and the activation shows the first store, not a name that may be gone.
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    shownStoreIndex_ = -1;
    if (!Tasks.holdsTasks()) {
        DataGrid->hide();
        DataGridModel->clear();
    }
}

} // namespace tallomir
