#pragma once
// The select list of the stock query: one table that gives both the SQL text and the
// positions the stock list pass reads its fields at, so the two cannot drift apart.

#include <QString>

namespace tallomir {

// Positions of the stock query's fields, in the order of StockQueryColumns.
enum StockQueryField {
    FieldNP = 0,
    FieldNG,
    FieldNPG,
    FieldNAME,
    FieldPRREAL,
    FieldKOLNORM,
    FieldKOLVS,
    FieldKOLPRIH,
    FieldKOLRASH,
    FieldKOLSH,
    FieldPRICE_IZG,
    FieldPRICE,
    FieldED,
    FieldNN_NSPR,
    FieldNN,
    FieldIN,
    StockQueryFieldCount
};

struct StockQueryColumn {
    const char* table;
    const char* field;     // the field's own name, as the query result names it
    bool quoted;           // IN is an SQL word: the select list writes it 'IN'
};

inline constexpr StockQueryColumn StockQueryColumns[StockQueryFieldCount] = {
    {"alx_ost", "NP", false},       {"alx_ost", "NG", false},        {"alx_ost", "NPG", false},
    {"alx_ost", "NAME", false},     {"alx_ost", "PRREAL", false},    {"alx_ost", "KOLNORM", false},
    {"alx_ost", "KOLVS", false},    {"alx_ost", "KOLPRIH", false},   {"alx_ost", "KOLRASH", false},
    {"alx_ost", "KOLSH", false},    {"alx_ost", "PRICE_IZG", false}, {"alx_ost", "PRICE", false},
    {"alx_edizm", "ED", false},     {"alx_ost", "NN_NSPR", false},   {"alx_edizm", "NN", false},
    {"alx_ost", "IN", true}};

// "select alx_ost.NP, ..., alx_ost.'IN' FROM alx_ost, alx_edizm "
QString StockQuerySelectText();

// The name the query result gives position `field`: "NP", ..., "IN".
QString StockQueryFieldName(StockQueryField field);

} // namespace tallomir
