// The main window's data commands: refresh, export, store choice, search, group jump.

#include "app/TMainForm.h"

#include "app/MessageBoxes.h"
#include "config/TaskTable.h"
#include "dialogs/TSearchForm.h"
#include "stocklist/TExportForm.h"

#include <QComboBox>

namespace tallomir {

void TMainForm::RefreshBtnClick()
{
    if (Windows.ExportForm && (Windows.ExportForm->isPassRunning() || Windows.ExportForm->isVisible()))
        return;
    if (!Tasks.holdsTasks())
        return;
    // An index from the configuration may point past the last task: no store then.
    if (CurrentStoreIndex < 0 || CurrentStoreIndex >= Tasks.taskCount()) {
        Messages.showMessage(QStringLiteral("Необходимо выбрать склад!"));
        return;
    }
}

void TMainForm::Timer1Timer()
{
    RefreshBtnClick();
}

void TMainForm::ComboBox1Change()
{
    const int current = ComboBox1->currentIndex();
    if (current >= 0 && ComboBox1->itemText(current) == ComboBox1->currentText())
        CurrentStoreIndex = current;
    else
        CurrentStoreIndex = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
    FocusGrid();
}

void TMainForm::ExportBtnClick()
{
}

void TMainForm::SearchBtnClick()
{
    SearchStartRow = 0;
    if (Windows.SearchForm)
        Windows.SearchForm->exec();
}

void TMainForm::GroupBtnClick()
{
}

} // namespace tallomir
