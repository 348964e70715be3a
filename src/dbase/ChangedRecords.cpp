#include "dbase/ChangedRecords.h"

#include "common/RegularFile.h"
#include "dbase/DbfFormat.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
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


// Lets go of the mapped pages of [from, until) once two megabytes are behind a reader
// going forward; the page that holds `from` is kept, another slice may still read it.
class Behind {
public:
    Behind(const unsigned char* bytes, std::size_t from)
        : bytes_(bytes), from_((from + MappedPageSize() - 1) / MappedPageSize() * MappedPageSize())
    {
    }

    void Release(std::size_t until)
    {
        constexpr std::size_t Step = std::size_t(2) << 20;
        if (until >= from_ + Step)
            from_ = ReleaseMappedPages(bytes_, from_, until);
    }

private:
    const unsigned char* bytes_;
    std::size_t from_;
};

constexpr unsigned char DeletedFlag = '*';
constexpr unsigned char EndMark = 0x1A;

} // namespace

std::optional<Changes> ChangedRecords(const std::filesystem::path& now, const std::filesystem::path& earlier,
                                      std::size_t share)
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
    const std::size_t most = std::max<std::size_t>(count / std::max<std::size_t>(share, 1), 64);

    // Slices of the records compared on several cores; runs of records compared at once,
    // record by record only where a run differs. Each slice counts its deleted records,
    // so that a changed record's live number is known without another pass.
    constexpr std::size_t RunRecords = 256;
    const std::size_t slices = count < 16 * 4096 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    struct Slice {
        std::vector<ChangedRecord> found;   // `live` counted from the slice's start
        std::size_t deleted = 0;
    };
    std::vector<Slice> parts(slices);
    std::atomic<bool> unlike{false};
    std::atomic<std::size_t> changed{0};
    const auto compare = [&](std::size_t slice) {
        Slice& part = parts[slice];
        const std::size_t first = count * slice / slices;
        const std::size_t end = count * (slice + 1) / slices;
        // The pages compared are let go as the slice goes on: two copies of a big balance
        // table would otherwise stay in the process's memory until the end of the pass.
        Behind behindA(a.bytes(), headerLength + first * recordLength);
        Behind behindB(b.bytes(), headerLength + first * recordLength);
        for (std::size_t run = first; run < end && !unlike.load(std::memory_order_relaxed); run += RunRecords) {
            const std::size_t runEnd = std::min(end, run + RunRecords);
            const std::size_t at = headerLength + run * recordLength;
            behindA.Release(at);
            behindB.Release(at);
            const bool same = std::memcmp(a.bytes() + at, b.bytes() + at, (runEnd - run) * recordLength) == 0;
            for (std::size_t record = run; record < runEnd; ++record) {
                const unsigned char* x = a.bytes() + headerLength + record * recordLength;
                const unsigned char* y = b.bytes() + headerLength + record * recordLength;
                // The reader takes a counted record that starts with the end mark for a
                // table cut short: that is for the reader to say.
                if (*x == EndMark) {
                    unlike = true;
                    return;
                }
                if (!same && std::memcmp(x, y, recordLength) != 0) {
                    // A record deleted or brought back moves every live record after it.
                    if (*x != *y || changed.fetch_add(1, std::memory_order_relaxed) >= most) {
                        unlike = true;
                        return;
                    }
                    if (*x != DeletedFlag)
                        part.found.push_back({record, record - first - part.deleted});
                }
                part.deleted += *x == DeletedFlag;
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
    Changes changes;
    std::size_t liveBefore = 0;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        for (ChangedRecord record : parts[slice].found) {
            record.live += liveBefore;
            changes.records.push_back(record);
        }
        liveBefore += count * (slice + 1) / slices - count * slice / slices - parts[slice].deleted;
    }
    changes.live = liveBefore;
    return changes;
}

FromEarlierTable::FromEarlierTable(const EarlierFiles& earlier, const std::filesystem::path& target,
                                   std::vector<NewField> fields, CodePage codePage)
    : target_(target), fields_(fields), codePage_(codePage)
{
    struct stat status {};
    int error = 0;
    QString why;
    fd_ = OpenRegularFile(earlier.target, &status, &error, &why);
    if (fd_ < 0)
        return;
    try {
        writer_.emplace(target, std::move(fields), codePage, FileSync::None);
        // This writer's header but for the date (bytes 1 to 3) and the count (4 to 7), and
        // nothing after the records but the end mark.
        const QByteArray header = writer_->header();
        QByteArray earlierHeader(header.size(), '\0');
        const auto* counted = reinterpret_cast<const unsigned char*>(earlierHeader.constData());
        const std::size_t recordLength = std::size_t(writer_->recordLength());
        if (::pread(fd_, earlierHeader.data(), std::size_t(header.size()), 0) != header.size()
            || earlierHeader[0] != header[0] || earlierHeader.sliced(8) != header.sliced(8))
            return;
        records_ = U32(counted + 4);
        firstRecord_ = header.size();
        if (std::uint64_t(status.st_size) != std::uint64_t(firstRecord_) + records_ * recordLength + 1)
            return;
        copier_ = std::thread([this] { Copy(); });
    } catch (...) {
        writer_.reset();   // no file to be made, or no thread: the caller converts every record
    }
}

bool FromEarlierTable::fits(const std::filesystem::path& target, const std::vector<NewField>& fields,
                            CodePage codePage) const
{
    std::error_code error;
    return fields == fields_ && codePage == codePage_ && std::filesystem::equivalent(target, target_, error)
           && !error;
}

FromEarlierTable::~FromEarlierTable()
{
    stop_ = true;
    if (copier_.joinable())
        copier_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

void FromEarlierTable::Copy()
{
    // Pieces of some megabytes: a stop comes soon, and each piece goes to disk while the
    // next is copied.
    const std::size_t piece = std::max<std::size_t>((std::size_t(16) << 20) / std::size_t(writer_->recordLength()), 1);
    try {
        for (std::size_t at = 0; at < records_; at += piece) {
            if (stop_)
                return;
            const std::size_t count = std::min(piece, records_ - at);
            writer_->appendRecordsFrom(fd_, firstRecord_ + qint64(at) * writer_->recordLength(), std::uint32_t(count));
            writer_->writeBehind();
        }
        copied_ = true;
    } catch (...) {
        // The caller converts every record, and reports what fails there.
    }
}

bool FromEarlierTable::finish(const Changes& changes,
                              const std::function<bool(DbfWriter::Block&, const ChangedRecord&)>& remake,
                              std::uint64_t* taken)
{
    if (!copier_.joinable())
        return false;
    copier_.join();
    if (!copied_ || records_ != changes.live)
        return false;
    try {
        DbfWriter::Block block(*writer_);
        for (const ChangedRecord& record : changes.records) {
            if (!remake(block, record))
                return false;
            writer_->replaceRecord(record.live, block);
        }
        writer_->commit();
    } catch (...) {
        return false;
    }
    if (taken)
        *taken = records_ - changes.records.size();
    return true;
}

} // namespace tallomir::dbase
