#pragma once
// Opening a file that must be an ordinary file: a FIFO put in a table's place would
// block an open for ever and a device would be read without end, so neither is opened
// for reading at all.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <sys/stat.h>

namespace tallomir {

// Opens `path` read-only (close-on-exec) and returns the descriptor, or -1 with the
// errno in *error and the cause in *why: for a name that is not an ordinary file "не
// является файлом: это канал (FIFO)" (a device, a folder, ...). The name is looked at first and never opened
// when it is not an ordinary file; what was opened is checked again, so a name swapped
// in between is refused as well. *info gets the opened file's status.
int OpenRegularFile(const std::filesystem::path& path, struct stat* info, int* error, QString* why);

// The whole content of the ordinary file `path` (opened as OpenRegularFile does); false
// with the cause in Russian in *why when it cannot be read, or is no ordinary file.
bool ReadRegularFile(const std::filesystem::path& path, QByteArray* bytes, QString* why = nullptr);

// Reads `fd` from its offset to its end into *bytes (emptied first); 0, or the errno of
// the read that failed (*bytes empty then).
int ReadToEnd(int fd, QByteArray* bytes);

// "канал (FIFO)", "символьное устройство", ...: what a name that is no ordinary file is.
QString FileKindText(mode_t mode);

} // namespace tallomir
