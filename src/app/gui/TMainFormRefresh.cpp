// The main window's data commands: refresh, export, store choice.

#include "app/gui/TMainForm.h"

#include "app/gui/MessageBoxes.h"
#include "app/StockRefresh.h"
#include "common/Error.h"
#include "config/TaskTable.h"
#include "config/gui/TSetupForm.h"
#include "dialogs/gui/TGroupForm.h"
#include "source/FileCopy.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/gui/TExportForm.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

namespace tallomir {

bool TMainForm::RefreshBtnClick()
{
    return refresh(false);
}

bool TMainForm::settingsOpen() const
{
    return Windows.SetupForm && Windows.SetupForm->isVisible();
}

bool TMainForm::refresh(bool timerTick, bool focusGrid)
{
    // Without the stock list window's session (a window under test) only the checks run.
    if (!Windows.Session) {
        StockRefresh::StoreChosen(Tasks, CurrentStoreIndex, Messages);
        return false;
    }

    StockRefresh refresh(RefreshContext{Places.snapshotBase, Places.templateDir, Tasks, LogMemo, Messages, *Windows.Session, {}});
    RefreshHooks hooks;
    hooks.hideGrid = [this] { DataGrid->hide(); };
    hooks.setTimerInterval = [this](int milliseconds) {
        // An interval of 0 stops the timer, as a timer without an interval never fires.
        // The same interval again changes nothing: the countdown already running goes on,
        // so a refresh by the button does not put the next timed one off.
        if (milliseconds == 0)
            Timer1->stop();
        else if (!Timer1->isActive() || Timer1->interval() != milliseconds)
            Timer1->start(milliseconds);
    };
    // The copy, conversion, query and pass run on a worker thread while the progress
    // window is up, so the window goes on repainting; messages still come as boxes of
    // this thread (MessageBoxes), one at a time.
    hooks.runWork = [this](const PassFunction& work) {
        if (!Windows.ExportForm) {
            work({});
            return;
        }
        QString error;
        if (!Windows.ExportForm->runInBackground(work, &error))
            throw Error(error);
    };
    RefreshRequest request{CurrentStoreIndex, ShowHiddenCheckBox->isChecked(),
                           RadioButton1->isChecked() ? ViewMode::Simple : ViewMode::Extended,
                           ShowZeroCheckBox->isChecked(), timerTick};
    request.recordChanges = true;
    RefreshResult result = refresh.RefreshBtnClick(request, hooks);

    if (!result.timerInterval && result.outcome == RefreshResult::Outcome::Failed) {
        // The task's interval could not be read: left at its start value of a second, the
        // timer would put the same error box up again every second. The button retries.
        Timer1->stop();
    }
    // A failure has been reported and left the grid hidden; nothing half-built reached it.
    if (!result.done()) {
        if (result.outcome == RefreshResult::Outcome::Failed)
            clearListChanges();
        return false;
    }

    replaceGridRows(std::move(result.rows), result.view);
    showListChanges(result.changes);
    Label2->setText(result.balanceLabel);
    DataGrid->show();
    shownStoreIndex_ = request.currentStoreIndex;
    shownBalanceDate_ = result.balanceDate;
    shownRefreshed_ = QDateTime::currentDateTime();
    UpdatePrintBtn();
    // The space of the replaced copies is freed behind the grid, not before it.
    if (Windows.ExportForm)
        TExportForm::runLater([retired = std::move(result.retiredCopies)] { RemoveRetired(retired); });
    else
        RemoveRetired(result.retiredCopies);
    FormResize();
    if (Windows.GroupForm)
        Windows.GroupForm->setTree(result.groupTree);
    if (focusGrid)
        FocusGrid();
    return true;
}

void TMainForm::Timer1Timer()
{
    // The settings window may be in the middle of changing the task the refresh would
    // read; its closing runs the tick that was missed.
    if (settingsOpen()) {
        tickMissed_ = true;
        return;
    }
    // Another process refreshing the same store: this tick does nothing, the next one tries.
    refresh(true);
}

void TMainForm::ComboBox1Change()
{
    SelectStoreOfSelector();
    loadChosenStore(true);
    FocusGrid();
}

void TMainForm::selectorActivated()
{
    if (!selectorKeys_) {
        ComboBox1Change();
        return;
    }
    selectorKeys_ = false;
    SelectStoreOfSelector();
    loadChosenStore(false);
}

void TMainForm::loadChosenStore(bool now)
{
    if (!now) {
        storeChoiceTimer_->start(StoreChoicePause);
        return;
    }
    storeChoiceTimer_->stop();
    // A text that names no store loads nothing: the user may be typing the name still.
    if (CurrentStoreIndex < 0 || !Tasks.holdsTasks())
        return;
    if (CurrentStoreIndex == shownStoreIndex_ && !DataGrid->isHidden())
        return;
    // Another refresh or the export is under way, or the settings window is open: the
    // choice waits for them.
    if (settingsOpen() || (Windows.Session && Windows.Session->busy())
        || (Windows.ExportForm && Windows.ExportForm->isVisible())) {
        storeChoiceTimer_->start(StoreChoicePause);
        return;
    }
    // Chosen by the keyboard in the selector, the focus stays there for the next key.
    const bool inSelector = ComboBox1->hasFocus() || ComboBox1->lineEdit()->hasFocus();
    refresh(false, !inSelector);
}

void TMainForm::SelectStoreOfSelector()
{
    const int current = ComboBox1->currentIndex();
    if (current >= 0 && ComboBox1->itemText(current) == ComboBox1->currentText())
        CurrentStoreIndex = current;
    else
        CurrentStoreIndex = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
}

} // namespace tallomir
