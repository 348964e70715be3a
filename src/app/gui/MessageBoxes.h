#pragma once
// The windows' message boxes: information boxes for UserMessages and the questions
// captioned "Внимание!". Tests switch them to a recording mode in which no box
// is shown, every text is kept and a question gets the answer set beforehand.

#include "common/UserMessages.h"
#include "common/UserQuestions.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

namespace tallomir {

class MessageBoxes : public UserMessages, public UserQuestions {
public:
    explicit MessageBoxes(QWidget* parentWindow = nullptr);

    // The window the boxes are modal to (the main window once it exists).
    void setParentWindow(QWidget* parentWindow);

    // From any thread; the box is always shown by the interface thread.
    void showMessage(const QString& text) override;
    // true for "Да".
    bool askYesNo(const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;

    // How many boxes (messages and questions) have been shown or recorded so far.
    int shownCount() const { return shownCount_; }

    // Test hooks.
    void setRecording(bool recording) { recording_ = recording; }
    void setNextAnswer(bool yes) { answers_.push_back(yes); }  // unanswered questions say "Нет"
    void setNextThreeWayAnswer(Answer answer) { threeWayAnswers_.push_back(answer); }  // else "Отмена"
    const QStringList& recordedTexts() const { return recorded_; }
    void clearRecorded() { recorded_.clear(); }

private:
    QPointer<QWidget> parentWindow_;
    bool recording_ = false;
    std::deque<bool> answers_;
    std::deque<Answer> threeWayAnswers_;
    QStringList recorded_;
    int shownCount_ = 0;
};

} // namespace tallomir
