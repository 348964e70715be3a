#pragma once
// The search dialog over the stock grid: "Найти далее..." walks the matching rows from
// top to bottom, one per press; "Искать с начала" starts again at the first row.

#include "dialogs/GridSearch.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tallomir {

class StockGridModel;

struct SearchFormContext {
    const StockGridModel& grid;
    std::function<void(int gridRow)> selectRow;   // makes a found row the grid's current row
    std::function<void()> focusGrid;              // once the dialog is closed
};

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(SearchFormContext context, QWidget* parent = nullptr);

    // The search command: the walk starts again, the dialog is shown modally, and the grid
    // gets the focus when it closes.
    void openSearch();

    int searchStartRow() const { return search_.startRow(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void EditSearchChange();
    void BitBtn1Click();   // "Найти далее..."
    void BitBtn3Click();   // "Искать с начала"
    void BitBtn2Click();   // "Закрыть"

    SearchFormContext context_;
    GridSearch search_;

    QLineEdit* EditSearch = nullptr;
    QCheckBox* SearchInIN = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

} // namespace tallomir
