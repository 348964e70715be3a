#pragma once
// A table made again from the one made of an earlier version of its source: which
// records of the source differ from those of the earlier version, and a writer that takes
// the earlier table's records as they stand and makes only those again.

#include "common/CodePage.h"
#include "dbase/DbfTable.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace tallomir::dbase {

// The records of a table that differ from those of an earlier version of it.
struct ChangedRecord {
    std::size_t physical = 0;   // its number in the file, deleted records counted (0-based)
    std::size_t live = 0;       // its number among the live records
};
struct Changes {
    std::vector<ChangedRecord> records;   // live records only, in file order
    std::size_t live = 0;                  // live records in all
};

// The live records of `now` whose bytes differ from the same record of `earlier`, when the
// two files have the same size and the same header but for the date of the last update,
// and every record keeps its deletion flag: then each live record of `now` is the live
// record of the same number in `earlier`, changed or not. None when the files are not so
// alike, when one of them cannot be read, when a counted record starts with the end mark,
// or when more than one record in `share` differs (at least 64: a conversion of every
// record then costs no more). Both files must stay as they are meanwhile: this program's
// own copies, replaced only by a rename.
std::optional<Changes> ChangedRecords(const std::filesystem::path& now, const std::filesystem::path& earlier,
                                      std::size_t share = 16);

// The files of an earlier conversion: `target` is what it made of `source`.
struct EarlierFiles {
    std::filesystem::path target;
    std::filesystem::path source;
};

// A new file of the table `target` (fields `fields`, code page `codePage`, as DbfWriter
// makes it) made from `earlier.target`: its records are copied on a thread of their own
// from the moment this is made, their writing to disk started as they go (so the rename
// has nothing left to start), while the caller finds what changed.
class FromEarlierTable {
public:
    FromEarlierTable(const EarlierFiles& earlier, const std::filesystem::path& target, std::vector<NewField> fields,
                     CodePage codePage);
    // Stops the copy; the new file goes unless finish() put it in place.
    ~FromEarlierTable();
    FromEarlierTable(const FromEarlierTable&) = delete;
    FromEarlierTable& operator=(const FromEarlierTable&) = delete;

    // The earlier table has this writer's header but for the date and the count, and the
    // copy of its records has begun.
    bool copying() const { return copier_.joinable(); }
    // This makes the file `target` names, with these fields and code page (a copy begun
    // before the table's template was read by the caller).
    bool fits(const std::filesystem::path& target, const std::vector<NewField>& fields, CodePage codePage) const;

    // Once the copy is done: when the earlier table holds `changes.live` records, each
    // changed record made again by `remake(block, record)` (false: it needs what the
    // caller does otherwise) replaces its copy, and the file is renamed into place. False,
    // the file not put in place, on any failure or doubt: the caller converts every record
    // and reports what fails there. Returns the records taken as they were in *taken.
    bool finish(const Changes& changes, const std::function<bool(DbfWriter::Block&, const ChangedRecord&)>& remake,
                std::uint64_t* taken);

private:
    void Copy();

    std::filesystem::path target_;
    std::vector<NewField> fields_;
    CodePage codePage_;
    std::optional<DbfWriter> writer_;
    int fd_ = -1;                 // the earlier table
    qint64 firstRecord_ = 0;
    std::size_t records_ = 0;     // of the earlier table
    std::atomic<bool> stop_{false};
    bool copied_ = false;         // set by the copier before it ends
    std::thread copier_;
};

} // namespace tallomir::dbase
