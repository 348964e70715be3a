#pragma once
// A push button of a dialog, found by its objectName. Enter presses the button that has
// the focus, as Qt's dialogs do; elsewhere in the dialog it presses the default button.

#include <QString>

class QPushButton;
class QWidget;

namespace tallomir {

QPushButton* DialogButton(const QString& caption, const QString& objectName, QWidget* parent);

} // namespace tallomir
