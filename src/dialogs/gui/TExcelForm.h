#pragma once
// The Excel export dialog; the export command fills the two file fields before showing it.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tallomir {

class TExcelForm : public QDialog {
    Q_OBJECT
public:
    explicit TExcelForm(QWidget* parent = nullptr);

    QRadioButton* RadioButton3 = nullptr;   // "Передать данные об остатках в MS Excel"
    QRadioButton* RadioButton1 = nullptr;   // "Краткая форма:"
    QRadioButton* RadioButton2 = nullptr;   // "Подробный отчет"
    QLineEdit* EditShortFile = nullptr;
    QLineEdit* EditFullFile = nullptr;
    QPushButton* BitBtn3 = nullptr;         // "Экспорт"
    QPushButton* BitBtn4 = nullptr;         // "Отмена"
};

} // namespace tallomir
