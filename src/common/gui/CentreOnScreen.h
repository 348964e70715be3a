#pragma once
// Windows of the program open in the middle of the screen they are on, whatever window
// opened them (the main window may sit in a corner or be hidden in the notification area).

class QWidget;

namespace tallomir {

// Moves `window`, at its present size, to the middle of its screen's available area.
void CentreOnScreen(QWidget& window);

} // namespace tallomir
