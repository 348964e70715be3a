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

} // namespace tallomir
