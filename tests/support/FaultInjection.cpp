/*
 * Stands in front of the C library's write, flush, close, rename and link calls and makes a chosen
 * one fail with a chosen errno. A wrapper works out which path the call touches, tells the plan's
 * observer about flushes, renames and links, asks whether this call is the one to fail, and
 * otherwise passes it to the real function. The plan and its counters sit in one process-wide
 * state under a mutex, with an atomic flag in front so that an unarmed process takes no lock. A
 * plan is armed by a FaultInjection object or, in the shim build, from the environment at load
 * time.
 */
#include "FaultInjection.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tallomir::testing {

namespace {

// The mutex guards the other fields. The plan's counts runs with it held, so counts must not
// itself make a call that is wrapped here: that would lock the same mutex again on the same
// thread.
struct State {
    std::mutex mutex;
    FaultPlan plan;
    int calls = 0;
    bool fired = false;
    std::string firedCall;
};

// Constant-initialised, so wrapped calls made before main already read false. It is set only after
// the plan is in place, and Decide reads it again under the mutex.
std::atomic<bool> armed{false};
// Set while the plan's observer runs: its own calls go straight through.
thread_local bool observing = false;

State& Shared()
{
    static State* state = new State;   // never destroyed: calls may come during exit
    return *state;
}

// RTLD_NEXT finds the definition after this object in the search order, the real one; calling the
// function by its plain name would come back to the wrapper.
template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// For descriptor 7 this reads the link /proc/self/fd/7. readlink adds no terminating zero, so the
// string is built from the returned length; a failure gives an empty path, which Countable turns
// down.
std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

// The descriptor's path when a call on it is one the plan may count.
bool Countable(int fd, FaultCall call, std::string& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // Regular files count only when opened for writing. Folders can only be opened for reading, so
    // they skip that test but count for flushes and closes alone. Pipes, sockets and terminals
    // never count, which keeps a test's console output out of the numbers.
    if (S_ISREG(info.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return false;
    } else if (!S_ISDIR(info.st_mode) || call == FaultCall::Write) {
        return false;
    }
    path = PathOf(fd);
    return !path.empty();
}

// With the working directory /tmp/t, "a.txt" becomes /tmp/t/a.txt; with a folder descriptor, that
// folder's path is the base. Symbolic links and ".." stay as the caller spelled them, so counts
// may see another spelling here than PathOf gives for the same file.
std::string AbsolutePath(const char* path, int dirfd = AT_FDCWD)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    std::string base;
    if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            base = cwd;
    } else {
        base = PathOf(dirfd);
    }
    return base + '/' + path;
}

// The errno the call fails with, or 0 when it goes through.
int Decide(FaultCall call, const std::string& path, const std::string& other = {})
{
    State& state = Shared();
    if (observing)
        return 0;
    // The flag is read again under the lock because the plan may have been disarmed since the
    // caller's quick check.
    std::lock_guard<std::mutex> locked(state.mutex);
    if (!armed.load() || !state.plan.counts)
        return 0;
    // A rename or link is one call even when counts accepts both of its names.
    if (!state.plan.counts(path) && (other.empty() || !state.plan.counts(other)))
        return 0;
    // With failAt 3, counted calls 1 and 2 go through, the third fails, and the fourth goes
    // through again: the fault strikes once, and the count runs on after it.
    ++state.calls;
    if (state.calls != state.plan.failAt)
        return 0;
    state.fired = true;
    state.firedCall = std::string(FaultCallName(call)) + ' ' + path + (other.empty() ? "" : " -> " + other);
    return state.plan.error;
}

int OnDescriptor(int fd, FaultCall call)
{
    if (!armed.load(std::memory_order_acquire) || observing)
        return 0;
    std::string path;
    return Countable(fd, call, path) ? Decide(call, path) : 0;
}

// Does not ask counts, so while the plan is armed a link of any path fails, and neither calls nor
// fired changes.
int LinkError()
{
    if (!armed.load(std::memory_order_acquire) || observing)
        return 0;
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    return state.plan.linkError;
}

// Hands `event` to the plan's observer when its file counts.
void Observe(const FileEvent& event)
{
    if (!armed.load(std::memory_order_acquire) || observing)
        return;
    // Copied under the lock and called after its release, so the observer may ask FaultInjection
    // for its counts without locking the state mutex twice.
    std::function<void(const FileEvent&)> observe;
    {
        State& state = Shared();
        std::lock_guard<std::mutex> locked(state.mutex);
        if (!state.plan.observe || !state.plan.counts
            || !(state.plan.counts(event.path) || (!event.other.empty() && state.plan.counts(event.other))))
            return;
        observe = state.plan.observe;
    }
    // One call at a time, whatever thread the file call came from.
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> serial(oneAtATime);
    // Set per thread: the observer's own file calls skip observing and counting, and so never wait
    // for the serial lock this thread already holds, while other threads' calls are still counted.
    observing = true;
    observe(event);
    observing = false;
}

// A flush of the descriptor's file or folder, for the observer.
void ObserveSync(int fd)
{
    if (!armed.load(std::memory_order_acquire) || observing)
        return;
    // Countable is not used here because a flush through a descriptor opened for reading matters
    // to the observer too, though it is not counted.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return;
    Observe({FaultCall::Sync, PathOf(fd), {}, S_ISDIR(info.st_mode)});
}

void ObserveNames(FaultCall call, const std::string& from, const std::string& to)
{
    if (armed.load(std::memory_order_acquire) && !observing)
        Observe({call, from, to, false});
}

// The 8 is two dots and six characters: for the name ost.xlsx, 8 long, .ost.xlsx.AbC123 is 16
// long. The size is compared first, which keeps the indexing after it in range.
bool IsTemporaryOf(std::string_view candidate, std::string_view name)
{
    // ".<name>." and mkstemp's six letters or digits.
    if (candidate.size() != name.size() + 8 || candidate[0] != '.' || candidate.substr(1, name.size()) != name
        || candidate[name.size() + 1] != '.')
        return false;
    // isalnum is undefined for negative values, which a plain char holding a UTF-8 byte can have,
    // hence the cast.
    for (const char c : candidate.substr(name.size() + 2))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Replaces any earlier plan and starts the counters from zero, so numbers of a previous injection
// do not carry over. The flag is raised last.
void Arm(FaultPlan plan)
{
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    state.plan = std::move(plan);
    state.calls = 0;
    state.fired = false;
    state.firedCall.clear();
    armed.store(true);
}

} // namespace

// The name is that of the kind, not of the function called: pwrite, writev and copy_file_range all
// appear as "write", fdatasync as "fsync".
const char* FaultCallName(FaultCall call)
{
    switch (call) {
    case FaultCall::Write: return "write";
    case FaultCall::Sync: return "fsync";
    case FaultCall::Close: return "close";
    case FaultCall::Rename: return "rename";
    case FaultCall::Link: return "link";
    }
    return "?";
}

FaultInjection::FaultInjection(FaultPlan plan) { Arm(std::move(plan)); }

// A thread already past the quick check waits for this lock and then finds the flag down or the
// plan empty, so its call goes through. Clearing the plan also releases what its functions
// captured.
FaultInjection::~FaultInjection()
{
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    armed.store(false);
    state.plan = {};
}

int FaultInjection::calls() const
{
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    return state.calls;
}

bool FaultInjection::fired() const
{
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    return state.fired;
}

std::string FaultInjection::firedCall() const
{
    State& state = Shared();
    std::lock_guard<std::mutex> locked(state.mutex);
    return state.firedCall;
}

// "/d/a/" is cut to "/d/a", which accepts /d/a and /d/a/x but not /d/ab, because the character
// after the prefix has to be a slash.
std::function<bool(std::string_view)> InFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return [folder](std::string_view path) {
        return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder
                                  && path[folder.size()] == '/');
    };
}

std::function<bool(std::string_view)> FileAndItsTemporaries(std::string path)
{
    const auto slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    return [path, folder, name](std::string_view candidate) {
        if (candidate == path || candidate == folder)
            return true;
        if (candidate.size() <= folder.size() + 1 || candidate.substr(0, folder.size() + 1) != folder + '/')
            return false;
        const std::string_view last = candidate.substr(folder.size() + 1);
        return last.find('/') == std::string_view::npos && IsTemporaryOf(last, name);
    };
}

#ifdef TALLOMIR_FAULT_SHIM
namespace {

// The plan of a process started with LD_PRELOAD: TALLOMIR_FAULT_PATH (a regular
// expression the whole path must match), TALLOMIR_FAULT_AT, TALLOMIR_FAULT_ERRNO,
// TALLOMIR_FAULT_LINK_ERRNO; at exit "<counted calls> <1 when the fault fired>" goes to
// the file TALLOMIR_FAULT_REPORT.
__attribute__((constructor)) void FaultPlanFromEnvironment()
{
    const char* pattern = std::getenv("TALLOMIR_FAULT_PATH");
    if (!pattern)
        return;
    // An unset variable gives 0, so a process given only the path pattern counts its calls and
    // fails none.
    const auto number = [](const char* name) {
        const char* text = std::getenv(name);
        return text ? std::atoi(text) : 0;
    };
    FaultPlan plan;
    plan.counts = [expression = std::regex(pattern)](std::string_view path) {
        return std::regex_match(path.begin(), path.end(), expression);
    };
    plan.failAt = number("TALLOMIR_FAULT_AT");
    plan.error = number("TALLOMIR_FAULT_ERRNO");
    plan.linkError = number("TALLOMIR_FAULT_LINK_ERRNO");
    // Armed directly, since a FaultInjection object would drop the plan at the end of this
    // function; it has to last until the process exits.
    Arm(std::move(plan));
}

// Seven counted calls with the fault fired are reported as "7 1". It runs at normal exit only: a
// process ended by _exit or a signal writes no report.
__attribute__((destructor)) void ReportFaults()
{
    const char* report = std::getenv("TALLOMIR_FAULT_REPORT");
    if (!report || !armed.load())
        return;
    State& state = Shared();
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%d %d\n", state.calls, state.fired ? 1 : 0);
    armed.store(false);
    const int fd = ::open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // The real write and close are called directly, so the report passes through no wrapper.
        static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
        next(fd, line, std::size_t(length));
        static auto close = Next<int (*)(int)>("close");
        close(fd);
    }
}

} // namespace
#endif

} // namespace tallomir::testing

using namespace tallomir::testing;

extern "C" {

// The real function is looked up once, on the first call. A failed call never reaches it, so no
// byte is written; the caller sees -1 and the plan's errno. The other write wrappers work the same
// way.
ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (const int error = OnDescriptor(fd, FaultCall::Write)) {
        errno = error;
        return -1;
    }
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (const int error = OnDescriptor(fd, FaultCall::Write)) {
        errno = error;
        return -1;
    }
    return next(fd, data, size, offset);
}

// A name of its own in the C library, used by code built for 64-bit file offsets; without this
// wrapper such writes would go uncounted.
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (const int error = OnDescriptor(fd, FaultCall::Write)) {
        errno = error;
        return -1;
    }
    return next(fd, data, size, offset);
}

// One call counts once, however many parts it gathers.
ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (const int error = OnDescriptor(fd, FaultCall::Write)) {
        errno = error;
        return -1;
    }
    return next(fd, parts, count);
}

// Only the target descriptor is judged; the source is merely read.
ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned int flags)
{
    static const auto next =
        Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    if (const int error = OnDescriptor(out, FaultCall::Write)) {
        errno = error;
        return -1;
    }
    return next(in, inOffset, out, outOffset, length, flags);
}

// The observer hears the flush before the verdict, so it is told even of one that then fails.
int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    ObserveSync(fd);
    if (const int error = OnDescriptor(fd, FaultCall::Sync)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    ObserveSync(fd);
    if (const int error = OnDescriptor(fd, FaultCall::Sync)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    // Decided while the descriptor is still open, since its path cannot be read from /proc
    // afterwards. The real close runs even when a failure is reported, so no descriptor leaks.
    const int error = OnDescriptor(fd, FaultCall::Close);
    // The descriptor is gone whatever close reports.
    const int result = next(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}

// On a planned failure the real rename is not called and both names stay as they were, though the
// observer has already heard of it.
int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    ObserveNames(FaultCall::Rename, AbsolutePath(from), AbsolutePath(to));
    if (armed.load(std::memory_order_acquire))
        if (const int error = Decide(FaultCall::Rename, AbsolutePath(from), AbsolutePath(to))) {
            errno = error;
            return -1;
        }
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    ObserveNames(FaultCall::Rename, AbsolutePath(from, fromDir), AbsolutePath(to, toDir));
    if (armed.load(std::memory_order_acquire))
        if (const int error = Decide(FaultCall::Rename, AbsolutePath(from, fromDir), AbsolutePath(to, toDir))) {
            errno = error;
            return -1;
        }
    return next(fromDir, from, toDir, to);
}

// The flags go to the real call but not into the event, so an exchange of two names looks like a
// plain rename to the observer.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    ObserveNames(FaultCall::Rename, AbsolutePath(from, fromDir), AbsolutePath(to, toDir));
    if (armed.load(std::memory_order_acquire))
        if (const int error = Decide(FaultCall::Rename, AbsolutePath(from, fromDir), AbsolutePath(to, toDir))) {
            errno = error;
            return -1;
        }
    return next(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    ObserveNames(FaultCall::Link, AbsolutePath(from), AbsolutePath(to));
    // Comes before Decide, so a link refused this way does not use up the failAt count.
    if (const int error = LinkError()) {
        errno = error;
        return -1;
    }
    if (armed.load(std::memory_order_acquire))
        if (const int error = Decide(FaultCall::Link, AbsolutePath(from), AbsolutePath(to))) {
            errno = error;
            return -1;
        }
    return next(from, to);
}

// Same order as link: observer, then linkError, then the counted fault. A source given as
// /proc/self/fd/7 is passed on in that spelling, so such a link is recognised by its target name.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    ObserveNames(FaultCall::Link, AbsolutePath(from, fromDir), AbsolutePath(to, toDir));
    if (const int error = LinkError()) {
        errno = error;
        return -1;
    }
    if (armed.load(std::memory_order_acquire))
        if (const int error = Decide(FaultCall::Link, AbsolutePath(from, fromDir), AbsolutePath(to, toDir))) {
            errno = error;
            return -1;
        }
    return next(fromDir, from, toDir, to, flags);
}

} // extern "C"
