#pragma once
// The accounting tree comes from DOS: its names are matched without regard to case.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tallomir {

// Resolves `relative` ("dbf_ck/ost_1226.dbf") below `base` one component at a time:
// an exact name is taken as it is, otherwise the first directory entry whose name is
// equal ignoring ASCII and Cyrillic case. Returns nullopt when some component is missing.
std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& base,
                                                         std::string_view relative);

} // namespace tallomir
