/*
 * Resolves a relative path below a base directory when the case of its names may differ from the
 * disk. The path is walked one component at a time, and each entry found becomes the directory
 * searched for the next. The result therefore carries the spelling on disk, and the first
 * component without a match ends the search with nullopt.
 */
#include "common/CaseInsensitivePath.h"

#include "common/TextHelpers.h"

#include <QString>
#include <system_error>

namespace tallomir {
namespace {

QString FoldedName(const std::string& utf8Name)
{
    return FoldCase(QString::fromUtf8(utf8Name.data(), qsizetype(utf8Name.size())));
}

// The entry of `directory` named `name` ignoring case; when several match, the one
// that sorts first, so the choice does not depend on the directory's order.
std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& directory, const std::string& name)
{
    std::error_code error;
    // An exact match wins over other spellings and saves reading the directory.
    if (std::filesystem::exists(directory / name, error))
        return directory / name;

    const QString wanted = FoldedName(name);
    std::optional<std::string> best;
    std::filesystem::directory_iterator entries(directory, error);
    if (error)
        return std::nullopt;
    for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            return std::nullopt;
        const std::string entryName = entries->path().filename().string();
        // The cheap comparison runs first, so names that cannot win are not folded. For "data"
        // with "Data" and "DATA" present, "DATA" is chosen, as capitals sort first.
        if ((!best || entryName < *best) && FoldedName(entryName) == wanted)
            best = entryName;
    }
    if (!best)
        return std::nullopt;
    return directory / *best;
}

} // namespace

std::optional<std::filesystem::path> FindCaseInsensitive(const std::filesystem::path& base,
                                                         std::string_view relative)
{
    std::filesystem::path current = base;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view component = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // Skips doubled, leading and trailing slashes too: "a//./B" looks up just "a" and "B".
        if (component.empty() || component == ".")
            continue;
        const auto found = FindEntry(current, std::string(component));
        if (!found)
            return std::nullopt;
        current = *found;
    }
    // Matters when no component was looked up: an empty path yields the base itself, but only if
    // it exists.
    std::error_code error;
    if (!std::filesystem::exists(current, error))
        return std::nullopt;
    return current;
}

} // namespace tallomir
