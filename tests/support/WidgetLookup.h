#pragma once
// Widget tests reach a window's controls by their object names and drive its modal
// showings from inside the event loop that showing runs.

#include "support/FindChild.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace tallomir::testing {

inline void Click(const QWidget& window, const char* button)
{
    Child<QPushButton>(window, button)->click();
}

// Runs `act` once `dialog` is up in the modal showing that `show` starts, and closes the
// dialog afterwards if `act` left it open, so a failing test never hangs.
template <typename Show>
auto WhileShown(QDialog& dialog, const std::function<void()>& act, Show show)
{
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        act();
        if (dialog.isVisible())
            dialog.reject();
    });
    return show();
}

} // namespace tallomir::testing
