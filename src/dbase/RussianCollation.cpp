/*
 * Gives SQLite a Russian text order backed by an ICU collator. RegisterRussianCollation opens one
 * collator and hands it to the connection, which passes it to Compare with each pair of texts and
 * to Destroy at the end. Compare only adapts the arguments; CompareRussian decides the order.
 */
#include "dbase/RussianCollation.h"

#include "dbase/SqlDatabase.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>

namespace tallomir::dbase {

namespace {

int Compare(void* collator, int leftLength, const void* left, int rightLength, const void* right)
{
    return CompareRussian(static_cast<const UCollator*>(collator),
                          std::string_view(static_cast<const char*>(left), std::size_t(leftLength)),
                          std::string_view(static_cast<const char*>(right), std::size_t(rightLength)));
}

void Destroy(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

void CloseCollator::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

RussianCollator OpenRussianCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    RussianCollator collator(ucol_open("ru", &status));
    if (U_FAILURE(status) || !collator)
        throw SqlError(QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Нет русской сортировки ICU: %1.")
                           .arg(QLatin1StringView(u_errorName(status))));
    // Secondary strength: letters and accents (е before ё) count, letter case does not.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

int CompareRussian(const UCollator* collator, std::string_view left, std::string_view right)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator, left.data(), int32_t(left.size()), right.data(),
                                                     int32_t(right.size()), &status);
    // A failed ICU call falls through to the bytes just as a tie does, because a SQLite comparison
    // callback cannot report an error.
    if (U_SUCCESS(status) && result != UCOL_EQUAL)
        return result == UCOL_LESS ? -1 : 1;
    const std::size_t common = std::min(left.size(), right.size());
    // «Иванов» and «ИВАНОВ» tie above; here в (D0 B2) against В (D0 92) gives 1. An empty view may
    // hold a null pointer, which memcmp must not get.
    const int bytes = common > 0 ? std::memcmp(left.data(), right.data(), common) : 0;
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    // One text begins the other here: the shorter goes first, and 0 means identical bytes.
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

void RegisterRussianCollation(sqlite3* db)
{
    RussianCollator collator = OpenRussianCollator();
    if (sqlite3_create_collation_v2(db, RussianCollationName, SQLITE_UTF8, collator.get(), Compare, Destroy)
        != SQLITE_OK) {
        throw SqlError(QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Сортировка не регистрируется: %1.")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    // SQLite does not call Destroy when registration fails, so ownership passes only after
    // success; without the release the collator would be closed twice.
    collator.release();   // the connection's now
}

} // namespace tallomir::dbase
