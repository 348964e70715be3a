#pragma once
// Where the core reports to the user. The windows show a modal box, the command-line
// view writes to standard error, tests record what was said.

#include <QString>

namespace tallomir {

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // An information or warning box with an OK button; returns when the user closed it.
    virtual void showMessage(const QString& text) = 0;
};

} // namespace tallomir
