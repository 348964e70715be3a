#pragma once
// Text columns sort as a Russian reader expects: ICU's Russian collation without regard
// to case, equal texts (for the collator) ordered by their bytes so the order is total.

struct sqlite3;

namespace tallomir::dbase {

inline constexpr const char* RussianCollationName = "RU";

// Registers the collation on `db`; it lives as long as the connection. Throws SqlError
// when ICU has no Russian collator.
void RegisterRussianCollation(sqlite3* db);

} // namespace tallomir::dbase
