#pragma once
// The bold heading strip in the window colour at the top of the program's dialogs.

#include <QString>

class QLabel;
class QWidget;

namespace tallomir {

QLabel* MakeHeadingLabel(const QString& text, QWidget* parent);

} // namespace tallomir
