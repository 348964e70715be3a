#pragma once
// Which records of a table differ from those of an earlier version of the same table, for
// a writer that makes one record of each live record and can then take the others from
// what it made of the earlier version.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace tallomir::dbase {

// The physical numbers (0-based, deleted records counted), in order, of the records of
// `now` whose bytes differ from the same record of `earlier`, when the two files have the
// same size and the same header but for the date of the last update, and every record
// keeps its deletion flag: then each live record of `now` is the live record of the same
// number in `earlier`, changed or not. None when the files are not so alike, when one of
// them cannot be read, or when more than `most` records differ (a conversion of every
// record then costs no more). Both files must stay as they are meanwhile: this program's
// own copies, replaced only by a rename.
std::optional<std::vector<std::size_t>> ChangedRecords(const std::filesystem::path& now,
                                                       const std::filesystem::path& earlier, std::size_t most);

} // namespace tallomir::dbase
