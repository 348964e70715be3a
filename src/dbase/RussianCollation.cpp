/*
 * Gives an SQLite connection a Russian text order. RegisterRussianCollation opens an ICU collator
 * and hands it to SQLite together with Compare, which receives it back at each comparison, and
 * Destroy, which closes it when SQLite drops the collation.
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
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(static_cast<UCollator*>(collator),
                                                     static_cast<const char*>(left), leftLength,
                                                     static_cast<const char*>(right), rightLength, &status);
    // Texts that ICU holds equal, such as "А" and "а", go on to a byte comparison, so 0 comes back
    // only for identical bytes. An ICU failure takes the same way.
    if (U_SUCCESS(status) && result != UCOL_EQUAL)
        return result == UCOL_LESS ? -1 : 1;
    const int common = std::min(leftLength, rightLength);
    const int bytes = common > 0 ? std::memcmp(left, right, std::size_t(common)) : 0;
    if (bytes != 0)
        return bytes;
    return leftLength < rightLength ? -1 : (leftLength > rightLength ? 1 : 0);
}

void Destroy(void* collator)
{
    ucol_close(static_cast<UCollator*>(collator));
}

} // namespace

void RegisterRussianCollation(sqlite3* db)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("ru", &status);
    if (U_FAILURE(status) || !collator)
        throw SqlError(QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Нет русской сортировки ICU: %1.")
                           .arg(QLatin1StringView(u_errorName(status))));
    // Secondary strength: letters and accents (е before ё) count, letter case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    if (sqlite3_create_collation_v2(db, RussianCollationName, SQLITE_UTF8, collator, Compare, Destroy)
        != SQLITE_OK) {
        // SQLite does not call Destroy when this registration fails, so the collator is closed
        // here.
        ucol_close(collator);
        throw SqlError(QStringLiteral("КРИТИЧЕСКАЯ ОШИБКА! Сортировка не регистрируется: %1.")
                           .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

} // namespace tallomir::dbase
