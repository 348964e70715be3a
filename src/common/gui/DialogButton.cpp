/*
 * Builds a captioned button and names it at once; a parent, when given, owns and deletes it.
 */
#include "common/gui/DialogButton.h"

#include <QPushButton>

namespace tallomir {

QPushButton* DialogButton(const QString& caption, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace tallomir
