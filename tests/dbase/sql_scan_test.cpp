// The conditions the engine hands to the scan of a table read in place: the records they
// reject are passed over on their bytes, and the results stay those of the engine's own
// test of every record.

#include "DbaseTestSupport.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

constexpr int NpOffset = 1 + 13;   // the flag, IN
constexpr int RecordLength = 1 + 13 + 4 * 3 + 40 + 19 * 9;

// The stock query of a store, as the program builds it, with `np` standing for the store
// condition's field: "alx_ost.NP", or "+alx_ost.NP", which no scan can be handed.
QString StockQuery(const QString& np, const QString& condition)
{
    return QStringLiteral(
               "select alx_ost.NP, alx_ost.NG, alx_ost.NPG, alx_ost.NAME, alx_ost.PRREAL, alx_ost.KOLNORM, "
               "alx_ost.KOLVS, alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, alx_ost.PRICE_IZG, alx_ost.PRICE, "
               "alx_edizm.ED, alx_ost.NN_NSPR, alx_edizm.NN, alx_ost.'IN' FROM alx_ost, alx_edizm  WHERE ((")
           + condition.arg(np)
           + QStringLiteral(") AND (alx_ost.NN_NSPR=alx_edizm.NN)) ORDER BY alx_ost.NG, alx_ost.NPG, alx_ost.NAME, "
                            "alx_ost.'IN'");
}

// Units 0 to count-1, all "шт".
void WriteUnits(const ScratchDir& scratch, int count)
{
    DbfWriter units(scratch.file("alx_edizm.dbf"), UnitTemplate);
    for (int nn = 0; nn < count; ++nn)
        units.append({double(nn), QStringLiteral("шт")});
    units.commit();
}

class Scan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 60 items over stores 1 to 5, each store number also a group, a subgroup, a unit
        // and a quantity of other stores' items.
        {
            DbfWriter stock(scratch_.file("alx_ost.dbf"), StockTemplate);
            for (int i = 0; i < 60; ++i) {
                const int store = i % 5 + 1, other = (i / 5) % 5 + 1;
                stock.append({QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), std::int64_t(store),
                              std::int64_t(other), std::int64_t(store), QStringLiteral("Товар %1").arg(59 - i),
                              10.5, 1.0, double(other), double(i % 3), 0.25, 0.0, 9.75, 10.125,
                              double(other)});
            }
            stock.commit();
        }
        {
            DbfWriter units(scratch_.file("alx_edizm.dbf"), UnitTemplate);
            for (int nn = 1; nn <= 5; ++nn)
                units.append({double(nn), QStringLiteral("ед%1").arg(nn)});
            units.commit();
        }
        // The store field as other writers leave it: with a sign, leading zeros, a point,
        // a comma, an exponent, trailing blanks, NULs, blank; and a negative store.
        QByteArray bytes = ReadBytes(scratch_.file("alx_ost.dbf"));
        const int header = 32 + 32 * int(StockTemplate.size()) + 1;
        const char* const forms[] = {"  +3", "003 ", " 3.0", " 3,0", " 3e0", "3   ", "    ", "\0\0\0\0", "  -3", " 3.5"};
        for (int i = 0; i < int(std::size(forms)); ++i)
            bytes.replace(header + (2 + 5 * i) * RecordLength + NpOffset, 4, QByteArray(forms[i], 4));
        // Zero and one in forms a writer of right-justified digits does not make, in
        // place of stores 1.
        const char* const zeroAndOne[] = {"  -0", "  00", "   0", " -01", " +01"};
        for (int i = 0; i < int(std::size(zeroAndOne)); ++i)
            bytes.replace(header + 5 * i * RecordLength + NpOffset, 4, QByteArray(zeroAndOne[i], 4));
        WriteBytes(scratch_.file("alx_ost.dbf"), bytes);

        ConnectTo(database_, scratch_);
    }

    // Every row of `statement`, every field as text, and the records the scan handed on.
    std::pair<QStringList, std::uint64_t> Rows(const QString& statement)
    {
        const std::uint64_t before = database_.recordsHandedInPlace();
        const QStringList rows = RowsOf(query_, statement);
        return {rows, database_.recordsHandedInPlace() - before};
    }

    ScratchDir scratch_;
    Database database_;
    Query query_{database_};
};

TEST_F(Scan, TheStoreConditionIsTestedInsideTheScanAndTheListStaysTheSame)
{
    const QString store3 = QStringLiteral("(%1=3)");
    const auto [scanned, handed] = Rows(StockQuery(QStringLiteral("alx_ost.NP"), store3));
    const auto [tested, all] = Rows(StockQuery(QStringLiteral("+alx_ost.NP"), store3));
    EXPECT_EQ(scanned, tested);
    // 12 items of store 3, two of them now of no store, one of store -3 and one of 3.5;
    // the other forms above still read as 3 (the sign, zeros, point, comma, exponent,
    // trailing blank).
    EXPECT_EQ(scanned.size(), 12 - 4);
    // Each of the store's records, and the unit each finds by its key.
    EXPECT_EQ(handed, 2 * std::uint64_t(scanned.size()));
    EXPECT_EQ(all, 60u + std::uint64_t(tested.size()));
}

TEST_F(Scan, EveryComparisonGivesTheEnginesRows)
{
    // Whole and fractional values, texts and NULL (which the scan leaves to the engine),
    // ranges, IN lists, numbers beyond a double's exact range, other fields; on the store
    // field and on a quantity with decimals.
    const QString conditions[] = {
        QStringLiteral("(%1>2) AND (%1<=4)"),  QStringLiteral("%1=3.0"),         QStringLiteral("%1='3'"),
        QStringLiteral("%1>=3.5"),             QStringLiteral("%1<3.5"),         QStringLiteral("%1 IN (3, 5)"),
        QStringLiteral("%1=NULL"),             QStringLiteral("%1<>3"),          QStringLiteral("%1 BETWEEN -3 AND 1"),
        QStringLiteral("%1>9007199254740993"), QStringLiteral("%1<-9223372036854775808"),
        QStringLiteral("%1 >= 3 AND alx_ost.KOLVS > 2.5"), QStringLiteral("%1 = alx_ost.NPG"),
        QStringLiteral("%1 < alx_ost.KOLVS"),  QStringLiteral("%1 IS 3"),        QStringLiteral("%1 > '2'"),
        QStringLiteral("alx_ost.KOLVS = 2 AND %1 = %1"), QStringLiteral("alx_ost.KOLVS < 2.000001 AND %1 >= -3"),
        QStringLiteral("%1=0"),                QStringLiteral("%1=-0"),          QStringLiteral("%1=-1"),
        QStringLiteral("%1=1"),                QStringLiteral("%1=-3"),          QStringLiteral("%1=10000"),
        QStringLiteral("%1=-9223372036854775808"),
    };
    std::vector<std::pair<QStringList, std::uint64_t>> scanned;
    for (const QString& condition : conditions)
        scanned.push_back(Rows(StockQuery(QStringLiteral("alx_ost.NP"), condition)));

    // The same statements over both tables copied into the engine (as a statement that
    // changes a table leaves it), which tests every condition itself.
    for (const char* table : {"alx_ost", "alx_edizm"}) {
        query_.sql() = QStringList{QStringLiteral("DELETE FROM %1 WHERE 0").arg(QLatin1StringView(table))};
        query_.execSql();
    }
    for (std::size_t i = 0; i < std::size(conditions); ++i) {
        const auto [tested, handed] = Rows(StockQuery(QStringLiteral("alx_ost.NP"), conditions[i]));
        EXPECT_EQ(scanned[i].first, tested) << conditions[i].toStdString();
        EXPECT_EQ(handed, 0u) << "copied, not read in place";
    }
    EXPECT_EQ(scanned[1].first.size(), 8);
    // A condition on a quantity: tested on the bytes of a field with decimals; the 15
    // records it keeps reach the engine, which drops the one whose store is blank (and
    // finds the units of the others).
    EXPECT_EQ(scanned[16].first.size(), 14);
    EXPECT_EQ(scanned[16].second, 15u + 14u);
    // Zero in three forms, of which the writer's one is "   0"; -1 and 1 with a sign
    // and leading zero or blanks inside.
    EXPECT_EQ(scanned[18].first.size(), 3);
    EXPECT_EQ(scanned[18].second, 3u + 3u);
    EXPECT_EQ(scanned[20].first.size(), 1);
    EXPECT_EQ(scanned[22].first.size(), 1);
}

TEST(ScanOrder, RowsOfEqualSortKeysKeepTheOrderOfTheTable)
{
    // Far more rows than the engine's sorter holds in one run of its default cache (about
    // 2 MB), with few distinct sort keys: rows of equal keys come in the table's order.
    ScratchDir scratch;
    constexpr int Items = 30000;
    {
        DbfWriter stock(scratch.file("alx_ost.dbf"), StockTemplate);
        for (int i = 0; i < Items; ++i)
            stock.append({QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), std::int64_t(1), std::int64_t(i % 3),
                          std::int64_t(i % 2), QStringLiteral("Товар %1").arg(i % 5 == 0 ? u'Б' : u'А'), 1.0, 0.0,
                          1.0, 0.0, 0.0, 0.0, 1.0, 1.0, double(i % 4)});
        stock.commit();
    }
    WriteUnits(scratch, 4);
    Database database;
    ConnectTo(database, scratch);
    Query query(database);
    // The program's order: without the item number, which tells the tied rows apart.
    QString statement = StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=1)"));
    statement.chop(int(std::strlen(", alx_ost.'IN'")));
    query.sql() = QStringList{statement};
    query.open();
    ASSERT_EQ(query.recordCount(), Items);
    QString previousKey;
    int previousItem = -1;
    int ties = 0;
    for (query.first(); !query.eof(); query.next()) {
        const QString key = query.fieldByName(u"NG").toString() + u'|' + query.fieldByName(u"NPG").toString() + u'|'
                            + query.fieldByName(u"NAME").toString();
        const int item = query.fieldByName(u"IN").toInt();
        if (key == previousKey) {
            ASSERT_LT(previousItem, item) << key.toStdString();
            ++ties;
        }
        previousKey = key;
        previousItem = item;
    }
    EXPECT_EQ(ties, Items - 3 * 2 * 2);
}

TEST(ScanPlan, TheStockIsScannedOnceAndEachRowFindsItsUnitByItsKey)
{
    // Stores of a few thousand items each, as the engine plans them for a store's list.
    ScratchDir scratch;
    {
        DbfWriter stock(scratch.file("alx_ost.dbf"), StockTemplate);
        for (int i = 0; i < 20000; ++i)
            stock.append({QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), std::int64_t(i % 10 + 1),
                          std::int64_t(i % 7), std::int64_t(i % 3), QStringLiteral("Товар"), 1.0, 0.0, 1.0, 0.0,
                          0.0, 0.0, 1.0, 1.0, double(i / 10)});
        stock.commit();
    }
    WriteUnits(scratch, 2000);
    Database database;
    ConnectTo(database, scratch);
    Query query(database);
    query.sql() = QStringList{QStringLiteral("EXPLAIN QUERY PLAN ")
                              + StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=3)"))};
    query.open();
    QStringList plan;
    for (query.first(); !query.eof(); query.next())
        plan.append(query.field(3).toString());
    const QString text = plan.join(u'\n');
    // The stock rows are scanned once with the store condition, the outer loop, in the
    // list's order (the engine sorts nothing); each finds its unit by a lookup of the join
    // key (field 0, NN), never by a scan of the units.
    ASSERT_EQ(plan.size(), 2) << text.toStdString();
    EXPECT_EQ(plan[0], QStringLiteral("SCAN alx_ost VIRTUAL TABLE INDEX 1:1 2 by 2 3 4 0")) << text.toStdString();
    EXPECT_TRUE(plan[1].startsWith(QStringLiteral("SCAN alx_edizm VIRTUAL TABLE INDEX 0:=0 "))) << text.toStdString();

    query.close();
    query.sql() = QStringList{StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=3)"))};
    query.open();
    EXPECT_EQ(query.recordCount(), 2000);
    EXPECT_EQ(database.recordsHandedInPlace(), 2000u + 2000u);
}

constexpr int UnitRecordLength = 1 + 19 + 6;

// A unit table's NN field, as other writers or a damage may leave it.
void ReplaceUnitKey(const ScratchDir& scratch, int record, const char* nn)
{
    QByteArray bytes = ReadBytes(scratch.file("alx_edizm.dbf"));
    const int header = 32 + 32 * int(UnitTemplate.size()) + 1;
    bytes.replace(header + record * UnitRecordLength + 1, 19, QByteArray(nn).rightJustified(19));
    WriteBytes(scratch.file("alx_edizm.dbf"), bytes);
}

TEST(ScanLookup, UnitsFoundByTheirKeyComeInTheOrderOfTheEnginesOwnIndex)
{
    // Every stock row ties on the sort keys; units share keys, their names out of byte
    // order in the file; keys in other forms, fractional, blank, beyond every item, and
    // multiples of a power of two (which a hash that took them as they are would pile on
    // one bucket).
    const auto Key = [](int i) {
        if (i % 7 == 6)
            return 2.5;
        return i % 11 == 10 ? 128.0 * (i % 3 + 1) : double(i % 12);
    };
    ScratchDir scratch;
    {
        DbfWriter stock(scratch.file("alx_ost.dbf"), StockTemplate);
        for (int i = 0; i < 3000; ++i)
            stock.append({QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), std::int64_t(i % 4 == 3 ? 2 : 1),
                          std::int64_t(1), std::int64_t(1), QStringLiteral("Товар"), 1.0, 0.0, 1.0, 0.0, 0.0, 0.0,
                          1.0, 1.0, i % 13 == 12 ? DbfValue() : DbfValue(Key(i))});
        stock.commit();
        DbfWriter units(scratch.file("alx_edizm.dbf"), UnitTemplate);
        for (int nn = 0; nn < 10; ++nn)
            for (const char* name : {"шт", "кг", "л", "кг"})
                units.append({double(nn), QString::fromUtf8(name)});
        units.append({2.5, QStringLiteral("м")});
        units.append({DbfValue(), QStringLiteral("пусто")});
        units.append({11.000001, QStringLiteral("г")});
        units.append({100.0, QStringLiteral("т")});
        for (const double nn : {384.0, 128.0, 256.0, 128.0})
            units.append({nn, QStringLiteral("у")});
        units.commit();
    }
    ReplaceUnitKey(scratch, 5, "1");        // 1, written without decimals
    ReplaceUnitKey(scratch, 14, "+3.0");    // 3
    ReplaceUnitKey(scratch, 23, "");        // blank: no item's unit
    Database database;
    ConnectTo(database, scratch);
    Query query(database);
    // The program's order, without the item number: rows come as the plan gives them.
    QString statement = StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=1)"));
    statement.chop(int(std::strlen(", alx_ost.'IN'")));
    const QString withText = StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=1) AND alx_edizm.NN = '4'"));
    const QStringList inPlace = RowsOf(query, statement);
    // The store's records, and for each only the units of its key.
    EXPECT_EQ(database.recordsHandedInPlace(), 2250u + std::uint64_t(inPlace.size()));
    const QStringList textKey = RowsOf(query, withText);

    // As before: the units copied into the engine, which indexes them for the join itself.
    query.close();
    query.sql() = QStringList{QStringLiteral("DELETE FROM alx_edizm WHERE 0")};
    query.execSql();
    const QStringList plan = RowsOf(query, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
    ASSERT_TRUE(plan.join(u'\n').contains(QStringLiteral("USING AUTOMATIC"))) << plan.join(u'\n').toStdString();
    EXPECT_EQ(inPlace, RowsOf(query, statement));
    EXPECT_EQ(textKey, RowsOf(query, withText));
    // Items of store 1 whose key is neither blank nor 11: each with its four units.
    EXPECT_GT(inPlace.size(), 4 * 1500);
    EXPECT_FALSE(inPlace.join(u'\n').contains(QStringLiteral("пусто")));
    EXPECT_FALSE(textKey.isEmpty());
}

TEST(ScanLookup, ADamagedKeyIsTheTablesOwnMessageTrustedOrNot)
{
    ScratchDir scratch;
    {
        DbfWriter stock(scratch.file("alx_ost.dbf"), StockTemplate);
        for (int i = 0; i < 20; ++i)
            stock.append({QStringLiteral("%1").arg(i, 7, 10, QChar(u'0')), std::int64_t(1), std::int64_t(1),
                          std::int64_t(1), QStringLiteral("Товар"), 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0,
                          double(i % 4)});
        stock.commit();
    }
    WriteUnits(scratch, 4);
    ReplaceUnitKey(scratch, 2, "2x");
    const QString statement = StockQuery(QStringLiteral("alx_ost.NP"), QStringLiteral("(%1=1)"));
    QStringList messages;
    for (const bool trusted : {false, true}) {
        Database database;
        ConnectTo(database, scratch);
        if (trusted)
            database.trustNumbers(QStringLiteral("alx_edizm"));
        Query query(database);
        try {
            RowsOf(query, statement);
            ADD_FAILURE() << "no failure, trusted " << trusted;
        } catch (const SqlError& error) {
            messages.append(error.text());
        }
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("alx_edizm.dbf"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("записи 3 поле NN"))) << messages[0].toStdString();
}

} // namespace
