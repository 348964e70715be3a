#pragma once
// Ctrl+C on a table view that copies what the window means by its rows. The view takes
// the key for itself (it would copy the current cell as it is stored): the key is caught
// before it gets there.

#include <functional>

class QWidget;

namespace tallomir {

// From now on Ctrl+C on `view` runs `copy` instead.
void CatchCopyKey(QWidget* view, std::function<void()> copy);

// The view's copy command: a "Копировать" action named "CopyAction" on Ctrl+C, in its
// context menu, with the key caught as above; all of them run `copy`.
void AddCopyCommand(QWidget* view, const std::function<void()>& copy);

} // namespace tallomir
