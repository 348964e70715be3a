#include "workbook/BufferedFileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tallomir {

namespace {

constexpr std::size_t BufferSize = 1 << 20;

struct FileSource {
    int fd = -1;
    bool writable = false;
    zip_uint64_t size = 0;           // of the file as read
    zip_uint64_t position = 0;       // reading
    std::unique_ptr<char[]> readBuffer;
    zip_uint64_t readStart = 0;
    std::size_t readLength = 0;
    std::unique_ptr<char[]> writeBuffer;
    zip_uint64_t writeStart = 0;     // file offset of writeBuffer[0]
    std::size_t writeLength = 0;
    zip_uint64_t writtenEnd = 0;
    zip_error_t error;

    zip_int64_t fail(int zipCode)
    {
        zip_error_set(&error, zipCode, errno);
        return -1;
    }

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
            const ssize_t got = ::pread(fd, readBuffer.get(), BufferSize, static_cast<off_t>(position));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return fail(ZIP_ER_READ);
            }
            if (got == 0)
                break;
            readStart = position;
            readLength = static_cast<std::size_t>(got);
        }
        return static_cast<zip_int64_t>(done);
    }

    bool flush()
    {
        std::size_t done = 0;
        while (done < writeLength) {
            const ssize_t put = ::pwrite(fd, writeBuffer.get() + done, writeLength - done,
                                         static_cast<off_t>(writeStart + done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                fail(ZIP_ER_WRITE);
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        writeStart += writeLength;
        writeLength = 0;
        writtenEnd = std::max(writtenEnd, writeStart);
        return true;
    }

    zip_int64_t write(const char* data, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        while (done < length) {
            if (writeLength == BufferSize && !flush())
                return -1;
            const std::size_t n = static_cast<std::size_t>(std::min<zip_uint64_t>(length - done, BufferSize - writeLength));
            std::memcpy(writeBuffer.get() + writeLength, data + done, n);
            writeLength += n;
            done += n;
        }
        return static_cast<zip_int64_t>(length);
    }
};

zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* file = static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: file->position = 0; return 0;
    case ZIP_SOURCE_READ: return file->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = file->size;
        st->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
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
    case ZIP_SOURCE_SUPPORTS: return file->writable ? ZIP_SOURCE_SUPPORTS_WRITABLE : ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_BEGIN_WRITE:
        if (!file->writeBuffer)
            file->writeBuffer.reset(new char[BufferSize]);
        file->writeStart = file->writeLength = 0;
        file->writtenEnd = 0;
        return ::ftruncate(file->fd, 0) == 0 ? 0 : file->fail(ZIP_ER_WRITE);
    case ZIP_SOURCE_WRITE: return file->write(static_cast<const char*>(data), length);
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(file->writeStart + file->writeLength);
    case ZIP_SOURCE_SEEK_WRITE: {
        if (!file->flush())
            return -1;
        const zip_int64_t to =
            zip_source_seek_compute_offset(file->writeStart, file->writtenEnd, data, length, &file->error);
        if (to < 0)
            return -1;
        file->writeStart = static_cast<zip_uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!file->flush())
            return -1;
        if (::ftruncate(file->fd, static_cast<off_t>(file->writtenEnd)) != 0 || ::fsync(file->fd) != 0)
            return file->fail(ZIP_ER_WRITE);
        file->size = file->writtenEnd;
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE: file->writeLength = 0; return 0;
    case ZIP_SOURCE_REMOVE: return 0;   // the caller owns the file and removes it
    default: zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

} // namespace

zip_source_t* CreateBufferedFileSource(int fd, bool writable, zip_error_t* error)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        zip_error_set(error, ZIP_ER_READ, errno);
        return nullptr;
    }
    auto* file = new FileSource;
    file->fd = fd;
    file->writable = writable;
    file->size = static_cast<zip_uint64_t>(st.st_size);
    zip_error_init(&file->error);
    zip_source_t* source = zip_source_function_create(Callback, file, error);
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
    }
    return source;
}

} // namespace tallomir
