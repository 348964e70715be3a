#pragma once
// A push button of a dialog, found by its objectName. It is no auto-default button, so
// Enter presses the dialog's default button, not whichever button has the focus.

#include <QString>

class QPushButton;
class QWidget;

namespace tallomir {

QPushButton* DialogButton(const QString& caption, const QString& objectName, QWidget* parent);

} // namespace tallomir
