#include "source/FileCopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallomir {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; a failing close of a written file means its data may not have landed.
    bool reset()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Everything up to the end of the file as it is while we read, so a table the
// accounting program is still appending to is copied as far as it goes.
bool CopyContents(int from, int to)
{
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false;
            buffer.resize(1 << 20);
        }
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

} // namespace

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       QString* why)
{
    std::string temporary;
    const auto fail = [&](int error) {
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };

    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid())
        return fail(errno);
    struct stat fromStat {};
    if (::fstat(from.get(), &fromStat) != 0)
        return fail(errno);
    if (!S_ISREG(fromStat.st_mode))
        return fail(EISDIR);

    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path()
                                                                     : std::filesystem::path(".");
    temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!to.valid()) {
        const int error = errno;
        temporary.clear();
        return fail(error);
    }

    if (!CopyContents(from.get(), to.get()))
        return fail(errno);
    if (::fchmod(to.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0)
        return fail(errno);
    const struct timespec times[2] = {fromStat.st_atim, fromStat.st_mtim};
    if (::futimens(to.get(), times) != 0)
        return fail(errno);
    if (!to.reset())
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    return true;
}

} // namespace tallomir
