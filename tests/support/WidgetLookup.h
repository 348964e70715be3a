#pragma once
// Widget tests reach a window's controls by their object names and drive its modal
// showings from inside the event loop that showing runs.

#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace tallomir::testing {

template <typename T>
T* Child(const QWidget& window, const char* name)
{
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

inline void Click(const QWidget& window, const char* button)
{
    if (QPushButton* pushButton = Child<QPushButton>(window, button))
        pushButton->click();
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
