/*
 * Binds Alt plus a letter to a button, upper-casing the letter so that shortcut and tool tip agree
 * for either case.
 */
#include "common/gui/AltShortcut.h"

#include <QAbstractButton>
#include <QKeySequence>

namespace tallomir {

void GiveAltShortcut(QAbstractButton& button, QChar letter, const QString& what)
{
    button.setShortcut(QKeySequence(Qt::ALT | letter.toUpper().unicode()));
    button.setToolTip(what + QStringLiteral(" (Alt+") + letter.toUpper() + u')');
    button.setAccessibleName(what);
}

} // namespace tallomir
