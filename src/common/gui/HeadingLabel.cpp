/*
 * Builds a bold label owned by the given parent; without the auto-fill flag the Base role would
 * not be painted behind the text.
 */
#include "common/gui/HeadingLabel.h"

#include <QLabel>

namespace tallomir {

QLabel* MakeHeadingLabel(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    heading->setMargin(10);
    return heading;
}

} // namespace tallomir
