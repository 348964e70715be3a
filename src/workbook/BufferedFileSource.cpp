/*
 * Supplies libzip with two sources of its own: one reads an archive from an open descriptor, the
 * other writes a new archive through a ReplacingFile. Each pairs a state object on the heap with a
 * callback that answers libzip's commands, and the callback deletes the state on ZIP_SOURCE_FREE.
 * Both keep their own offset and move data through a buffer of BufferSize bytes. A failed command
 * returns -1 and leaves its cause in the state, where libzip fetches it with ZIP_SOURCE_ERROR.
 */
#include "workbook/BufferedFileSource.h"

#include "common/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tallomir {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

// The buffer holds the file's bytes from readStart up to readStart + readLength. The position
// moves independently of it, so a seek that lands inside this window costs no new read.
struct FileSource {
    int fd = -1;
    zip_uint64_t size = 0;           // of the file as read
    zip_uint64_t position = 0;
    std::unique_ptr<char[]> readBuffer;
    zip_uint64_t readStart = 0;
    std::size_t readLength = 0;
    zip_error_t error;

    // Copies from the buffer and refills it whenever the position lies outside. With the first
    // 1048576 bytes buffered and the position at 1048570, a request for 10 bytes copies 6, refills
    // from 1048576 and copies the other 4. At the end of the file it returns fewer bytes than
    // asked, down to 0.
    zip_int64_t read(char* out, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length && position < size) {
            if (position >= readStart && position < readStart + readLength) {
                const std::size_t n = static_cast<std::size_t>(
                    std::min<zip_uint64_t>(length - done, readStart + readLength - position));
                std::memcpy(out + done, readBuffer.get() + (position - readStart), n);
                done += n;
                position += n;
                continue;
            }
            if (!readBuffer)
                readBuffer.reset(new char[BufferSize]);
            // pread takes the offset as an argument and leaves the descriptor's own offset alone.
            // A short read does no harm: the window is set to what arrived, and the loop continues
            // behind it.
            const ssize_t got = ::pread(fd, readBuffer.get(), BufferSize, static_cast<off_t>(position));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                zip_error_set(&error, ZIP_ER_READ, errno);
                return -1;
            }
            // The file has become shorter than the size taken at creation. Without this break the
            // position would stay below `size` and the loop would never end.
            if (got == 0)
                break;
            readStart = position;
            readLength = static_cast<std::size_t>(got);
        }
        return static_cast<zip_int64_t>(done);
    }
};

zip_int64_t ReadCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* file = static_cast<FileSource*>(state);
    switch (command) {
    // Opening rewinds, but the buffered window stays valid and is used again.
    case ZIP_SOURCE_OPEN: file->position = 0; return 0;
    case ZIP_SOURCE_READ: return file->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = file->size;
        // Only the size is filled in, so only the size is marked as valid.
        st->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
        // Refuses a target outside 0 to `size` and then sets the error itself.
        const zip_int64_t to = zip_source_seek_compute_offset(file->position, file->size, data, length, &file->error);
        if (to < 0)
            return -1;
        file->position = static_cast<zip_uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(file->position);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&file->error);
        delete file;
        return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default: zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The archive libzip writes: nothing to read (it starts empty), every byte buffered and
// handed to the replacing file at its offset.
struct TargetSink {
    ReplacingFile* file = nullptr;
    std::unique_ptr<char[]> buffer;
    zip_uint64_t bufferStart = 0;    // file offset of buffer[0]
    std::size_t bufferLength = 0;
    // The highest offset flushed so far, used as the file's length when a seek is computed.
    zip_uint64_t writtenEnd = 0;
    zip_error_t error;

    // Writes the buffer at its own offset and moves bufferStart behind it. After 300 bytes from
    // offset 0, bufferStart and writtenEnd are both 300; 4 bytes then rewritten at offset 10 leave
    // bufferStart at 14 and writtenEnd at 300. With an empty buffer nothing is written and the
    // call succeeds.
    bool flush()
    {
        if (bufferLength > 0
            && !(file->seek(static_cast<qint64>(bufferStart))
                 && file->write(buffer.get(), static_cast<qint64>(bufferLength)))) {
            zip_error_set(&error, ZIP_ER_WRITE, file->error());
            return false;
        }
        bufferStart += bufferLength;
        bufferLength = 0;
        writtenEnd = std::max(writtenEnd, bufferStart);
        return true;
    }

    zip_int64_t write(const char* data, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length) {
            // A full buffer is flushed only when more bytes follow, so a write error may surface
            // in a later write, a seek or the commit.
            if (bufferLength == BufferSize && !flush())
                return -1;
            const std::size_t n =
                static_cast<std::size_t>(std::min<zip_uint64_t>(length - done, BufferSize - bufferLength));
            std::memcpy(buffer.get() + bufferLength, data + done, n);
            bufferLength += n;
            done += n;
        }
        return static_cast<zip_int64_t>(length);
    }
};

zip_int64_t WriteCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* sink = static_cast<TargetSink*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_READ: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = 0;
        st->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: return 0;
    case ZIP_SOURCE_TELL: return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&sink->error);
        delete sink;
        return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_BEGIN_WRITE:
        if (!sink->buffer)
            sink->buffer.reset(new char[BufferSize]);
        // Writing starts at offset 0 with an empty buffer; the memory of an earlier run is used
        // again.
        sink->bufferStart = sink->bufferLength = 0;
        sink->writtenEnd = 0;
        return 0;
    case ZIP_SOURCE_WRITE: return sink->write(static_cast<const char*>(data), length);
    // Counts the bytes still in the buffer, which libzip regards as written.
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(sink->bufferStart + sink->bufferLength);
    case ZIP_SOURCE_SEEK_WRITE: {
        // The buffer is one unbroken run of bytes, so it must go out at its old offset before the
        // position jumps. The flush also brings writtenEnd up to date, which a seek from the end
        // relies on.
        if (!sink->flush())
            return -1;
        const zip_int64_t to =
            zip_source_seek_compute_offset(sink->bufferStart, sink->writtenEnd, data, length, &sink->error);
        if (to < 0)
            return -1;
        sink->bufferStart = static_cast<zip_uint64_t>(to);
        return 0;
    }
    // The file is committed by its owner once zip_close has returned: only then is it whole.
    case ZIP_SOURCE_COMMIT_WRITE: return sink->flush() ? 0 : -1;
    // Drops only what is still buffered; pieces flushed earlier remain in the file, whose commit
    // is left to its owner.
    case ZIP_SOURCE_ROLLBACK_WRITE: sink->bufferLength = 0; return 0;
    case ZIP_SOURCE_REMOVE: return 0;
    default: zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

} // namespace

zip_source_t* CreateBufferedFileSource(int fd, zip_error_t* error)
{
    struct stat st {};
    // The size is taken once, here; bytes appended to the file later are not read.
    if (::fstat(fd, &st) != 0) {
        zip_error_set(error, ZIP_ER_READ, errno);
        return nullptr;
    }
    auto* file = new FileSource;
    file->fd = fd;
    file->size = static_cast<zip_uint64_t>(st.st_size);
    zip_error_init(&file->error);
    zip_source_t* source = zip_source_function_create(ReadCallback, file, error);
    // Without a source no ZIP_SOURCE_FREE will ever arrive, so the state is deleted here. After
    // success it belongs to the source.
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
    }
    return source;
}

zip_source_t* CreateReplacingFileSource(ReplacingFile& file, zip_error_t* error)
{
    auto* sink = new TargetSink;
    // Only the address is kept, so `file` must stay alive until libzip is done with the source.
    sink->file = &file;
    zip_error_init(&sink->error);
    zip_source_t* source = zip_source_function_create(WriteCallback, sink, error);
    if (!source) {
        zip_error_fini(&sink->error);
        delete sink;
    }
    return source;
}

} // namespace tallomir
