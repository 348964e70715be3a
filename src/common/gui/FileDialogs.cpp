/*
 * Runs the folder and file choosers, or replays prepared answers in their place. A real request
 * builds a fresh dialog, runs it modally and passes the first selected name through
 * ResolveDecodedFileName before returning it. In recording mode the same calls branch off before
 * any widget is built, log the request and take the next answer from a queue. A proxy model
 * between the dialog and its file model rewrites just the size and date texts.
 */
#include "common/gui/FileDialogs.h"

#include "common/FileName.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace tallomir {

namespace {

// "2,9 КБ": Qt's own sizes keep their Latin units in every language.
QString SizeText(const QLocale& locale, qint64 bytes)
{
    static const char16_t* const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
    if (bytes < 1024)
        return locale.toString(bytes) + QStringLiteral(" байт");
    double size = double(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at the last unit, so huge files stay in ТБ. For 1572864 bytes, size starts at 1536,
    // one pass makes it 1.5, and the result is "1,5 МБ" in a Russian locale.
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    return locale.toString(size, 'f', 1) + u' ' + QString::fromUtf16(units[unit]);
}

// The chooser's list of files with dates and sizes in the forms of the program's locale:
// Qt's file model takes the system's, which on many machines is English ("20 May 2026").
class FileListInOurLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex file = mapToSource(index);
            // A default-constructed QLocale is the one set for the application, not necessarily
            // the system's.
            const QLocale locale;
            // Folders fall through to the base model's size text, but their dates are still
            // reformatted below.
            if (index.column() == SizeColumn && !files->isDir(file))
                return SizeText(locale, files->size(file));
            if (index.column() == DateColumn)
                return locale.toString(files->lastModified(file), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int SizeColumn = 1;   // QFileSystemModel's columns
    static constexpr int DateColumn = 3;
};

} // namespace

std::unique_ptr<QFileDialog> FileDialogs::makeDialog(QWidget* parent, const QString& caption, const QString& startDir,
                                                     bool directory, const QString& defaultSuffix)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, startDir);
    // Qt's own chooser: a desktop's native one speaks the system's language, not ours.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Must follow the option above, because a native dialog ignores a proxy model. The dialog is
    // the proxy's parent and deletes it.
    dialog->setProxyModel(new FileListInOurLocale(dialog.get()));
    if (directory) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(defaultSuffix);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setOption(QFileDialog::ReadOnly, false);
    }
    return dialog;
}

std::optional<QString> FileDialogs::recorded(const QString& caption, const QString& startDir)
{
    // Logged before an answer is looked up, so cancelled and unanswered requests are recorded too.
    requests_.append(caption + u'|' + startDir);
    if (answers_.empty())
        return std::nullopt;
    const Answer answer = answers_.front();
    // Answers are used up in the order they were set, a cancelled one included.
    answers_.pop_front();
    if (!answer.chosen)
        return std::nullopt;
    return answer.path;
}

std::optional<QString> FileDialogs::chooseDirectory(QWidget* parent, const QString& caption, const QString& startDir)
{
    if (recording_)
        return recorded(caption, startDir);
    const std::unique_ptr<QFileDialog> dialog = makeDialog(parent, caption, startDir, true);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // The dialog lists names decoded: one that is not UTF-8 comes back with U+FFFD.
    return ResolveDecodedFileName(dialog->selectedFiles().constFirst());
}

std::optional<QString> FileDialogs::chooseFile(QWidget* parent, const QString& caption, const QString& startDir,
                                               const QString& defaultSuffix)
{
    // The recorded path comes back exactly as set: neither the default suffix nor the name
    // resolution below is applied.
    if (recording_)
        return recorded(caption, startDir);
    const std::unique_ptr<QFileDialog> dialog = makeDialog(parent, caption, startDir, false, defaultSuffix);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return ResolveDecodedFileName(dialog->selectedFiles().constFirst());
}

} // namespace tallomir
