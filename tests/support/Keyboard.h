#pragma once
// Focus and keyboard tests under Xvfb: waiting for the window system, and keys sent as
// the user presses them.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <functional>

namespace tallomir::testing {

// Lets the window system work until `done` holds or two seconds have passed.
inline bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One key pressed and released on `target`; `text` is what it types, if anything.
inline void PressKey(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The text typed letter by letter, as the keyboard gives it.
inline void Type(QWidget* target, const QString& text)
{
    for (const QChar letter : text)
        PressKey(target, 0, QString(letter));
    QApplication::processEvents();
}

} // namespace tallomir::testing
