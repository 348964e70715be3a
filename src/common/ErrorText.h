#pragma once
// The user's text of an error that ended an operation, whatever was thrown.

#include <QString>

namespace tallomir {

// Only inside a catch block: the text of the exception being handled. tallomir::Error
// gives its own text, any other std::exception its what() read as UTF-8 (our Error's
// what() is UTF-8 too), anything else `otherwise`.
QString CurrentErrorText(const QString& otherwise);

} // namespace tallomir
