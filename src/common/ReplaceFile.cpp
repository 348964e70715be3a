#include "common/ReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tallomir {

bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason, FileSync sync)
{
    ReplacingFile file(path, sync);
    const bool written = file.open() && file.write(bytes.data(), bytes.size()) && file.commit();
    if (!written) {
        if (reason)
            *reason = file.errorString();
        file.cancel();
    }
    return written;
}

ReplacingFile::ReplacingFile(const QString& path, FileSync sync) : path_(path), sync_(sync)
{
    if (sync_ == FileSync::ToDisk) {
        // QSaveFile writes beside the target, syncs to disk and renames only in commit().
        synced_ = std::make_unique<QSaveFile>(path_);
        synced_->setDirectWriteFallback(false);
    } else {
        // Hidden, beside the target, named as the copies of the snapshot name theirs.
        const QFileInfo target(path_);
        unsynced_ = std::make_unique<QTemporaryFile>(
            target.dir().filePath(u'.' + target.fileName() + QStringLiteral(".XXXXXX")));
    }
}

ReplacingFile::~ReplacingFile() { cancel(); }

QFileDevice& ReplacingFile::device() const
{
    if (synced_)
        return *synced_;
    return *unsynced_;
}

bool ReplacingFile::open()
{
    if (!device().open(QIODevice::WriteOnly))
        return false;
    if (unsynced_) {
        // Readable by others as any file the program writes, not only by its owner.
        unsynced_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther);
    }
    return true;
}

bool ReplacingFile::write(const char* data, qint64 size)
{
    return device().write(data, size) == size;
}

bool ReplacingFile::seek(qint64 position) { return device().seek(position); }

bool ReplacingFile::commit()
{
    if (done_)
        return false;
    if (synced_) {
        done_ = true;
        return synced_->commit();
    }
    const QString temporary = unsynced_->fileName();
    const bool flushed = unsynced_->flush();
    unsynced_->close();
    if (!flushed || unsynced_->error() != QFileDevice::NoError) {
        error_ = unsynced_->errorString();
        cancel();
        return false;
    }
    // rename(2) replaces the old file in one step; QFile::rename would not overwrite it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path_).constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        cancel();
        return false;
    }
    unsynced_->setAutoRemove(false);
    done_ = true;
    return true;
}

void ReplacingFile::cancel()
{
    if (done_)
        return;
    done_ = true;
    if (synced_) {
        synced_->cancelWriting();
        return;
    }
    unsynced_->close();
    unsynced_->remove();
}

QString ReplacingFile::errorString() const
{
    if (!error_.isEmpty())
        return error_;
    return device().errorString();
}

} // namespace tallomir
