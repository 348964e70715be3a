#include "common/gui/FileDialogs.h"

#include "common/FileName.h"

#include <QFileDialog>

namespace tallomir {

std::optional<QString> FileDialogs::recorded(const QString& caption, const QString& startDir)
{
    requests_.append(caption + u'|' + startDir);
    if (answers_.empty())
        return std::nullopt;
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (!answer.chosen)
        return std::nullopt;
    return answer.path;
}

std::optional<QString> FileDialogs::chooseDirectory(QWidget* parent, const QString& caption, const QString& startDir)
{
    if (recording_)
        return recorded(caption, startDir);
    const QString chosen = QFileDialog::getExistingDirectory(parent, caption, startDir);
    if (chosen.isEmpty())
        return std::nullopt;
    // The dialog lists names decoded: one that is not UTF-8 comes back with U+FFFD.
    return ResolveDecodedFileName(chosen);
}

std::optional<QString> FileDialogs::chooseFile(QWidget* parent, const QString& caption, const QString& startDir,
                                               const QString& defaultSuffix)
{
    if (recording_)
        return recorded(caption, startDir);
    QFileDialog dialog(parent, caption, startDir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ResolveDecodedFileName(dialog.selectedFiles().constFirst());
}

} // namespace tallomir
