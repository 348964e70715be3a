#pragma once
// Windows of the program open in the middle of the screen they are on, whatever window
// opened them (the main window may sit in a corner or be hidden in the notification area),
// and never larger than the room that screen has: its available area (without the
// desktop's panels) less the window's frame. A window whose content needs more shows it
// in a scroll area (MakeScrollArea).

#include <QSize>

class QScrollArea;
class QWidget;

namespace tallomir {

// The largest size `window` may have on its screen, frame and panels left out.
QSize RoomOnScreen(const QWidget& window);

// Shrinks `window` (and its minimum and maximum sizes) to RoomOnScreen where it is
// larger, then moves it, frame and all, to the middle of its screen's available area.
void CentreOnScreen(QWidget& window);

// `content` in a frameless scroll area that fills the space it is given: no scroll bars
// while that space holds the content, scroll bars when the window is made smaller.
QScrollArea* MakeScrollArea(QWidget* content, QWidget* parent);

} // namespace tallomir
