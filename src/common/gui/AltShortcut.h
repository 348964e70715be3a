#pragma once
// A button with a picture or "..." for its caption has no letter to underline: Alt and a
// letter of its own press it all the same, its tool tip says which, and a screen reader
// reads what it does.

#include <QChar>
#include <QString>

class QAbstractButton;

namespace tallomir {

void GiveAltShortcut(QAbstractButton& button, QChar letter, const QString& what);

} // namespace tallomir
