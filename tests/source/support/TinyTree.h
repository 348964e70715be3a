#pragma once
// A tiny accounting tree written with the program's own dBASE writer: the month's balance
// table, stores, groups, subgroups and nomenclature, just enough to run the whole chain
// (snapshot, conversion, stock query, pass) on rows whose every cell a test can name.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace tallomir::testing {

struct StockRow {
    QString in;
    int np = 1;
    int ng = 0;
    int npg = 0;
    QString name;
    double prreal = 0, kolnorm = 0, kolvs = 0, kolprih = 0, kolrash = 0, kolsh = 0, priceIzg = 0, price = 0;
    double nnNspr = 1;
    QStringList blank;   // numeric fields written blank, e.g. {"KOLPRIH"}
};

struct GroupEntry {
    int ng;
    QString name;
};

struct SubgroupEntry {
    int ng;
    int npg;
    QString name;
};

struct UnitEntry {
    double nn;
    QString ed;
};

struct TinyTree {
    std::vector<GroupEntry> groups;
    std::vector<SubgroupEntry> subgroups;
    std::vector<UnitEntry> units;
    std::vector<StockRow> rows;
};

// Writes dbf_ck/ost_MMYY.dbf of `month` (padded with rows of store 99 to the size that
// counts as holding data), dbf_ck/ck_nspr.dbf and dbf_s/{sc_pdr,mc_gr,mc_pgr}.dbf.
// Returns the balance file's path.
QString WriteTinyTree(const QString& accountingDir, const TinyTree& tree, const QDate& month);
// The same, with the balance file last written at `written` (false when that could not be
// set): a table old enough to be trusted as unchanged by the next copy.
bool WriteTinyTreeWrittenAt(const QString& accountingDir, const TinyTree& tree, const QDate& month,
                            const QDateTime& written);

// The two working-table templates, as installed beside the program.
void WriteTemplates(const QString& programDir);

// The tree most tests use: three named groups with a subgroup name shared across the
// first two, a subgroup whose prices are all zero, an item of an unknown group, rows
// whose balance is zero in one view and not another, and a row without its unit.
TinyTree SampleTree();

} // namespace tallomir::testing
