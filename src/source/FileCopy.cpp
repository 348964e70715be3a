#include "source/FileCopy.h"

#include "common/FileName.h"
#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "common/SystemErrorText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <time.h>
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

// SMB clients without server inode numbers make them up, and they may differ between
// two looks at the same file: there a changed inode alone is no change.
bool InodesAreStable(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type != 0xFF534D42UL && type != 0xFE534D42UL && type != 0x517BUL;
}

bool SameVersion(const FileIdentity& a, const FileIdentity& b, bool compareInodes)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs
           && (!compareInodes || (a.device == b.device && a.inode == b.inode));
}

// A file last written within the clock's tick may be written again without its time
// changing, so a copy of it proves nothing. (A share whose clock runs ahead of ours shows
// times in the future; those are taken as they are rather than refused for ever.)
bool WrittenThisTick(const FileIdentity& id)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return id.modifiedNs <= nowNs
           && nowNs - id.modifiedNs < std::chrono::nanoseconds(YoungFileWindow).count();
}

// One attempt; Changing when the source is not the same file after the copy as before.
CopyReport CopyOnce(const std::filesystem::path& source, const std::filesystem::path& target,
                    const std::function<void()>& afterReading)
{
    CopyReport report;
    const auto fail = [&](CopyFailure failure, int error, const QString& why = QString()) {
        report.failure = failure;
        report.why = why.isEmpty() ? SystemErrorText(error) : why;
        return report;
    };

    struct stat before {};
    int openError = 0;
    QString why;
    Descriptor from(OpenRegularFile(source, &before, &openError, &why));
    if (!from.valid())
        return fail(CopyFailure::Source, openError, why);
    report.source = IdentityOf(before);
    const bool young = WrittenThisTick(report.source);

    // Rebuilt from the source whenever it is lost: not flushed to disk, only renamed into place.
    ReplacingFile copy(FileNameFromNative(QByteArrayView(target.native())), FileSync::None);
    if (!copy.open())
        return fail(CopyFailure::Target, copy.error());
    bool readFailed = false;
    if (!copy.copyFrom(from.get(), &readFailed))
        return fail(readFailed ? CopyFailure::Source : CopyFailure::Target, copy.error());
    if (afterReading)
        afterReading();

    // The same file, through the descriptor, and still the file of that name.
    struct stat afterOpen {};
    struct stat afterName {};
    const bool compareInodes = InodesAreStable(from.get());
    if (::fstat(from.get(), &afterOpen) != 0)
        return fail(CopyFailure::Source, errno);
    const bool named = ::stat(source.c_str(), &afterName) == 0;
    if (!SameVersion(IdentityOf(afterOpen), report.source, true)
        || !named || !SameVersion(IdentityOf(afterName), report.source, compareInodes) || young)
        return fail(CopyFailure::Changing, 0, QStringLiteral("файл изменяется во время копирования"));

    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat copied {};
    if (!copy.setMode(S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) || !copy.setTimes(times) || !copy.status(&copied)
        || !copy.commit())
        return fail(CopyFailure::Target, copy.error());
    report.copy = IdentityOf(copied);
    return report;
}

} // namespace

FileIdentity IdentityOf(const struct stat& status)
{
    FileIdentity identity;
    identity.device = std::uint64_t(status.st_dev);
    identity.inode = std::uint64_t(status.st_ino);
    identity.size = std::int64_t(status.st_size);
    identity.modifiedNs = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

FileIdentity IdentityOfFile(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return IdentityOf(status);
}

CopyReport CopyFileConsistently(const std::filesystem::path& source, const std::filesystem::path& target,
                                CopyAttempts attempts)
{
    CopyReport report;
    for (int attempt = 0; attempt < std::max(attempts.attempts, 1); ++attempt) {
        // The first pause only lets a file written just now age past the clock's tick;
        // a file still being written gets the longer ones.
        if (attempt > 0)
            std::this_thread::sleep_for(attempt == 1 ? std::min(attempts.pause, std::chrono::milliseconds(30))
                                                     : attempts.pause);
        report = CopyOnce(source, target, attempts.afterReading);
        if (report.failure != CopyFailure::Changing)
            break;
    }
    return report;
}

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target, QString* why)
{
    const CopyReport report = CopyFileConsistently(source, target);
    if (!report.ok() && why)
        *why = report.why;
    return report.ok();
}

std::optional<std::filesystem::path> RetireForLater(const std::filesystem::path& target, std::int64_t threshold)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < threshold)
        return std::nullopt;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string suffix(6, 'r');
        for (std::size_t i = 1; i < suffix.size(); ++i)
            suffix[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const std::filesystem::path retired = target.parent_path() / ("." + target.filename().string() + "." + suffix);
        if (::link(target.c_str(), retired.c_str()) == 0)
            return retired;
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

void RemoveRetired(const std::vector<std::filesystem::path>& retired)
{
    for (const std::filesystem::path& file : retired)
        ::unlink(file.c_str());   // already gone when a later copy found it stale
}

int RemoveStaleCopies(const std::filesystem::path& directory)
{
    // The name Temporary() gives: a hidden copy of a table with mkostemp's six characters.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.dbf\\.[A-Za-z0-9]{6}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const QString name = QString::fromStdString(it->path().filename().string());
        std::error_code kind;
        if (!pattern.match(name).hasMatch() || !it->is_regular_file(kind) || kind)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace tallomir
