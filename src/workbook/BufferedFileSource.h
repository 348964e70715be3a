#pragma once
// A file descriptor as a libzip source, read through 1 MiB buffers. libzip's own file
// source moves data in 4 KiB steps, which made copying the untouched sheets of a large
// workbook cost more than writing the new one.

#include <zip.h>

namespace tallomir {

class ReplacingFile;

// Reads `fd` (seekable, opened by the caller, who closes it after the source is freed).
// Returns nullptr with `error` set on failure.
zip_source_t* CreateBufferedFileSource(int fd, zip_error_t* error);

// A source libzip writes a new archive into: the bytes go through `file` (opened by the
// caller, who commits it after zip_close), in 1 MiB pieces, every write checked there.
zip_source_t* CreateReplacingFileSource(ReplacingFile& file, zip_error_t* error);

} // namespace tallomir
