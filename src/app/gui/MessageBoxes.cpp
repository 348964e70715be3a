#include "app/gui/MessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

namespace tallomir {

namespace {

const QString MessageCaption = QStringLiteral("Просмотр остатков");
const QString QuestionCaption = QStringLiteral("Внимание!");

} // namespace

MessageBoxes::MessageBoxes(QWidget* parentWindow) : parentWindow_(parentWindow) {}

void MessageBoxes::setParentWindow(QWidget* parentWindow)
{
    parentWindow_ = parentWindow;
}

void MessageBoxes::showMessage(const QString& text)
{
    // A refresh's work on its worker thread waits here until the interface thread has
    // shown the box and the user has closed it, so boxes come in order, one at a time.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [this, &text] { showMessage(text); }, Qt::BlockingQueuedConnection);
        return;
    }
    ++shownCount_;
    if (recording_) {
        recorded_.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, MessageCaption, text, QMessageBox::Ok, parentWindow_.data());
    box.exec();
}

bool MessageBoxes::askYesNo(const QString& text)
{
    ++shownCount_;
    if (recording_) {
        recorded_.append(text);
        if (answers_.empty())
            return false;
        const bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    }
    QMessageBox box(QMessageBox::Question, QuestionCaption, text, QMessageBox::Yes | QMessageBox::No,
                    parentWindow_.data());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UserQuestions::Answer MessageBoxes::askYesNoCancel(const QString& text)
{
    ++shownCount_;
    if (recording_) {
        recorded_.append(text);
        if (threeWayAnswers_.empty())
            return Answer::Cancel;
        const Answer answer = threeWayAnswers_.front();
        threeWayAnswers_.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, QuestionCaption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parentWindow_.data());
    // Enter keeps the changes, Escape keeps the window: neither loses anything.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace tallomir
