#pragma once
// The changes window: the items whose balance changed since the previous list of the
// store and view, those new in the list and those that left it, with their number, name,
// unit, balance before and after and the difference; sortable by any column (by a click
// on its caption, or by the order chosen in "Порядок"), Ctrl+C or "Копировать" copies the
// selected rows, Escape closes it.

#include "stocklist/ListChanges.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tallomir {

class ChangesModel;

class TChangesForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangesForm(QWidget* parent = nullptr);

    // The changes to show next, of the store named `storeName`, as of `now`.
    void setChanges(const ListChanges& changes, const QString& storeName, const QDateTime& now);
    // Shows them modally.
    void showChanges();
    const ChangesModel& rows() const { return *model_; }

    // The selected rows (all of them when none is) as tab-separated text with the captions.
    void CopySelectedRows();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyOrder(int choice);

    ChangesModel* model_ = nullptr;
    QLabel* SummaryLabel = nullptr;
    QComboBox* OrderBox = nullptr;
    QTableView* ChangesGrid = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};

} // namespace tallomir
