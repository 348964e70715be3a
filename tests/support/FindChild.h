#pragma once
// Windows keep their controls private; tests find them by objectName, as a user finds
// them by caption.

#include <QObject>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tallomir::testing {

template <typename T>
T* Child(const QObject& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        ADD_FAILURE() << "no control named " << name;
        std::abort();   // every use dereferences the control
    }
    return child;
}

} // namespace tallomir::testing
