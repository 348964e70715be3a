#include "dbase/ChangedRecords.h"

#include "common/RegularFile.h"
#include "dbase/DbfFormat.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace tallomir::dbase {

namespace {

// A whole file mapped for reading, or nothing.
class Mapped {
public:
    explicit Mapped(const std::filesystem::path& path)
    {
        struct stat status {};
        int error = 0;
        QString why;
        const int fd = OpenRegularFile(path, &status, &error, &why);
        if (fd < 0)
            return;
        if (status.st_size > 0) {
            void* at = ::mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
            if (at != MAP_FAILED) {
                bytes_ = static_cast<const unsigned char*>(at);
                size_ = std::size_t(status.st_size);
                ::madvise(at, size_, MADV_SEQUENTIAL);
            }
        }
        ::close(fd);
    }
    ~Mapped()
    {
        if (bytes_)
            ::munmap(const_cast<unsigned char*>(bytes_), size_);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;

    const unsigned char* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::size_t U16(const unsigned char* p) { return std::size_t(p[0]) | std::size_t(p[1]) << 8; }

constexpr unsigned char DeletedFlag = '*';

} // namespace

std::optional<std::vector<std::size_t>> ChangedRecords(const std::filesystem::path& now,
                                                       const std::filesystem::path& earlier, std::size_t most)
{
    const Mapped a(now);
    const Mapped b(earlier);
    if (!a.bytes() || !b.bytes() || a.size() != b.size() || a.size() < std::size_t(HeaderSize))
        return std::nullopt;
    const std::size_t count = U32(a.bytes() + 4);
    const std::size_t headerLength = U16(a.bytes() + 8);
    const std::size_t recordLength = U16(a.bytes() + 10);
    // Bytes 1 to 3 are the date of the last update, which says nothing about a record.
    if (recordLength == 0 || headerLength < std::size_t(HeaderSize) || headerLength > a.size()
        || count > (a.size() - headerLength) / recordLength || a.bytes()[0] != b.bytes()[0]
        || std::memcmp(a.bytes() + 4, b.bytes() + 4, headerLength - 4) != 0)
        return std::nullopt;

    // Slices of the records compared on several cores; runs of records compared at once,
    // record by record only where a run differs.
    constexpr std::size_t RunRecords = 256;
    const std::size_t slices = count < 16 * 4096 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::vector<std::size_t>> found(slices);
    std::atomic<bool> unlike{false};
    std::atomic<std::size_t> changed{0};
    const auto compare = [&](std::size_t slice) {
        const std::size_t first = count * slice / slices;
        const std::size_t end = count * (slice + 1) / slices;
        for (std::size_t run = first; run < end && !unlike.load(std::memory_order_relaxed); run += RunRecords) {
            const std::size_t runEnd = std::min(end, run + RunRecords);
            const std::size_t at = headerLength + run * recordLength;
            if (std::memcmp(a.bytes() + at, b.bytes() + at, (runEnd - run) * recordLength) == 0)
                continue;
            for (std::size_t record = run; record < runEnd; ++record) {
                const unsigned char* x = a.bytes() + headerLength + record * recordLength;
                const unsigned char* y = b.bytes() + headerLength + record * recordLength;
                if (std::memcmp(x, y, recordLength) == 0)
                    continue;
                // A record deleted or brought back moves every live record after it.
                if (*x != *y || changed.fetch_add(1, std::memory_order_relaxed) >= most) {
                    unlike = true;
                    return;
                }
                if (*x != DeletedFlag)
                    found[slice].push_back(record);
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t slice = 1; slice < slices; ++slice)
            helpers.emplace_back(compare, slice);
    } catch (const std::system_error&) {
        unlike = true;   // no thread to be had: the caller converts every record
    }
    compare(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (unlike)
        return std::nullopt;
    std::vector<std::size_t> records;
    for (const std::vector<std::size_t>& part : found)
        records.insert(records.end(), part.begin(), part.end());
    return records;
}

} // namespace tallomir::dbase
