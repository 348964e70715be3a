#pragma once
// The two single-byte code pages the program meets on disk: Windows-1251 (its own
// configuration and log files) and 866 (the accounting tables). Bytes below 0x80 are
// ASCII in both.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tallomir {

enum class CodePage { Cp866, Cp1251 };

QString Decode(CodePage codePage, QByteArrayView bytes);

// A character the code page cannot hold is written as '?'; *lossless (when given) is
// set to false if that happened.
QByteArray Encode(CodePage codePage, const QString& text, bool* lossless = nullptr);

} // namespace tallomir
