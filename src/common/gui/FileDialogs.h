#pragma once
// The folder and file choosers of the windows. Tests switch them to a recording mode in
// which no dialog opens, each request is kept and gets the answer set beforehand.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace tallomir {

class FileDialogs {
public:
    // A directory chosen by the user; nullopt when the dialog was cancelled.
    std::optional<QString> chooseDirectory(QWidget* parent, const QString& caption, const QString& startDir);
    // A file name in an existing directory (the file itself need not exist yet), with
    // `defaultSuffix` added when the user typed none; nullopt when cancelled.
    std::optional<QString> chooseFile(QWidget* parent, const QString& caption, const QString& startDir,
                                      const QString& defaultSuffix);

    // The chooser as it opens: Qt's own dialog (its texts in the program's language, see
    // RussianTexts.h, with dates and sizes in the program's locale), for a directory or
    // for a file.
    static std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const QString& caption, const QString& startDir,
                                                   bool directory, const QString& defaultSuffix = {});

    // Test hooks.
    void setRecording(bool recording) { recording_ = recording; }
    // The next request's answer: the path chosen, or nullopt for a cancelled dialog (also
    // what a request without an answer gets).
    void setNextAnswer(const std::optional<QString>& answer) { answers_.push_back({answer.has_value(), answer.value_or(QString())}); }
    // Caption and start directory of every request, "caption|startDir".
    const QStringList& recordedRequests() const { return requests_; }

private:
    std::optional<QString> recorded(const QString& caption, const QString& startDir);

    bool recording_ = false;
    struct Answer {
        bool chosen = false;
        QString path;
    };
    std::deque<Answer> answers_;
    QStringList requests_;
};

} // namespace tallomir
