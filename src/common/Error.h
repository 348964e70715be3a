#pragma once
// One error type for the whole program: a Russian text ready to be shown to the user.

#include <QString>
#include <stdexcept>

namespace tallomir {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};

} // namespace tallomir
