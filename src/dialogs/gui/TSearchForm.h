#pragma once
// The search dialog over the stock grid.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tallomir {

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* parent = nullptr);

    QLineEdit* EditSearch = nullptr;
    QCheckBox* SearchInIN = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Найти далее..."
    QPushButton* BitBtn3 = nullptr;   // "Искать с начала"
    QPushButton* BitBtn2 = nullptr;   // "Закрыть"
};

} // namespace tallomir
