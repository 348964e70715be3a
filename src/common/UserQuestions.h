#pragma once
// Where the program asks the user a question ("Внимание!"). The windows show a modal
// box; tests give the answers beforehand.

#include <QString>

namespace tallomir {

class UserQuestions {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UserQuestions() = default;
    // "Да" / "Нет", "Нет" the default button; true for "Да".
    virtual bool askYesNo(const QString& text) = 0;
    // "Да" / "Нет" / "Отмена", "Да" the default button and Escape "Отмена". Where only
    // the two-way question exists, its "Нет" counts as "Отмена": nothing is dropped.
    virtual Answer askYesNoCancel(const QString& text) { return askYesNo(text) ? Answer::Yes : Answer::Cancel; }
};

} // namespace tallomir
