/*
 * Writes a small accounting tree to disk as dBASE tables and supplies the sample data most tests
 * run on. WriteTinyTree creates the directories, then the balance table through WriteBalance, then
 * units, stores, groups and subgroups, each with a writer that is committed before the next one
 * starts. WriteTinyTreeWrittenAt runs the same steps and then changes the balance file's time, so
 * the time must be set last. SampleTree only builds data in memory and touches no file.
 */
#include "source/support/TinyTree.h"

#include "dbase/DbfTable.h"
#include "source/WorkingTables.h"

#include <QDir>
#include <QFile>

namespace tallomir::testing {

namespace {

using dbase::DbfValue;
using dbase::DbfWriter;
using dbase::NewField;

// Going through UTF-16 keeps non-ASCII characters in the path intact, whatever the system's narrow
// encoding is.
std::filesystem::path PathOf(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name).toStdU16String();
}

// The fields are created in this order, and the values appended in WriteBalance must follow it.
const char* const NumericNames[] = {"PRREAL", "KOLNORM", "KOLVS", "KOLPRIH", "KOLRASH",
                                    "KOLSH", "PRICE_IZG", "PRICE"};

// Gives an empty value when the row lists this field as blank, whatever number the row holds. The
// name must match the list exactly, case included.
DbfValue Number(const StockRow& row, const char* name, double value)
{
    if (row.blank.contains(QString::fromLatin1(name)))
        return std::monostate{};
    return value;
}

void WriteBalance(const std::filesystem::path& file, const TinyTree& tree)
{
    // The fourteen fields are the five here, the eight of NumericNames and NN_NSPR. Each append
    // below passes its values by position, so a new field needs its value at the same place.
    std::vector<NewField> fields{{"IN", 'C', 13, 0}, {"NP", 'N', 4, 0}, {"NG", 'N', 4, 0},
                                 {"NPG", 'N', 4, 0}, {"NAME", 'C', 40, 0}};
    for (const char* name : NumericNames)
        fields.push_back({QString::fromLatin1(name), 'N', 15, 3});
    fields.push_back({"NN_NSPR", 'N', 10, 0});
    DbfWriter writer(file, fields);

    // A copy, so the padding rows don't end up in the caller's tree.
    std::vector<StockRow> rows = tree.rows;
    // Rows of another store, so the month's file is big enough to count as filled in.
    for (int i = 0; i < 12; ++i) {
        StockRow pad;
        // Three digits padded with zeros: P000 to P011.
        pad.in = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        // Rows default to store 1, so a query for that store never picks up the padding.
        pad.np = 99;
        pad.ng = 1;
        pad.npg = 1;
        pad.name = QStringLiteral("Чужой склад");
        pad.kolvs = 1;
        rows.push_back(pad);
    }
    for (const StockRow& row : rows) {
        writer.append({row.in, std::int64_t(row.np), std::int64_t(row.ng), std::int64_t(row.npg), row.name,
                       Number(row, "PRREAL", row.prreal), Number(row, "KOLNORM", row.kolnorm),
                       Number(row, "KOLVS", row.kolvs), Number(row, "KOLPRIH", row.kolprih),
                       Number(row, "KOLRASH", row.kolrash), Number(row, "KOLSH", row.kolsh),
                       Number(row, "PRICE_IZG", row.priceIzg), Number(row, "PRICE", row.price),
                       row.nnNspr});
    }
    writer.commit();
}

} // namespace

QString WriteTinyTree(const QString& accountingDir, const TinyTree& tree, const QDate& month)
{
    QDir().mkpath(accountingDir + QStringLiteral("/dbf_ck"));
    QDir().mkpath(accountingDir + QStringLiteral("/dbf_s"));
    const QString ck = accountingDir + QStringLiteral("/dbf_ck");
    const QString s = accountingDir + QStringLiteral("/dbf_s");

    // The month and a two-digit year name the file: March 2024 gives ost_0324.dbf.
    const QString balance = QDir(ck).filePath(QStringLiteral("ost_") + month.toString(QStringLiteral("MMyy"))
                                              + QStringLiteral(".dbf"));
    WriteBalance(balance.toStdU16String(), tree);

    {
        DbfWriter units(PathOf(ck, QStringLiteral("ck_nspr.dbf")), {{"NN", 'N', 10, 0}, {"ED", 'C', 6, 0}});
        for (const UnitEntry& unit : tree.units)
            units.append({unit.nn, unit.ed});
        units.commit();
    }
    {
        // Only store 1 is listed; the padding's store 99 has no entry here.
        DbfWriter stores(PathOf(s, QStringLiteral("sc_pdr.dbf")), {{"NP", 'N', 4, 0}, {"IP", 'C', 30, 0}});
        stores.append({std::int64_t(1), QStringLiteral("Основной склад")});
        stores.commit();
    }
    {
        DbfWriter groups(PathOf(s, QStringLiteral("mc_gr.dbf")), {{"NG", 'N', 4, 0}, {"NAME_G", 'C', 40, 0}});
        for (const GroupEntry& group : tree.groups)
            groups.append({std::int64_t(group.ng), group.name});
        groups.commit();
    }
    {
        DbfWriter subgroups(PathOf(s, QStringLiteral("mc_pgr.dbf")),
                            {{"NG", 'N', 4, 0}, {"NPG", 'N', 4, 0}, {"NAME_PG", 'C', 40, 0}});
        for (const SubgroupEntry& subgroup : tree.subgroups)
            subgroups.append({std::int64_t(subgroup.ng), std::int64_t(subgroup.npg), subgroup.name});
        subgroups.commit();
    }
    return balance;
}

void WriteTemplates(const QString& programDir)
{
    WriteWorkingTableTemplates(programDir);
}

// The quantities make the balance forms disagree. A011 has 3 in and 3 out: the current sum is 3,
// the free one 0. A008 has only KOLSH 2, so it is 0 in both simple forms and 2 in the extended
// free one. A009 is 0 in all of them. Changing a number here can move a row in or out of a test's
// result.
TinyTree SampleTree()
{
    TinyTree tree;
    tree.groups = {{1, QStringLiteral("Краски")}, {2, QStringLiteral("Лаки")}, {5, QStringLiteral("Клей")}};
    tree.subgroups = {{1, 1, QStringLiteral("Белые")},
                      {1, 2, QStringLiteral("Цветные")},
                      {2, 1, QStringLiteral("Цветные")},
                      {5, 1, QStringLiteral("Бесплатные")}};
    // A010 refers to unit 99, which is not in this list, so a join on the unit number finds no
    // match for it.
    tree.units = {{1, QStringLiteral("шт")}, {2, QStringLiteral("кг")}, {3, QStringLiteral("л")}};

    // The prices come before the quantities here, unlike in StockRow, and since all of them are
    // doubles the compiler won't notice two swapped arguments.
    const auto row = [](const char* in, int ng, int npg, const char* name, double nn, double prreal,
                        double priceIzg, double price, double norm, double vs, double prih, double rash,
                        double sh) {
        StockRow r;
        r.in = QString::fromUtf8(in);
        r.ng = ng;
        r.npg = npg;
        r.name = QString::fromUtf8(name);
        r.nnNspr = nn;
        r.prreal = prreal;
        r.priceIzg = priceIzg;
        r.price = price;
        r.kolnorm = norm;
        r.kolvs = vs;
        r.kolprih = prih;
        r.kolrash = rash;
        r.kolsh = sh;
        return r;
    };
    // Written out of order: the stock query orders them by group, subgroup and name.
    tree.rows = {
        row("A007", 7, 1, "Неизвестный", 1, 1, 1, 1, 0, 1, 0, 0, 0),
        row("A003", 1, 1, "Эмаль матовая", 2, 0.125, 0.1, 0.12, 1, 1, 1, 0.5, 0.5),
        row("A001", 1, 1, "Белила", 1, 10.5, 9, 10, 5, 10, 2, 3, 1),
        row("A002", 1, 1, "Эмаль белая", 2, 20, 18, 19.25, 0, 4, 0, 0, 0),
        row("A004", 1, 2, "Охра", 2, 7, 6, 6.5, 0, 3, 0, 0, 0),
        row("A005", 2, 1, "Лак цветной", 3, 100, 90, 95, 2, 5, 0, 3, 1),
        row("A008", 2, 1, "Лак пустой", 3, 50, 40, 45, 0, 0, 0, 0, 2),
        row("A011", 2, 1, "Лак распроданный", 3, 30, 25, 28, 0, 3, 0, 3, 0),
        row("A006", 5, 1, "Образец", 1, 0, 0, 0, 0, 2, 0, 0, 0),
        row("A009", 5, 1, "Пустышка", 1, 4, 3, 3.5, 0, 0, 0, 0, 0),
        row("A010", 1, 1, "Без единицы", 99, 1, 1, 1, 0, 1, 0, 0, 0),
    };
    // Blanks are set by position, so reordering the rows above would move them to other items.
    // A007 is given 1 for this price, but the blank wins when the table is written.
    tree.rows[0].blank = {QStringLiteral("PRICE_IZG")};   // A007: blank reads as 0
    tree.rows[4].blank = {QStringLiteral("KOLNORM")};     // A004
    return tree;
}

bool WriteTinyTreeWrittenAt(const QString& accountingDir, const TinyTree& tree, const QDate& month,
                            const QDateTime& written)
{
    // The writers are committed and gone before the file is opened again, so nothing writes to it
    // after its time is set.
    QFile file(WriteTinyTree(accountingDir, tree, month));
    // setFileTime needs an open file. ReadWrite keeps the contents, where WriteOnly alone would
    // truncate the table.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime);
}

} // namespace tallomir::testing
