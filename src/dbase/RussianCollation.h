#pragma once
// Text columns sort as a Russian reader expects: ICU's Russian collation without regard
// to case, equal texts (for the collator) ordered by their bytes so the order is total.

#include <memory>
#include <string_view>

struct sqlite3;
struct UCollator;

namespace tallomir::dbase {

inline constexpr const char* RussianCollationName = "RU";

// The collator behind the collation, and its comparison of two UTF-8 texts: -1, 0 or 1.
// Whatever orders texts itself (a scan that hands its rows over already sorted) compares
// with these, so its order is the engine's to the byte.
struct CloseCollator {
    void operator()(UCollator* collator) const;
};
using RussianCollator = std::unique_ptr<UCollator, CloseCollator>;
// Throws SqlError when ICU has no Russian collator.
RussianCollator OpenRussianCollator();
int CompareRussian(const UCollator* collator, std::string_view left, std::string_view right);

// Registers the collation on `db`; it lives as long as the connection. Throws SqlError
// when ICU has no Russian collator.
void RegisterRussianCollation(sqlite3* db);

} // namespace tallomir::dbase
