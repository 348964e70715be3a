#pragma once
// A file descriptor as a libzip source, read and written through 1 MiB buffers. libzip's
// own file source moves data in 4 KiB steps, which made copying the untouched sheets of a
// large workbook cost more than writing the new one.

#include <zip.h>

namespace tallomir {

// Reads `fd` (seekable, opened by the caller, who closes it after the source is freed).
// With `writable`, libzip writes the archive into `fd` from offset 0 and the commit
// flushes it to disk (fsync). Returns nullptr with `error` set on failure.
zip_source_t* CreateBufferedFileSource(int fd, bool writable, zip_error_t* error);

} // namespace tallomir
