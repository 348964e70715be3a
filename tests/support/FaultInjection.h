#pragma once
// Failing the N-th write, flush, close, rename or link of the files a test names, as a
// full disk, a failing disk or a quota would (the manner of SQLite's I/O-error tests).
//
// The calls are caught at the C library's boundary: FaultInjection.cpp defines write,
// pwrite, writev, copy_file_range, fsync, fdatasync, close, rename(at), link(at) and
// hands each to the real one unless the armed plan says it fails. Linked into a test
// binary it catches every call of the process; built as libtallomir_faults.so it is put
// before a tallomir-cli process with LD_PRELOAD and takes its plan from the environment
// (see FaultPlanFromEnvironment). Calls the C library makes inside itself (stdio's
// flushes) are not seen: the program writes none of its files that way.

#include <functional>
#include <string>
#include <string_view>

namespace tallomir::testing {

enum class FaultCall { Write, Sync, Close, Rename, Link };
const char* FaultCallName(FaultCall call);

// A call that decides what the disk holds after a power loss, as a power-loss test
// replays it: a flush of a file or a folder, a rename, a link.
struct FileEvent {
    FaultCall call = FaultCall::Sync;   // Sync, Rename or Link
    std::string path;                   // the file or folder; the first name of a rename or link
    std::string other;                  // the second name of a rename or link
    bool folder = false;                // a Sync of a folder
};

struct FaultPlan {
    // Which calls count: those whose file (the descriptor's, or either name of a rename
    // or link) this says yes to. Descriptors count only when they are written files or
    // folders (a close of a file opened for reading is no write).
    std::function<bool(std::string_view path)> counts;
    // The counted call that fails, from 1; 0 fails none (a run that only counts).
    int failAt = 0;
    int error = 0;
    // Every link fails with this, uncounted (a file system without hard links); 0: none.
    int linkError = 0;
    // Hears every flush (of a file opened in any way, or a folder), rename and link whose
    // file `counts` says yes to, on the calling thread, before the call is made, one call
    // at a time (calls of several threads wait for each other). What it does itself goes
    // through unseen and uncounted.
    std::function<void(const FileEvent&)> observe;
};

// Arms the plan for the whole process until destroyed; one at a time.
class FaultInjection {
public:
    explicit FaultInjection(FaultPlan plan);
    ~FaultInjection();
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    int calls() const;   // counted so far
    bool fired() const;  // the failAt-th call came and failed
    // "write /path/.name.AbC123" of the call that failed.
    std::string firedCall() const;
};

// Paths in `folder` or the folder itself.
std::function<bool(std::string_view)> InFolder(std::string folder);
// The file `path`, its temporaries (".<name>.XXXXXX" beside it) and its folder.
std::function<bool(std::string_view)> FileAndItsTemporaries(std::string path);

} // namespace tallomir::testing
