// A scan of a table read in place that hands its records over in the statement's ORDER BY
// gives the very rows, in the very order, of the engine sorting them itself: ties in file
// order, NULLs first, numbers by value, names by the Russian collation to the byte, and a
// damaged key field the same error before any row.

#include "DbaseTestSupport.h"
#include "dbase/DbfTable.h"
#include "dbase/DbfVirtualTable.h"
#include "dbase/SqlDatabase.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

constexpr int RecordLength = 1 + 13 + 4 * 3 + 40 + 19 * 9;
constexpr int NgOffset = 1 + 13 + 4;   // the flag, IN, NP
constexpr int PrrealOffset = 1 + 13 + 4 * 3 + 40;
constexpr const char* StockOrder = "alx_ost.NG, alx_ost.NPG, alx_ost.NAME";

QString Statement(const QString& condition, const QString& order)
{
    return QStringLiteral(
               "select alx_ost.NP, alx_ost.NG, alx_ost.NPG, alx_ost.NAME, alx_ost.PRREAL, alx_ost.KOLNORM, "
               "alx_ost.KOLVS, alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, alx_ost.PRICE_IZG, alx_ost.PRICE, "
               "alx_edizm.ED, alx_ost.NN_NSPR, alx_edizm.NN, alx_ost.'IN' FROM alx_ost, alx_edizm  WHERE ((")
           + condition + QStringLiteral(") AND (alx_ost.NN_NSPR=alx_edizm.NN)) ORDER BY ") + order;
}

// The scans of this process leave the sorting to the engine while it lives.
struct EngineSorts {
    EngineSorts() { InPlaceTables::HandOrderedRecords(false); }
    ~EngineSorts() { InPlaceTables::HandOrderedRecords(true); }
};

class OrderedScan : public ::testing::Test {
protected:
    // Writes the stock table (its NG fields then given `ngForms` by their bytes, record i
    // the i-th form) and the units, and connects.
    void Write(const std::vector<std::vector<DbfValue>>& records, const std::vector<QByteArray>& ngForms = {})
    {
        {
            DbfWriter stock(scratch_.file("alx_ost.dbf"), StockTemplate);
            for (const auto& record : records)
                stock.append(record);
            stock.commit();
        }
        {
            // Unit 2 twice: its items are joined with both, in the units' order.
            DbfWriter units(scratch_.file("alx_edizm.dbf"), UnitTemplate);
            for (const auto& [nn, ed] : {std::pair{1, "шт"}, {2, "кг"}, {2, "к2"}, {3, "м"}, {4, "л"}, {5, "уп"}})
                units.append({double(nn), QString::fromUtf8(ed)});
            units.commit();
        }
        if (!ngForms.empty()) {
            QByteArray bytes = ReadBytes(scratch_.file("alx_ost.dbf"));
            const int header = 32 + 32 * int(StockTemplate.size()) + 1;
            for (std::size_t i = 0; i < ngForms.size(); ++i)
                bytes.replace(header + int(i) * RecordLength + NgOffset, 4, ngForms[i]);
            WriteBytes(scratch_.file("alx_ost.dbf"), bytes);
        }
        Connect();
    }

    void Connect()
    {
        database_.disconnect();
        ConnectTo(database_, scratch_);
    }

    QStringList Rows(const QString& statement)
    {
        Query query(database_);
        return RowsOf(query, statement);
    }

    QString Plan(const QString& statement)
    {
        Query query(database_);
        query.sql() = QStringList{QStringLiteral("EXPLAIN QUERY PLAN ") + statement};
        query.open();
        QStringList plan;
        for (query.first(); !query.eof(); query.next())
            plan.append(query.field(3).toString());
        return plan.join(u'\n');
    }

    // The rows of each statement three ways: the scan sorting them, the engine sorting
    // what the scan hands it, and the engine sorting both tables copied into it (as a
    // statement that changes a table leaves it), joined in the same order.
    void ExpectTheEnginesOrder(const std::vector<QString>& statements)
    {
        std::vector<QStringList> scanned, sorted;
        for (const QString& statement : statements)
            scanned.push_back(Rows(statement));
        {
            const EngineSorts engine;
            for (const QString& statement : statements)
                sorted.push_back(Rows(statement));
        }
        for (const char* table : {"alx_ost", "alx_edizm"}) {
            Query change(database_);
            change.sql() = QStringList{QStringLiteral("DELETE FROM %1 WHERE 0").arg(QLatin1StringView(table))};
            change.execSql();
        }
        for (std::size_t i = 0; i < statements.size(); ++i) {
            EXPECT_FALSE(scanned[i].isEmpty()) << statements[i].toStdString();
            EXPECT_EQ(scanned[i], sorted[i]) << statements[i].toStdString();
            EXPECT_EQ(scanned[i], Rows(statements[i])) << statements[i].toStdString();
        }
        Connect();
    }

    ScratchDir scratch_;
    Database database_;
};

// A stock record: item `in`, store `np`, group, subgroup, name, the quantities from `seed`.
std::vector<DbfValue> Item(const QString& in, int np, DbfValue ng, DbfValue npg, const QString& name, int seed)
{
    return {in, std::int64_t(np), ng, npg, name, 10.0 + seed, 0.0, double(seed % 4), double(seed % 3), 0.5, 0.0,
            1.25, 2.5, double(seed % 5 + 1)};
}

TEST_F(OrderedScan, TheListComesInTheOrderTheEngineSortsIt)
{
    // Names that differ only in letter case, ё, digits, blanks and punctuation; groups and
    // subgroups of one to three digits, some of them blank; many equal keys.
    const QStringList names{
        QStringLiteral("Гвоздь"),   QStringLiteral("гвоздь"),   QStringLiteral("ГВОЗДЬ"),   QStringLiteral("Ёлка"),
        QStringLiteral("ёлка"),     QStringLiteral("Елка"),     QStringLiteral("елка"),     QStringLiteral("Товар 2"),
        QStringLiteral("Товар 10"), QStringLiteral("Товар  2"), QStringLiteral("Товар2"),   QStringLiteral(" Товар"),
        QString(),                  QStringLiteral("abc"),      QStringLiteral("ABC"),      QStringLiteral("Abc 1"),
        QStringLiteral("Товар 02"), QStringLiteral("Товар-2"),  QStringLiteral("я"),        QStringLiteral("Я"),
        QStringLiteral("Ё"),        QStringLiteral("е"),        QStringLiteral("1 шт"),     QStringLiteral("Гвоздь"),
    };
    const int groups[] = {1, 2, 10, 100, 999, 3, 20};
    const int subgroups[] = {1, 5, 10, 0, 2};
    std::vector<std::vector<DbfValue>> records;
    unsigned seed = 7;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = seed >> 8;
        std::vector<DbfValue> item = Item(QStringLiteral("%1").arg(i, 5, 10, QChar(u'0')), i % 3 + 1,
                                          std::int64_t(groups[pick % 7]), std::int64_t(subgroups[(pick / 7) % 5]),
                                          names[int((pick / 35) % unsigned(names.size()))], int(pick % 97));
        if (pick % 29 == 0)
            item[2] = std::monostate();
        if (pick % 31 == 0)
            item[3] = std::monostate();
        records.push_back(std::move(item));
    }
    // Groups as other writers leave them: a sign, leading zeros, an exponent, a fraction,
    // a negative one, NULs, a trailing blank; and whole records alike but for the item.
    std::vector<QByteArray> forms(40, QByteArray("   2"));
    const QByteArray odd[] = {"  +2", "0002", " 1e1", " 2.5", "  -1", QByteArray(4, '\0'), "10  ", "   2", "2.25", "  .5"};
    for (std::size_t i = 0; i < std::size(odd); ++i)
        forms[i * 3] = odd[i];
    for (int i = 0; i < 20; ++i)
        records[std::size_t(300 + i)] = Item(QStringLiteral("t%1").arg(19 - i), 1, std::int64_t(2), std::int64_t(5),
                                             QStringLiteral("Гвоздь"), i);
    Write(records, forms);

    const QString store = QStringLiteral("(alx_ost.NP=1)");
    const QString stock = QString::fromLatin1(StockOrder);
    // The stock query's order in place is the scan's: the engine sorts nothing.
    EXPECT_TRUE(Plan(Statement(store, stock)).contains(QStringLiteral("by 2 3 4")));
    EXPECT_FALSE(Plan(Statement(store, stock)).contains(QStringLiteral("TEMP B-TREE")));
    {
        const EngineSorts engine;
        EXPECT_TRUE(Plan(Statement(store, stock)).contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY")));
    }

    ExpectTheEnginesOrder({
        Statement(store, stock),
        Statement(QStringLiteral("(alx_ost.NP=1) AND (alx_ost.NG<>10 OR alx_ost.NPG<>5) AND (alx_ost.NG<>100)"), stock),
        Statement(QStringLiteral("(alx_ost.NP=2) AND ((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0)"), stock),
        Statement(QStringLiteral("1"), stock),
        Statement(store, QStringLiteral("alx_ost.NAME")),
        Statement(store, QStringLiteral("alx_ost.NPG, alx_ost.NG")),
        Statement(store, QStringLiteral("alx_ost.NAME, alx_ost.KOLVS, alx_ost.PRREAL")),
        Statement(store, QStringLiteral("alx_ost.NG, alx_ost.NPG, alx_ost.NAME COLLATE RU")),
        // Orders the scan leaves to the engine.
        Statement(store, QStringLiteral("alx_ost.NAME COLLATE BINARY")),
        Statement(store, QStringLiteral("alx_ost.NG DESC, alx_ost.NAME")),
        Statement(store, QStringLiteral("+alx_ost.NG, alx_ost.NAME")),
        Statement(store, QStringLiteral("alx_ost.NG, alx_edizm.ED")),
    });

    // The equal records come in file order, whoever sorts them.
    QStringList ties, expected;
    for (const QString& row : Rows(Statement(store, stock)))
        if (row.section(u'|', 15).startsWith(u't'))
            ties.append(row.section(u'|', 15) + u' ' + row.section(u'|', 12, 12));
    // Unit 2's two entries in the order of the join's index (by NN, then ED).
    const char* const units[] = {"шт", "к2 кг", "м", "л", "уп"};
    for (int i = 0; i < 20; ++i)
        for (const QString& unit : QString::fromUtf8(units[i % 5]).split(u' '))
            expected.append(QStringLiteral("t%1 ").arg(19 - i) + unit);
    EXPECT_EQ(ties, expected);
}

TEST_F(OrderedScan, ManyEqualKeysKeepTheirFileOrderBeyondTheEnginesSortMemory)
{
    // Enough rows for the engine's sorter to spill its runs and merge them.
    std::vector<std::vector<DbfValue>> records;
    for (int i = 0; i < 30000; ++i)
        records.push_back(Item(QStringLiteral("%1").arg(29999 - i, 6, 10, QChar(u'0')), 1, std::int64_t(i % 3),
                               std::int64_t(i % 2), i % 5 ? QStringLiteral("Болт") : QStringLiteral("болт"), i));
    Write(records);
    ExpectTheEnginesOrder({Statement(QStringLiteral("alx_ost.NP=1"), QString::fromLatin1(StockOrder))});
}

TEST_F(OrderedScan, ADamagedKeyFieldIsTheSameErrorBeforeAnyRow)
{
    std::vector<std::vector<DbfValue>> records;
    for (int i = 0; i < 50; ++i)
        records.push_back(Item(QStringLiteral("%1").arg(i), 1, std::int64_t(50 - i), std::int64_t(1),
                               QStringLiteral("Товар"), i));
    // Groups of records 30 and 12 damaged (the engine meets 12 first in the file, 30 first
    // in the list's order), then a price of record 40.
    std::vector<QByteArray> forms(50, QByteArray());
    for (int i = 0; i < 50; ++i)
        forms[std::size_t(i)] = QByteArray::number(50 - i).rightJustified(4, ' ');
    forms[30] = "x1 ?";
    forms[12] = "1-2-";
    Write(records, forms);
    QByteArray bytes = ReadBytes(scratch_.file("alx_ost.dbf"));
    const int header = 32 + 32 * int(StockTemplate.size()) + 1;
    bytes.replace(header + 40 * RecordLength + PrrealOffset, 3, "?!?");
    WriteBytes(scratch_.file("alx_ost.dbf"), bytes);

    const auto failure = [this](const QString& statement, bool engineSorts) {
        Connect();
        // As a working table this program wrote: its numbers are not checked before the
        // statement, so the engine's own reading meets the damage.
        database_.trustNumbers(QStringLiteral("alx_ost"));
        std::optional<EngineSorts> engine;
        if (engineSorts)
            engine.emplace();
        Query query(database_);
        query.sql() = QStringList{statement};
        try {
            query.open();
            query.recordCount();
        } catch (const SqlError& error) {
            return error.text();
        }
        return QStringLiteral("no error");
    };
    for (const QString& condition : {QStringLiteral("alx_ost.NP=1"), QStringLiteral("alx_ost.NG>20")}) {
        const QString statement = Statement(condition, QString::fromLatin1(StockOrder));
        const QString scanned = failure(statement, false);
        EXPECT_TRUE(scanned.contains(QStringLiteral("alx_ost"))) << scanned.toStdString();
        EXPECT_TRUE(scanned.contains(QStringLiteral("NG"))) << scanned.toStdString();
        EXPECT_EQ(scanned, failure(statement, true));
    }
    // A damaged field that is no key: the records are sorted, and the engine meets it.
    forms[30] = forms[12] = "   1";
    Write(records, forms);
    bytes = ReadBytes(scratch_.file("alx_ost.dbf"));
    bytes.replace(header + 40 * RecordLength + PrrealOffset, 3, "?!?");
    WriteBytes(scratch_.file("alx_ost.dbf"), bytes);
    const QString statement = Statement(QStringLiteral("alx_ost.NP=1"), QString::fromLatin1(StockOrder));
    const QString scanned = failure(statement, false);
    EXPECT_TRUE(scanned.contains(QStringLiteral("PRREAL"))) << scanned.toStdString();
    EXPECT_EQ(scanned, failure(statement, true));
}

} // namespace
