#pragma once
// The user of a window under test: every message and question is kept, and questions
// get the answers set beforehand ("Нет", or "Отмена", once they run out).

#include "common/UserMessages.h"
#include "common/UserQuestions.h"

#include <QStringList>
#include <deque>

namespace tallomir::testing {

class ScriptedUser : public UserMessages, public UserQuestions {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    bool askYesNo(const QString& text) override
    {
        questions.append(text);
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    Answer askYesNoCancel(const QString& text) override
    {
        questions.append(text);
        if (threeWayAnswers.empty())
            return Answer::Cancel;
        const Answer answer = threeWayAnswers.front();
        threeWayAnswers.pop_front();
        return answer;
    }

    QStringList messages;
    QStringList questions;
    std::deque<bool> answers;
    std::deque<Answer> threeWayAnswers;   // "Отмена" once they run out
};

} // namespace tallomir::testing
