#pragma once
// Every file the program writes goes through here, so that nothing is ever lost.

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace tallomir {

// Whether a new file is flushed to disk before it is renamed over the old one. Files that
// are rebuilt from their sources on every run (the working tables) need not wait for the
// disk: the rename alone keeps a reader from ever seeing half a file.
enum class FileSync { ToDisk, None };

// Makes `bytes` the new content of `path`: written under a temporary name in the same
// directory, flushed to disk, then renamed over the old file, so that a failure or a
// crash midway leaves the previous file whole and no half-written one. Returns false
// on failure, with the system's reason in *reason when given; never throws.
bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason = nullptr,
                 FileSync sync = FileSync::ToDisk);

// The same for a file written piece by piece: open(), write() and seek() as on a file,
// then commit() renames it into place. Destroyed (or cancelled) before commit(), it
// removes the temporary file and leaves the old one as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path, FileSync sync = FileSync::ToDisk);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool seek(qint64 position);
    bool commit();
    void cancel();
    QString errorString() const;

private:
    QString path_;
    FileSync sync_;
    std::unique_ptr<QSaveFile> synced_;
    std::unique_ptr<QTemporaryFile> unsynced_;
    QString error_;
    bool done_ = false;

    QFileDevice& device() const;
};

} // namespace tallomir
