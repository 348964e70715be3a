/*
 * Copies ck_nspr into alx_edizm and then ost into alx_ost through one query object, which is left
 * open on the rows of alx_ost.
 */
#include "source/Conversion.h"

#include "dbase/SqlDatabase.h"
#include "source/QueryText.h"

namespace tallomir {

void ToAlxConvertClick(dbase::Query& query3)
{
    query3.close();
    SetQueryText(query3, {QStringLiteral("INSERT INTO alx_edizm SELECT nn, ed FROM ck_nspr")});
    query3.execSql();

    SetQueryText(query3, {QStringLiteral("select * from alx_edizm")});
    query3.open();
    query3.close();

    // No target columns are named, so values go in by position and their order matters.
    SetQueryText(query3, {QStringLiteral("INSERT INTO alx_ost SELECT  ost.'IN', NP, NG, NPG, NAME, PRREAL, "
                                        "KOLNORM, KOLVS, KOLPRIH, KOLRASH, KOLSH, PRICE_IZG, PRICE, "
                                        "NN_NSPR FROM ost")});
    query3.execSql();

    SetQueryText(query3, {QStringLiteral("select * from alx_ost")});
    query3.open();
}

} // namespace tallomir
