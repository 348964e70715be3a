#pragma once
// The reason of a failed system call as the user reads it: in Russian, saying what is
// wrong with the place (no room, no permission, read-only) rather than the C library's
// English text.

#include <QString>

namespace tallomir {

// "нет места на диске", "нет прав доступа", "файловая система доступна только для чтения",
// ...; for an errno without a Russian text of its own, the system's text with its number.
QString SystemErrorText(int error);

// True when the error lies with the place being written (room, permission, read-only),
// not with what is being read.
bool IsWriteSideError(int error);

} // namespace tallomir
