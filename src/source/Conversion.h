#pragma once
// Fills the working tables alx_edizm and alx_ost of the snapshot directory from the
// copied accounting tables ck_nspr and ost.

#include <QString>

namespace tallomir::dbase {
class Query;
}

namespace tallomir {

// `query3` runs on the connection pointed at the snapshot directory. It is left open on
// all rows of alx_ost. Errors of the SQL layer pass through (dbase::SqlError); rows
// inserted before a failing statement stay.
void ToAlxConvertClick(dbase::Query& query3);

// What a conversion was made from, so that a refresh whose snapshot has not changed can
// leave its working tables as they are. RememberConversion(), after a conversion, notes
// in `snapshotDir` the identity (size, last-write time, file number) of ost.dbf and
// ck_nspr.dbf and of the alx_ost.dbf and alx_edizm.dbf made from them; returns false
// when the note cannot be written (the next refresh then converts again).
bool RememberConversion(const QString& snapshotDir);
// True when all four files are still the very ones noted: the working tables are the
// conversion of the sources now there. Any change, copy or removal of one makes it false,
// and so does a note that is missing or unreadable.
bool ConversionCurrent(const QString& snapshotDir);
// The note's name in the snapshot directory.
inline constexpr const char* ConversionNoteName = "alx_conv.txt";

} // namespace tallomir
