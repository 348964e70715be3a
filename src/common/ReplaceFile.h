#pragma once
// Every file the program writes goes through here, so that nothing is ever lost.

#include <QByteArrayView>
#include <QString>

namespace tallomir {

// Makes `bytes` the new content of `path`: written under a temporary name in the same
// directory, flushed to disk, then renamed over the old file, so that a failure or a
// crash midway leaves the previous file whole and no half-written one. Returns false
// on failure, with the system's reason in *reason when given; never throws.
bool ReplaceFile(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

} // namespace tallomir
