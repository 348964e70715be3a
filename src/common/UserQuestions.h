#pragma once
// Where the program asks the user a Yes/No question ("Внимание!"). The windows show a
// modal box; tests give the answers beforehand.

#include <QString>

namespace tallomir {

class UserQuestions {
public:
    virtual ~UserQuestions() = default;
    // true for "Да".
    virtual bool askYesNo(const QString& text) = 0;
};

} // namespace tallomir
