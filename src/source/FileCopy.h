#pragma once
// Copying a file over another without ever leaving a half-written file under the
// target's name.

#include <QString>
#include <filesystem>

namespace tallomir {

// Copies `source` to a temporary name in the target's directory and renames it over
// `target`; the copy keeps the source's last-write time (the balance date is read from
// it) and gets ordinary read-write permissions whatever the source had. The source is
// only read. On failure returns false, removes the temporary file, leaves any old target
// as it was and, when `why` is given, puts the system's reason there.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       QString* why = nullptr);

} // namespace tallomir
