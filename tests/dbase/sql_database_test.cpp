/*
 * Runs SQL statements against dBASE tables in a scratch directory and checks the rows, field
 * types, error texts and file bytes that come out. The fixture writes source tables with an
 * independent Python library, adds empty working tables and connects; its helpers replace a
 * query's statement, run it and collect a column. An INSERT writes the target's file, so many
 * tests look at the file as well as at a later SELECT. Several tests run one INSERT in two
 * spellings and require equal bytes or an equal message. Tables assembled byte by byte supply
 * damaged numbers, odd texts and extreme sizes, and the last tests measure how much of a mapped
 * file stays in memory.
 */
#include "DbaseTestSupport.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"

#include <QDir>
#include <bit>
#include <cmath>
#include <cstring>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

// The accounting tables as the independent tool writes them, file names in upper case
// as they come from DOS. Store 3 holds four items (one with a zero balance, one whose
// unit is missing), store 5 one.
const char* const MakeAccountingTables = R"PY(
import dbf
def make(name, fields, rows):
    t = dbf.Table(name, fields, dbf_type='db3', codepage='cp866')
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r)
    t.close()
make('OST.DBF', 'IN C(13); NP N(3,0); NG N(4,0); NPG N(4,0); NAME C(40); PRREAL N(15,2); KOLNORM N(15,3); '
     'KOLVS N(15,3); KOLPRIH N(15,3); KOLRASH N(15,3); KOLSH N(15,3); PRICE_IZG N(15,2); PRICE N(15,2); '
     'NN_NSPR N(10,0)',
     [('0000100', 3, 12, 2, 'Яблоко', 10.5, 1, 5, 2, 1, 0.5, 9.75, 10.1, 1),
      ('0000101', 3, 12, 1, 'абрикос', 20, 0, 1.25, 0, 0, 0, 18, 19, 2),
      ('0000102', 3, 12, 1, 'Абрикос', 21, 0, 3, 0, 0, 0, 18, 19, 2),
      ('0000103', 3, 1, 1, 'Ноль', 1, 0, 0, 0, 0, 0, 1, 1, 1),
      ('0000104', 3, 1, 1, 'Без единицы', 1, 0, 7, 0, 0, 0, 1, 1, 99),
      ('0000200', 5, 12, 1, 'Чужой склад', 1, 0, 4, 0, 0, 0, 1, 1, 1)])
make('Ck_Nspr.dbf', 'NN N(10,0); ED C(6); NAME C(30)', [(1, 'шт', 'штука'), (2, 'кг', 'килограмм')])
make('MC_GR.DBF', 'NG N(4,0); NAME_G C(40)', [(12, 'Фрукты'), (3, 'Скрытая'), (1, 'Разное')])
make('MC_PGR.DBF', 'NG N(4,0); NPG N(4,0); NAME_PG C(40)', [(12, 2, 'Яблоки'), (12, 1, 'Косточковые'), (1, 1, 'Прочее')])
make('SC_PDR.DBF', 'NP N(3,0); IP C(15); NP_CK L; OTR N(3,0); FIL N(3,0); NN N(10,0); N_POINT N(3,0); NP_GK C(4)',
     [(3, 'Склад №3', True, 0, 0, 1, 0, ''), (5, 'Розница', False, 0, 0, 2, 0, '')])
)PY";

// IN is a keyword of SQL, hence the quotes in alx_ost.'IN'. The sum KOLVS+KOLPRIH drops the item
// "Ноль" (0 + 0), and the join on NN_NSPR drops "Без единицы", whose unit 99 is not in the table
// of units.
const QString StockQueryOfStore3 = QStringLiteral(
    "select alx_ost.NP, alx_ost.NG, alx_ost.NPG, alx_ost.NAME, alx_ost.PRREAL, alx_ost.KOLNORM, alx_ost.KOLVS, "
    "alx_ost.KOLPRIH, alx_ost.KOLRASH, alx_ost.KOLSH, alx_ost.PRICE_IZG, alx_ost.PRICE, alx_edizm.ED, "
    "alx_ost.NN_NSPR, alx_edizm.NN, alx_ost.'IN' FROM alx_ost, alx_edizm  WHERE (((alx_ost.NP=3)) AND "
    "((alx_ost.KOLVS+alx_ost.KOLPRIH)<>0) AND (alx_ost.NN_NSPR=alx_edizm.NN)) ORDER BY alx_ost.NG, "
    "alx_ost.NPG, alx_ost.NAME");

// Gives each test its own directory, connection and query, so a test may overwrite or damage
// tables freely. Many tests reuse query_ for several statements; one that needs two results open
// at once makes further Query objects on database_.
class Sql : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script names its files without a path, so it has to run in the scratch directory for
        // the connection to find them.
        RunReferencePython(QString::fromUtf8(MakeAccountingTables), scratch_.path());
        // The working tables must exist, even empty, before an INSERT can name them: a missing
        // target is an error, as the case "insert into nowhere" shows.
        DbfWriter(scratch_.file("alx_ost.dbf"), StockTemplate).commit();
        DbfWriter(scratch_.file("alx_edizm.dbf"), UnitTemplate).commit();
        // The parameters are set before connect(), which takes the directory from PATH. This one
        // ends in a slash; the tests of SqlConnect give it without.
        database_.params() = {QStringLiteral("PATH=") + QString::fromStdString(scratch_.path().string()) + u'/',
                              QStringLiteral("DEFAULT DRIVER=dBASE"), QStringLiteral("ENABLE BCD=FALSE")};
        database_.connect();
    }

    // Replaces whatever the query held: it is closed, its old text cleared and the new statement
    // put in. With `open` the statement runs through open() and its rows can be read, otherwise
    // through execSql(). A SqlError passes on to the caller, which leaves the query with the
    // failed statement's text.
    void Run(Query& query, const QString& statement, bool open)
    {
        query.close();
        query.sql().clear();
        query.sql().append(statement);
        if (open)
            query.open();
        else
            query.execSql();
    }

    // Fills both working tables from the source tables, units first and stock second, and ends
    // with query_ open on all of alx_ost. A test that calls this must not expect query_ to be
    // free: running another statement through it gives up that result.
    void Convert()
    {
        // The file on disk is Ck_Nspr.dbf and the statement says ck_nspr, so this also needs table
        // names to be found whatever their case.
        Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT nn, ed FROM ck_nspr"), false);
        Run(query_, QStringLiteral("select * from alx_edizm"), true);
        query_.close();
        // No column list: the 14 values go to the 14 fields of alx_ost by position, so their order
        // here must follow the template's. The first column is written ost.'IN' because IN is a
        // keyword.
        Run(query_,
            QStringLiteral("INSERT INTO alx_ost SELECT  ost.'IN', NP, NG, NPG, NAME, PRREAL, KOLNORM, KOLVS, KOLPRIH, "
                           "KOLRASH, KOLSH, PRICE_IZG, PRICE, NN_NSPR FROM ost"),
            false);
        // Left open on purpose. ResultIsReadInAnyOrderOfCalls runs another query beside it and
        // then still counts six rows here.
        Run(query_, QStringLiteral("select * from alx_ost"), true);
    }

    // Runs the statement through open(), INSERT and DROP included, and returns the text of the
    // SqlError. A statement that succeeds gives "<no error>", which none of the expected messages
    // contain, so the caller's check fails visibly. It uses query_, so a result open there is
    // lost.
    QString ErrorOf(const QString& statement)
    {
        try {
            Run(query_, statement, true);
        } catch (const SqlError& error) {
            return error.text();
        }
        return QStringLiteral("<no error>");
    }

    // Column `name` of every row, as text.
    QStringList Column(Query& query, const char* name)
    {
        QStringList values;
        // Starts from the first record wherever the query stood and leaves it past the last one. A
        // test that reads single fields afterwards has to call first() again, or it gets blank
        // values.
        for (query.first(); !query.eof(); query.next())
            values.append(query.fieldByName(QString::fromLatin1(name)).toString());
        return values;
    }

    // The order of these members matters: query_ is built from database_, and destruction runs
    // backwards, so the query goes first, then the connection, and the directory with the files
    // last.
    ScratchDir scratch_;
    Database database_;
    Query query_{database_};
};

// Checks the conversion twice: through the result it leaves open, and through the files as another
// dBASE reader sees them.
TEST_F(Sql, ConversionFillsTheWorkingTablesAndLeavesAllStockRowsOpen)
{
    Convert();
    EXPECT_TRUE(query_.active());
    // All six rows of OST.DBF, including the zero balance, the unknown unit and store 5: the
    // conversion filters nothing, that is left to the stock query.
    EXPECT_EQ(query_.recordCount(), 6);
    ASSERT_EQ(query_.fieldCount(), 14);
    EXPECT_EQ(query_.fieldName(0), QStringLiteral("IN"));
    EXPECT_EQ(Column(query_, "IN"), (QStringList{"0000100", "0000101", "0000102", "0000103", "0000104", "0000200"}));

    // The working tables on disk, read by the independent tool: 866 bytes, every row.
    const QByteArray dump = RunReferencePython(QStringLiteral(R"PY(
import dbfread
for name in ('alx_edizm.dbf', 'alx_ost.dbf'):
    t = dbfread.DBF(name, encoding='cp866', char_decode_errors='strict')
    print(len(t))
    for r in t:
        print(list(r.values()))
)PY"),
                                               scratch_.path());
    const QStringList lines = QString::fromUtf8(dump).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 1 + 2 + 1 + 6) << dump.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("2"));
    // NN prints as 1.0, not 1, because the working table stores it with decimals, although ck_nspr
    // has it as N(10,0). NP and NG in the stock rows print as 3 and 12: their fields have none.
    EXPECT_EQ(lines[1], QStringLiteral("[1.0, 'шт']"));
    EXPECT_EQ(lines[2], QStringLiteral("[2.0, 'кг']"));
    EXPECT_EQ(lines[3], QStringLiteral("6"));
    EXPECT_EQ(lines[4], QStringLiteral("['0000100', 3, 12, 2, 'Яблоко', 10.5, 1.0, 5.0, 2.0, 1.0, 0.5, 9.75, 10.1, 1.0]"));
    EXPECT_EQ(lines[9], QStringLiteral("['0000200', 5, 12, 1, 'Чужой склад', 1.0, 0.0, 4.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0]"));
}

// Follows the stock query from the rows it keeps, through names and types of its columns, to
// stepping over its last record.
TEST_F(Sql, StockQueryJoinsFiltersAndOrdersAsRussianReadersExpect)
{
    Convert();
    Query query1(database_);
    Run(query1, StockQueryOfStore3, true);
    // Store 3 only, zero balance and the item without a unit dropped; ordered by group,
    // subgroup and name ("Абрикос" before "абрикос": equal but for case, then by bytes).
    EXPECT_EQ(Column(query1, "IN"), (QStringList{"0000102", "0000101", "0000100"}));
    // Sixteen columns, since both sides of the join condition, NN_NSPR and NN, are selected. The
    // names must come without their table prefix, and 'IN' without its quotes.
    ASSERT_EQ(query1.fieldCount(), 16);
    const QStringList names{"NP", "NG", "NPG", "NAME", "PRREAL", "KOLNORM", "KOLVS", "KOLPRIH",
                            "KOLRASH", "KOLSH", "PRICE_IZG", "PRICE", "ED", "NN_NSPR", "NN", "IN"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(query1.fieldName(i), names[i]);

    // Column() above left the query past its end, where fields are blank, so it is moved back
    // before single fields are read.
    query1.first();
    // A field without decimals arrives as Int, one with decimals as Double. NN_NSPR (field 13) was
    // N(10,0) in OST.DBF, but the query reads it from the working table, which keeps decimals, so
    // it is Double here.
    EXPECT_EQ(query1.field(1).typeId(), QMetaType::Int);
    EXPECT_EQ(query1.field(1).toString(), QStringLiteral("12"));
    EXPECT_EQ(query1.field(0).typeId(), QMetaType::Int);
    EXPECT_EQ(query1.field(6).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(query1.field(6).toDouble(), 3.0);
    EXPECT_EQ(query1.field(13).typeId(), QMetaType::Double);
    // Fields are found by name without regard to case: "name" and "in" reach NAME and IN.
    EXPECT_EQ(query1.fieldByName(u"name").toString(), QStringLiteral("Абрикос"));
    EXPECT_EQ(query1.fieldByName(u"ED").toString(), QStringLiteral("кг"));   // decoded once, here
    EXPECT_EQ(query1.fieldByName(u"in").toString(), QStringLiteral("0000102"));
    // Two steps from record 0 lead to record 2, item 0000100, the only one of the three with the
    // price 9.75. Record numbers count from zero.
    query1.next();
    query1.next();
    EXPECT_DOUBLE_EQ(query1.fieldByName(u"PRICE_IZG").toDouble(), 9.75);
    EXPECT_EQ(query1.recordNumber(), 2);
    // Being on the last record is not yet the end; eof() turns true only with the step beyond it.
    query1.next();
    EXPECT_TRUE(query1.eof());
}

// Checks the order of Cyrillic texts alone, on words that differ in case and in Ё against Е.
TEST_F(Sql, TextsSortLikeARussianDictionary)
{
    DbfWriter writer(scratch_.file("WORDS.DBF"), {{QStringLiteral("W"), 'C', 10, 0}});
    // Written out of order, with the two spellings of a word apart, so neither the file's order
    // nor a plain comparison of codes could give the expected list.
    for (const char* word : {"яблоко", "Ель", "абрикос", "ёж", "Абрикос", "ель", "Яблоко", "жук", "Ёлка"})
        writer.append({QString::fromUtf8(word)});
    writer.commit();
    // Ё is read as Е with a mark: "ёж" comes before "Ель" as in a dictionary.
    Run(query_, QStringLiteral("select W from words order by W"), true);
    // "ёж", "Ёлка" and "Ель" compare as еж, елка and ель: ж comes before л, and к before ь. Where
    // only the case differs, as in "Ель" and "ель", the capital comes first.
    EXPECT_EQ(Column(query_, "W"),
              (QStringList{"Абрикос", "абрикос", "ёж", "Ёлка", "Ель", "ель", "жук", "Яблоко", "яблоко"}));
}

// Runs statements given as several lines, the way the directory of groups and subgroups is read.
TEST_F(Sql, GroupDirectoryStatementsRunAsWritten)
{
    Query query2(database_);
    // No line ends or begins with a blank, so the lines must be joined with something between
    // them; glued together, the text would read "mc_grWHERE".
    query2.sql() = QStringList{QStringLiteral("SELECT mc_gr.NG, mc_gr.NAME_G FROM mc_gr"),
                               QStringLiteral("WHERE ((mc_gr.NG<>3))"), QStringLiteral("ORDER BY mc_gr.NG")};
    query2.open();
    // The file holds the groups as 12, 3, 1. Group 3 is filtered out and the other two are put in
    // order of number.
    EXPECT_EQ(Column(query2, "NG"), (QStringList{"1", "12"}));
    EXPECT_EQ(Column(query2, "NAME_G"), (QStringList{"Разное", "Фрукты"}));
    query2.close();
    query2.sql() = QStringList{QStringLiteral("SELECT mc_pgr.NG, mc_pgr.NPG, mc_pgr.NAME_PG FROM mc_pgr"),
                               QStringLiteral("ORDER BY mc_pgr.NG, mc_pgr.NPG")};
    query2.open();
    // Ordered by the pair of group and subgroup: (1, 1), (12, 1), (12, 2), while the file has (12,
    // 2) first.
    EXPECT_EQ(Column(query2, "NAME_PG"), (QStringList{"Прочее", "Косточковые", "Яблоки"}));
    query2.first();
    EXPECT_EQ(query2.field(1).typeId(), QMetaType::Int);
}

// Checks how numbers, texts, logical values and an empty text arrive from a source table read
// directly, without the conversion.
TEST_F(Sql, StoreListReadsEveryType)
{
    Run(query_, QStringLiteral("select * from sc_pdr"), true);
    ASSERT_EQ(query_.recordCount(), 2);
    // No first() is needed: an opened query already stands on its first record.
    EXPECT_EQ(query_.fieldByName(u"NP").typeId(), QMetaType::Int);
    EXPECT_EQ(query_.fieldByName(u"IP").toString(), QStringLiteral("Склад №3"));
    EXPECT_EQ(query_.fieldByName(u"NP_CK").typeId(), QMetaType::Bool);
    EXPECT_TRUE(query_.fieldByName(u"NP_CK").toBool());
    EXPECT_EQ(query_.fieldByName(u"NN").typeId(), QMetaType::Int);   // N(10,0): a whole number
    // Qt compares a null and an empty QString as equal, so this accepts either for a blank field.
    EXPECT_EQ(query_.fieldByName(u"NP_GK").toString(), QString());
    query_.next();
    EXPECT_FALSE(query_.fieldByName(u"NP_CK").toBool());
}

// The walk reads numbers and texts without a QVariant: they must be what the QVariant
// would give, for every type a value can have.
void ExpectReadAsTheVariant(const Query& query, int position, const char* where)
{
    // Both traces are printed with a failure, so a mismatch inside the callers' loops names the
    // column and the kind of row.
    SCOPED_TRACE(where);
    SCOPED_TRACE(position);
    const QVariant value = query.field(position);
    const double asDouble = query.fieldAsDouble(position);
    // NaN is unequal to itself and needs its own branch. The other values are compared by their
    // bits, because == would take -0.0 for 0.0.
    if (std::isnan(value.toDouble()))
        EXPECT_TRUE(std::isnan(asDouble));
    else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(asDouble), std::bit_cast<std::uint64_t>(value.toDouble()));
    EXPECT_EQ(query.fieldAsString(position), value.toString());
    // Equality of QStrings does not tell null from empty, so nullness is compared separately.
    EXPECT_EQ(query.fieldAsString(position).isNull(), value.toString().isNull());
    const std::optional<QByteArrayView> utf8 = query.fieldUtf8(position);
    // Only a text has a UTF-8 view; for a number, date, logical value, blob or NULL the optional
    // must be empty. The ASSERT leaves this helper before an empty optional could be dereferenced,
    // and the caller's loop goes on.
    if (value.typeId() == QMetaType::QString) {
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(utf8->toByteArray(), value.toString().toUtf8());
    } else {
        EXPECT_FALSE(utf8.has_value());
    }
}

// Reads the same fields with and without a QVariant, over a row set chosen to hold each kind of
// value, and then once more past the end.
TEST_F(Sql, FieldsReadWithoutAVariantGiveTheVariantsValues)
{
    RunReferencePython(QStringLiteral(R"PY(
import dbf, datetime
t = dbf.Table('KINDS.DBF', 'FLAG L; DAY D; WORD C(8); NUM N(8,2); WHOLE N(18,0)', dbf_type='db3', codepage='cp866')
t.open(dbf.READ_WRITE)
t.append((True, datetime.date(2024, 3, 1), 'шт', -12.5, 123456789012345))
t.append((False, None, '', 0, -7))
t.append((None, datetime.date(1999, 12, 31), '12,5', 3.25, 0))
t.close()
)PY"),
                       scratch_.path());
    // The constants sit at edges: 9007199254740993 is 2^53 + 1, which a double cannot hold
    // exactly; 2147483648 is one more than an int holds; 1e308 * 10 overflows to infinity. ' 17.5'
    // and 'abc' are texts read as numbers, one convertible and one not, and x'00ff41' is a blob
    // that begins with a zero byte.
    Run(query_,
        QStringLiteral("select FLAG, DAY, WORD, NUM, WHOLE, NULL, 9007199254740993, 2147483648, -0.0, 1e308 * 10, "
                       "-1e308 * 10, 'текст', '', x'00ff41', ' 17.5', 'abc', WORD || 'x', 3 = 3 from kinds"),
        true);
    ASSERT_EQ(query_.recordCount(), 3);
    EXPECT_EQ(query_.field(0).typeId(), QMetaType::Bool);
    EXPECT_EQ(query_.field(1).typeId(), QMetaType::QDate);
    // WHOLE is N(18,0), whose values may exceed an int, so it is LongLong, while N(10,0) in
    // StoreListReadsEveryType is Int.
    EXPECT_EQ(query_.field(4).typeId(), QMetaType::LongLong);
    EXPECT_EQ(query_.field(13).typeId(), QMetaType::QByteArray);
    for (query_.first(); !query_.eof(); query_.next())
        for (int position = 0; position < query_.fieldCount(); ++position)
            ExpectReadAsTheVariant(query_, position, "a record");
    // Past the last record every field is blank, as field() gives it.
    for (int position = 0; position < query_.fieldCount(); ++position)
        ExpectReadAsTheVariant(query_, position, "past the end");
    // Positions run from 0 to fieldCount() - 1. One beyond either end must throw even here, where
    // the query is past its last record and valid positions give blanks.
    EXPECT_THROW(query_.fieldAsDouble(query_.fieldCount()), SqlError);
    EXPECT_THROW(query_.fieldAsString(-1), SqlError);
    EXPECT_THROW(query_.fieldUtf8(query_.fieldCount()), SqlError);
}

TEST_F(Sql, AResultOfManyRowsAndLongTextsIsHeldWhole)
{
    // Thousands of rows and texts, some longer than the blocks rows and texts are held in,
    // read back in any order.
    const int records = 5000;
    DbfWriter writer(scratch_.file("MANY.DBF"), {{QStringLiteral("NUM"), 'N', 6, 0}, {QStringLiteral("WORD"), 'C', 200, 0}});
    // Repeats the phrase 1 to 17 times so that lengths vary. The longest, with a four-digit
    // number, is 17 times 11 = 187 characters, which fits the 200 bytes of the field at one byte
    // per letter.
    const auto wordOf = [](int number) { return QStringLiteral("слово %1 ").arg(number).repeated(1 + number % 17); };
    for (int number = 0; number < records; ++number)
        writer.append({std::int64_t(number), wordOf(number)});
    writer.commit();
    // For NUM = 700, 2200 and 3700 the text is generated: hex() of n zero bytes is 2n digits "0",
    // each replaced by "я". NUM = 700 gives 2 * 150700 = 301400 letters, far more than a dBASE
    // field could supply.
    Run(query_,
        QStringLiteral("select NUM, case when NUM % 1500 = 700 then replace(hex(zeroblob(150000 + NUM)), '0', 'я') "
                       "else WORD end, NUM * 0.5 from many order by NUM desc"),
        true);
    ASSERT_EQ(query_.recordCount(), records);
    // Checks the record the query stands on. The rows are in descending order, so row 0 has the
    // number 4999 and row 4999 the number 0. The expected word is trimmed because the blank at its
    // end cannot be told from the padding of the field.
    const auto expectRow = [&](int row) {
        SCOPED_TRACE(row);
        const int number = records - 1 - row;
        EXPECT_EQ(query_.recordNumber(), row);
        EXPECT_EQ(query_.field(0).toInt(), number);
        const QString text = query_.fieldAsString(1);
        if (number % 1500 == 700)
            EXPECT_EQ(text, QString(2 * (150000 + number), u'я'));
        else
            EXPECT_EQ(text, wordOf(number).trimmed());
        EXPECT_EQ(query_.fieldAsDouble(2), number * 0.5);
    };
    // Jumps to rows 4999, 4002, 3005, 2008, 1011 and 14, each time from first(), so records
    // already passed must be readable again after later ones were read.
    for (int row = records - 1; row >= 0; row -= 997) {
        query_.first();
        for (int step = 0; step < row; ++step)
            query_.next();
        expectRow(row);
    }
    // Then one pass straight through; the count at the end shows that no record was skipped or
    // given twice.
    int row = 0;
    for (query_.first(); !query_.eof(); query_.next())
        expectRow(row++);
    EXPECT_EQ(row, records);
}

// A result without rows still knows its columns: known fields give an invalid QVariant, while an
// unknown name or a position beyond the two columns is an error as in any other result.
TEST_F(Sql, EmptyResultHasBlankFields)
{
    Run(query_, QStringLiteral("select * from mc_gr where NG = 999"), true);
    EXPECT_TRUE(query_.active());
    EXPECT_EQ(query_.recordCount(), 0);
    EXPECT_TRUE(query_.eof());
    EXPECT_FALSE(query_.field(0).isValid());
    EXPECT_FALSE(query_.fieldByName(u"NAME_G").isValid());
    EXPECT_THROW(query_.fieldByName(u"NOSUCH"), SqlError);
    EXPECT_THROW(query_.field(2), SqlError);
}

// Covers both directions: a source file replaced from outside is read again, and a table the
// connection itself wrote agrees with its file.
TEST_F(Sql, ChangedFileIsReadAgainAndWriteBackStaysCurrent)
{
    Run(query_, QStringLiteral("select * from mc_gr"), true);
    EXPECT_EQ(query_.recordCount(), 3);
    // Replaces the file without the connection taking part, so the next statement has to notice
    // the change by itself.
    DbfWriter writer(scratch_.file("MC_GR.DBF"), {{QStringLiteral("NG"), 'N', 4, 0}, {QStringLiteral("NAME_G"), 'C', 40, 0}});
    writer.append({std::int64_t(7), QStringLiteral("Новая")});
    writer.commit();
    Run(query_, QStringLiteral("select * from mc_gr"), true);
    EXPECT_EQ(Column(query_, "NAME_G"), QStringList{"Новая"});

    Run(query_, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    // The same two units are inserted twice, and both the connection and the file must hold 2 + 2
    // = 4 rows: the second INSERT adds to what the first one wrote.
    Run(query_, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    Run(query_, QStringLiteral("select * from alx_edizm"), true);
    EXPECT_EQ(query_.recordCount(), 4);
    EXPECT_EQ(DbfTable::Open(scratch_.file("alx_edizm.dbf")).recordCount(), 4u);
}

// An open result must not change under its reader, whatever later statements do to the tables
// behind it. The order of the calls matters here: the three results are opened and left unread
// until every change has been made.
TEST_F(Sql, OpenResultShowsItsTablesAsTheyWereWhenOpened)
{
    // Left open unread, as the conversion leaves its last result; then the table changes
    // in the connection (an insert) and on disk (read again), and other tables are read.
    Query other(database_);
    Run(other, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    Run(query_, QStringLiteral("select * from alx_edizm"), true);
    Query units(database_);
    Run(units, QStringLiteral("select ed from ck_nspr order by nn"), true);
    Query groups(database_);
    Run(groups, QStringLiteral("select NAME_G from mc_gr"), true);
    // Adds two more units while query_ is still open on the table with two.
    Run(other, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    DbfWriter writer(scratch_.file("MC_GR.DBF"), {{QStringLiteral("NG"), 'N', 4, 0}, {QStringLiteral("NAME_G"), 'C', 40, 0}});
    writer.append({std::int64_t(7), QStringLiteral("Новая")});
    writer.commit();
    // This SELECT is what makes the connection take in the new MC_GR.DBF while `groups` is open on
    // the old one.
    Run(other, QStringLiteral("select * from mc_gr"), true);
    Run(other, QStringLiteral("select * from sc_pdr"), true);

    // The first reading of the three results comes only now, and each shows the rows of the moment
    // it was opened. Opened anew, query_ sees all four units.
    EXPECT_EQ(Column(query_, "ED"), (QStringList{"шт", "кг"}));
    EXPECT_EQ(Column(units, "ED"), (QStringList{"шт", "кг"}));
    EXPECT_EQ(Column(groups, "NAME_G"), (QStringList{"Фрукты", "Скрытая", "Разное"}));
    Run(query_, QStringLiteral("select * from alx_edizm"), true);
    EXPECT_EQ(query_.recordCount(), 4);
}

TEST_F(Sql, ResultIsReadInAnyOrderOfCalls)
{
    Convert();
    Query query1(database_);
    Run(query1, StockQueryOfStore3, true);
    // Fields before any move, moves past the end, then the count and back to the start.
    EXPECT_EQ(query1.fieldByName(u"IN").toString(), QStringLiteral("0000102"));
    // Five steps over three records: the steps beyond the end change nothing, so the record number
    // stops at 3, equal to the count.
    for (int i = 0; i < 5; ++i)
        query1.next();
    EXPECT_TRUE(query1.eof());
    EXPECT_EQ(query1.recordNumber(), 3);
    EXPECT_FALSE(query1.fieldByName(u"IN").isValid());
    // Asking for the count past the end gives the full number of rows, and first() then makes all
    // of them readable again.
    EXPECT_EQ(query1.recordCount(), 3);
    query1.first();
    EXPECT_FALSE(query1.eof());
    EXPECT_EQ(Column(query1, "IN"), (QStringList{"0000102", "0000101", "0000100"}));
    // The conversion's own result, still open, has every stock row.
    EXPECT_EQ(Column(query_, "IN").size(), 6);
    EXPECT_EQ(query_.recordCount(), 6);
}

// An error in a later row must not be mistaken for the end of the result.
TEST_F(Sql, FailureWhileStepping)
{
    // The error of a row met after open() reaches the reader that moves to it.
    Run(query_, QStringLiteral("select case when NG = 3 then abs(-9223372036854775807 - 1) else NG end from mc_gr"), true);
    // The groups come as 12, 3, 1, so the first row is good and open() succeeds outside this
    // check. The second row asks for abs() of the smallest 64-bit integer, whose positive
    // counterpart does not fit, and the error has to come out of the loop.
    EXPECT_THROW(
        {
            for (; !query_.eof(); query_.next()) {
            }
        },
        SqlError);
}

TEST_F(Sql, RemovedFileIsNoLongerATable)
{
    // The table is read once before its file is removed, so a copy the connection may still know
    // must not answer the second SELECT.
    Run(query_, QStringLiteral("select * from mc_gr"), true);
    std::filesystem::remove(scratch_.file("MC_GR.DBF"));
    EXPECT_TRUE(ErrorOf(QStringLiteral("select * from mc_gr")).contains(QStringLiteral("Таблица mc_gr не найдена")));
}

TEST_F(Sql, FailuresAreRussianMessagesWithTheStatement)
{
    // Each message is only the part that tells the failures apart; the common beginning and the
    // quoted statement are checked in the loop. Words of the engine such as "incomplete input"
    // stay in English behind the Russian text.
    const struct {
        QString statement;
        QString message;
    } cases[] = {
        {QStringLiteral("select * from nosuch"), QStringLiteral("Таблица nosuch не найдена в каталоге")},
        {QStringLiteral("select * from mc_gr where"), QStringLiteral("Ошибка выполнения запроса: incomplete input")},
        {QStringLiteral("select nosuch from mc_gr"), QStringLiteral("no such column: nosuch")},
        {QStringLiteral("drop table mc_gr"), QStringLiteral("Инструкция «DROP» не выполняется")},
        {QStringLiteral("attach database '/tmp/x' as x"), QStringLiteral("Инструкция «ATTACH» не выполняется")},
        {QStringLiteral("select 1; select 2"), QStringLiteral("больше одной инструкции")},
        {QStringLiteral("insert into nowhere select * from mc_gr"), QStringLiteral("Таблица nowhere не найдена")},
        {QStringLiteral("insert into alx_ost select 1 from mc_gr"), QStringLiteral("14 columns but 1 values")},
    };
    // All of them run through ErrorOf(), that is through open(), including DROP, ATTACH and
    // INSERT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const QString message = ErrorOf(c.statement);
        EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! "))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        // The text with two statements is the one case for which the message is not required to
        // quote it.
        if (c.statement != u"select 1; select 2") {
            EXPECT_TRUE(message.contains(c.statement)) << message.toStdString();
        }
    }
}

// A field that cannot be read as a number must be reported with the full path of the file, the
// record and the field. Records are counted from one here: the damaged one is the second.
TEST_F(Sql, DamagedSourceTableNamesFileRecordAndField)
{
    QByteArray bytes = HandMadeTable({"a         1", "b          ****"});
    WriteBytes(scratch_.file("BAD.DBF"), bytes);
    const QString message = ErrorOf(QStringLiteral("select * from bad"));
    EXPECT_TRUE(message.contains(QString::fromStdString(scratch_.file("BAD.DBF").string()))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("в записи 2 поле QTY"))) << message.toStdString();
}

TEST_F(Sql, WriteBackThatCannotFitLeavesTheFileAsItWas)
{
    // The bytes are kept from before the statement, since only a comparison of the whole file
    // shows that not even its header was touched.
    const QByteArray before = ReadBytes(scratch_.file("alx_edizm.dbf"));
    // NN is N(19,6): twelve whole digits at most.
    const QString message = ErrorOf(QStringLiteral("insert into alx_edizm select nn * 1e15, ed from ck_nspr"));
    // 1 * 1e15 has sixteen whole digits where the field has room for 19 - 6 - 1 = 12, so the first
    // row already fails and the message names the field.
    EXPECT_TRUE(message.contains(QStringLiteral("NN"))) << message.toStdString();
    EXPECT_EQ(ReadBytes(scratch_.file("alx_edizm.dbf")), before);
    // The connection does not keep rows its file does not have.
    Run(query_, QStringLiteral("select * from alx_edizm"), true);
    // Both sides stay empty after the failure; rows kept only in the connection would appear here
    // and be missing after the next connect().
    EXPECT_EQ(query_.recordCount(), 0);
}

// A text too long is shortened without an error, unlike a number too large in the test above.
TEST_F(Sql, TextLongerThanItsFieldIsCutAsDbaseStoresIt)
{
    // ck_nspr.NAME is C(30), alx_edizm.ED only C(6).
    Run(query_, QStringLiteral("insert into alx_edizm select nn, name from ck_nspr"), false);
    const QByteArray read = RunReferencePython(QStringLiteral(
        "import dbfread\n"
        "for r in dbfread.DBF('alx_edizm.dbf', encoding='cp866'):\n"
        "    print(r['ED'])\n"), scratch_.path());
    // "штука" has five letters and stays whole, "килограмм" is cut to its first six.
    EXPECT_EQ(QString::fromUtf8(read).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("штука"), QStringLiteral("килогр")}));
    // The connection must give the cut text too, not the longer one the SELECT produced, or its
    // answers would differ from the file.
    Run(query_, QStringLiteral("select ed from alx_edizm order by nn"), true);
    EXPECT_EQ(Column(query_, "ED"), (QStringList{QStringLiteral("штука"), QStringLiteral("килогр")}));
}

// Disconnecting reaches queries that were left open, and the same Query objects work again after a
// new connect().
TEST_F(Sql, DisconnectClosesEveryQuery)
{
    Convert();
    Query other(database_);
    Run(other, QStringLiteral("select * from mc_gr"), true);
    database_.disconnect();
    EXPECT_FALSE(database_.connected());
    EXPECT_FALSE(query_.active());
    EXPECT_FALSE(other.active());
    // A closed query answers with a count of 0 rather than an error, whereas running a statement
    // without a connection throws.
    EXPECT_EQ(other.recordCount(), 0);
    EXPECT_THROW(Run(other, QStringLiteral("select * from mc_gr"), true), SqlError);
    database_.connect();
    Run(other, QStringLiteral("select * from alx_ost"), true);
    EXPECT_EQ(other.recordCount(), 6);   // what the first connection wrote back
}

// The first column of every row.
QStringList TypedRows(Query& query)
{
    QStringList rows;
    // Begins at the first record and leaves the query past its end, like Column(); for a SELECT
    // with one column this is the whole result.
    for (query.first(); !query.eof(); query.next())
        rows.append(query.field(0).toString());
    return rows;
}

// Reads one hand-made table in two ways, first directly from its file and then after a statement
// has turned it into a table of the engine, and requires the same types and values.
TEST_F(Sql, TableReadInPlaceGivesTheValuesOfACopiedOne)
{
    // Numbers as writers leave them: whole ones in fields with and without decimals, a
    // comma, an exponent, a negative zero, blanks, NUL padding; dates valid and not.
    const auto field = [](const char* name, char type, int length) {
        // A field descriptor has 32 bytes: the name from byte 0, the type at 11, the length at 16
        // and the decimals at 17. Only an N field of length 8, here PART, gets two decimals; WHOLE
        // and FL have none.
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(name)), name);
        d[11] = type;
        d[16] = char(length);
        d[17] = char(type == 'N' && length == 8 ? 2 : 0);
        return d;
    };
    // 32 bytes of header, six descriptors of 32 and the closing 0x0D make 225. A wrong length here
    // would shift the start of the first record.
    const int headerLength = 32 + 6 * 32 + 1;
    QByteArray table(32, '\0');
    table[0] = 0x03;
    table[4] = 4;
    table[8] = char(headerLength & 0xFF);
    table[9] = char(headerLength >> 8);
    // One byte for the deletion flag and the fields 6 + 6 + 8 + 8 + 8 + 1 give 38.
    table[10] = 38;
    table[29] = 0x26;
    table += field("NAME", 'C', 6) + field("WHOLE", 'N', 6) + field("PART", 'N', 8) + field("FL", 'F', 8)
             + field("DAY", 'D', 8) + field("OK", 'L', 1) + QByteArray(1, 0x0D);
    const auto record = [&table](const char* name, QByteArrayView rest) {
        // The leading blank marks the record as live. The name is padded to six bytes after
        // encoding, so that the fields behind it start at their fixed places.
        table += ' ' + Encode(CodePage::Cp866, QString::fromUtf8(name)).leftJustified(6, ' ') + rest.toByteArray();
    };
    //                  WHOLE   PART      FL        DAY       OK
    record("Ёж", QByteArrayView("   1.0" "    -0.0" "     1e3" "20250315" "T"));
    record("ель", QByteArrayView("    -7" "   2,50 " "    -0.0" "20250231" "f"));
    // The length 31 (6 + 8 + 8 + 8 + 1) is given because the literal contains NUL bytes; without
    // it the view would end at the first of them and the record would be too short.
    record("абв", QByteArrayView("      " "  12\0\0\0\0" "       7" "        " "?", 31));
    record("Ель", QByteArrayView("  9999" "  -0.001" "   1.5e1" "00000000" " "));
    table += char(0x1A);
    WriteBytes(scratch_.file("MIXED.DBF"), table);

    // typeof() and quote() put the stored type and the exact value into one text per record, so an
    // integer 1 and a real 1.0, or NULL and an empty text, cannot pass for each other.
    const QString select = QStringLiteral(
        "select typeof(NAME)||' '||NAME||' '||typeof(WHOLE)||' '||quote(WHOLE)||' '||typeof(PART)||' '||quote(PART)"
        "||' '||typeof(FL)||' '||quote(FL)||' '||typeof(DAY)||' '||quote(DAY)||' '||typeof(OK)||' '||quote(OK) "
        "from mixed order by NAME");
    Run(query_, select, true);
    const QStringList inPlace = TypedRows(query_);
    ASSERT_EQ(inPlace.size(), 4);
    // Blank numbers and dates and the logical "?" become NULL, and "12" followed by NULs is still
    // 12. FL has no decimals but is real all the same, because its type is F.
    EXPECT_EQ(inPlace[0], QStringLiteral("text абв null NULL real 12.0 real 7.0 null NULL null NULL"));
    // "1.0" in a field without decimals becomes the integer 1, "-0.0" is shown as 0.0, "1e3" is
    // read as 1000, and the date gets dashes.
    EXPECT_EQ(inPlace[1], QStringLiteral("text Ёж integer 1 real 0.0 real 1000.0 text '2025-03-15' integer 1"));
    // The same types through the program's fields, from the declared column types.
    Run(query_, QStringLiteral("select * from mixed where OK"), true);
    EXPECT_EQ(query_.fieldByName(u"WHOLE").typeId(), QMetaType::Int);
    EXPECT_EQ(query_.fieldByName(u"PART").typeId(), QMetaType::Double);
    EXPECT_EQ(query_.fieldByName(u"DAY").typeId(), QMetaType::QDate);
    EXPECT_EQ(query_.fieldByName(u"OK").typeId(), QMetaType::Bool);
    // Keeps the value as it was read in place. The condition `where OK` leaves only the record
    // "Ёж", so the comparison after the copy is with the same record.
    const QVariant part = query_.fieldByName(u"PART");
    query_.close();

    // Made a copied table by a statement that changes it (and changes nothing).
    Run(query_, QStringLiteral("delete from mixed where 0"), false);
    Run(query_, select, true);
    EXPECT_EQ(TypedRows(query_), inPlace);
    Run(query_, QStringLiteral("select * from mixed where OK"), true);
    EXPECT_EQ(query_.fieldByName(u"PART"), part);
    EXPECT_EQ(query_.fieldByName(u"DAY").typeId(), QMetaType::QDate);
}

// Takes one table through three roles in one connection: source of an open SELECT, source of an
// INSERT and finally target of an INSERT.
TEST_F(Sql, TableReadInPlaceFillsAnotherAndIsThenChangedItself)
{
    // Read in place by a SELECT left open and by an INSERT ... SELECT, then the target of
    // an INSERT in the same connection: copied in, changed, written back.
    Run(query_, QStringLiteral("select NAME_G from mc_gr order by NAME_G"), true);
    Query other(database_);
    Run(other, QStringLiteral("insert into alx_edizm select NG, substr(NAME_G, 1, 6) from mc_gr"), false);
    // The table is source and target at once. Groups 12 and 1 pass the condition and add 112
    // "Фрукты!" and 101 "Разное!"; the rows being added must not be selected again.
    Run(other, QStringLiteral("insert into mc_gr select NG + 100, NAME_G || '!' from mc_gr where NG <> 3"), false);
    Run(other, QStringLiteral("select NAME_G from mc_gr order by NAME_G"), true);

    // query_ was opened before the change and still has three names, while `other`, opened after
    // it, has five.
    EXPECT_EQ(Column(query_, "NAME_G"), (QStringList{"Разное", "Скрытая", "Фрукты"}));
    EXPECT_EQ(Column(other, "NAME_G"), (QStringList{"Разное", "Разное!", "Скрытая", "Фрукты", "Фрукты!"}));
    const DbfTable written = DbfTable::Open(scratch_.file("MC_GR.DBF"));
    ASSERT_EQ(written.recordCount(), 5u);
    // The new rows stand behind the three old ones in the order they were selected, so "Разное!"
    // is the last record, number 4 from zero.
    EXPECT_EQ(written.value(4, 1), DbfValue(QStringLiteral("Разное!")));
    Run(other, QStringLiteral("select ED from alx_edizm order by NN"), true);
    // Ordered by group number 1, 3, 12. "Скрытая" has seven letters and was cut to six by substr()
    // before the field could do it.
    EXPECT_EQ(Column(other, "ED"), (QStringList{"Разное", "Скрыта", "Фрукты"}));
}

TEST_F(Sql, SourceChangedBetweenStatementsIsReadAgain)
{
    Run(query_, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    // The source now has one record instead of two, with other contents.
    DbfWriter writer(scratch_.file("Ck_Nspr.dbf"),
                     {{QStringLiteral("NN"), 'N', 10, 0}, {QStringLiteral("ED"), 'C', 6, 0}, {QStringLiteral("NAME"), 'C', 30, 0}});
    writer.append({std::int64_t(3), QStringLiteral("м"), QStringLiteral("метр")});
    writer.commit();
    // Another size: seen as changed whatever the clock's resolution.
    Run(query_, QStringLiteral("insert into alx_edizm select nn, ed from ck_nspr"), false);
    Run(query_, QStringLiteral("select ED from alx_edizm"), true);
    // The first INSERT left "шт" and "кг", the second adds only "м". Working from the old source
    // would have added the first two again.
    EXPECT_EQ(Column(query_, "ED"), (QStringList{"шт", "кг", "м"}));
}

// The error arises in the source of an INSERT, so it must name that table and not the target, and
// the target must keep its bytes.
TEST_F(Sql, DamagedTableReadInPlaceFailsTheInsertWithItsName)
{
    WriteBytes(scratch_.file("BAD.DBF"), HandMadeTable({"a         1", "b          1-2"}));
    const QByteArray before = ReadBytes(scratch_.file("alx_edizm.dbf"));
    try {
        Run(query_, QStringLiteral("insert into alx_edizm select QTY, NAME from bad"), false);
        // Reached only if the statement did not throw; without this line a missing error would let
        // the try block pass unnoticed.
        ADD_FAILURE() << "inserted";
    } catch (const SqlError& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("ОШИБКА! Таблица ") +
                                            QString::fromStdString(scratch_.file("BAD.DBF").string())))
            << error.what();
        EXPECT_TRUE(error.text().contains(QStringLiteral("в записи 2 поле QTY содержит не число «1-2»"))) << error.what();
    }
    EXPECT_EQ(ReadBytes(scratch_.file("alx_edizm.dbf")), before);
    // Mended, it is read again.
    WriteBytes(scratch_.file("BAD.DBF"), HandMadeTable({"a         1", "b          12"}));
    // The sum 1 + 12 = 13 shows that the failure was not remembered: the repaired file is read
    // afresh by the same connection.
    Run(query_, QStringLiteral("select sum(QTY) from bad"), true);
    EXPECT_DOUBLE_EQ(query_.field(0).toDouble(), 13.0);
}

TEST(SqlConnect, ParametersMustNameADirectory)
{
    ScratchDir scratch;
    Database database;
    // Without any parameters there is no PATH, and connect() must refuse rather than choose a
    // directory.
    EXPECT_THROW(database.connect(), SqlError);
    database.params() = {QStringLiteral("PATH=") + QString::fromStdString(scratch.file("absent").string())};
    try {
        database.connect();
        ADD_FAILURE() << "connected";
    } catch (const SqlError& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("не найден"))) << error.what();
    }
    // "select 1" needs no table, so the only thing that can fail here is the lack of a connection.
    Query query(database);
    query.sql() = QStringList{QStringLiteral("select 1")};
    EXPECT_THROW(query.open(), SqlError);
}

TEST(SqlConnect, UnreadableDirectoryIsANamedError)
{
    ScratchDir scratch;
    // Mode 0311 lets the process enter the directory but not list it. The mode is set back to 0755
    // at the end, so that the directory can be listed again when the scratch files are removed.
    const auto dir = scratch.file("locked");
    std::filesystem::create_directory(dir);
    DbfWriter(dir / "t.dbf", {{QStringLiteral("A"), 'C', 1, 0}}).commit();
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(dir.c_str(), 0311);   // can be entered, cannot be listed
    // A death-test child drops root (which reads any directory) before it tries.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0)
                std::_Exit(2);
            Database database;
            database.params() = {QStringLiteral("PATH=") + QString::fromStdString(dir.string())};
            database.connect();
            Query query(database);
            query.sql() = QStringList{QStringLiteral("select * from t")};
            try {
                // connect() stands outside this try: it is expected to succeed on such a
                // directory, and the error to come when the statement looks for its table.
                query.open();
            } catch (const SqlError& error) {
                // The exit code tells the parent what happened: 0 for the expected message, 2 if
                // root could not be dropped, 3 for another message and 4 if no error came at all.
                std::_Exit(error.text().contains(QStringLiteral("не читается")) ? 0 : 3);
            }
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(dir.c_str(), 0755);
}

} // namespace

namespace {

// The working table of units as the conversion leaves it: its bytes, or the message.
QString OutcomeOf(const std::function<void()>& run, const std::filesystem::path& table)
{
    // Turns both endings of a statement into one comparable text: the file's bytes in hex, or
    // "error: " with the message. Two ways of running a statement agree exactly when these texts
    // are equal. An exception of another type is not caught and fails the test.
    try {
        run();
    } catch (const SqlError& error) {
        return QStringLiteral("error: ") + error.text();
    }
    return QString::fromLatin1(ReadBytes(table).toHex());
}

} // namespace

// An INSERT ... SELECT into an empty table writes its file without the engine's copy of it;
// the same statement with a column list goes the engine's way. Both must leave the same
// file, or the same message, whatever the SELECT.
// A number field filled from a field that holds no numbers: a logical "T" would be a 1,
// a date or a memo block a quantity. Both ways of the statement refuse it, naming the
// source table, its field and that field's type; the target stays as it was.
TEST_F(Sql, ANumberFieldFilledFromAFieldOfAnotherTypeIsRefused)
{
    RunReferencePython(QStringLiteral(R"PY(
import dbf, datetime
t = dbf.Table('KINDS.DBF', 'FLAG L; DAY D; WORD C(6); NOTE M; ED C(6)', dbf_type='db3', codepage='cp866')
t.open(dbf.READ_WRITE)
t.append((True, datetime.date(2024, 3, 1), '12', 'memo', 'шт'))
t.close()
)PY"),
                       scratch_.path());
    const std::filesystem::path units = scratch_.file("alx_edizm.dbf");
    const QByteArray empty = ReadBytes(units);
    const QString kinds = QString::fromStdString(scratch_.file("KINDS.DBF").string());
    // WORD holds "12", which would convert without trouble, and is refused nevertheless: what
    // counts is the declared type of the field, not its contents.
    for (const auto& [field, type] : {std::pair{"FLAG", "L"}, {"DAY", "D"}, {"WORD", "C"}, {"NOTE", "M"}}) {
        // Three spellings of the same filling: by position, by a column list in the opposite
        // order, where the value has to be matched to NN by name, and with DISTINCT.
        for (const QString& form : {QStringLiteral("INSERT INTO alx_edizm SELECT %1, ed FROM kinds"),
                                    QStringLiteral("INSERT INTO alx_edizm (ED, NN) SELECT ed, %1 FROM kinds"),
                                    QStringLiteral("INSERT INTO alx_edizm SELECT DISTINCT %1, ed FROM kinds")}) {
            const QString statement = form.arg(QString::fromLatin1(field));
            SCOPED_TRACE(statement.toStdString());
            const QString outcome = OutcomeOf([&] { Run(query_, statement, false); }, units);
            EXPECT_TRUE(outcome.contains(kinds)) << outcome.toStdString();
            EXPECT_TRUE(outcome.contains(QStringLiteral("поле %1 имеет тип %2").arg(QString::fromLatin1(field), QString::fromLatin1(type))))
                << outcome.toStdString();
            // Checked inside the loop, so each form starts from a target that is known to be still
            // empty.
            EXPECT_EQ(ReadBytes(units), empty);
        }
    }
    // A number computed from them is the query's own business.
    Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT length(word), ed FROM kinds"), false);
}

TEST_F(Sql, StreamedInsertWritesWhatTheEngineWould)
{
    // The list mixes plain columns, expressions, values that need another type, and a table that
    // does not exist, so both successful and failing statements are compared.
    const QString selects[] = {
        QStringLiteral("SELECT nn, ed FROM ck_nspr"),                         // columns of one table
        QStringLiteral("SELECT ck_nspr.nn, ck_nspr.'ED' FROM Ck_Nspr"),       // qualified, quoted
        QStringLiteral("SELECT NG, NAME_G FROM mc_gr"),                       // texts cut to the field
        QStringLiteral("SELECT NP, IP FROM sc_pdr;"),
        QStringLiteral("SELECT nn * 1.5, ed FROM ck_nspr"),                   // through the engine
        QStringLiteral("SELECT DISTINCT nn, ed FROM ck_nspr WHERE nn > 1"),
        QStringLiteral("SELECT nn, nn FROM ck_nspr"),                         // a number into a text
        QStringLiteral("SELECT ed, ed FROM ck_nspr"),                         // a text into a number
        QStringLiteral("SELECT nn, ed FROM absent"),
    };
    const std::filesystem::path units = scratch_.file("alx_edizm.dbf");
    for (const QString& select : selects) {
        // The target is written anew before each way of the statement; otherwise the second would
        // add to the rows of the first and the files could not be equal.
        DbfWriter(units, UnitTemplate).commit();
        const QString streamed = OutcomeOf([&] { Run(query_, QStringLiteral("INSERT INTO alx_edizm ") + select, false); },
                                           units);
        DbfWriter(units, UnitTemplate).commit();
        QString ordinary = OutcomeOf(
            [&] { Run(query_, QStringLiteral("INSERT INTO alx_edizm (NN, ED) ") + select, false); }, units);
        // An error message quotes its statement, and the two differ by the column list. It is
        // taken out so that only real differences remain; hex bytes are not affected.
        ordinary.replace(QStringLiteral("INSERT INTO alx_edizm (NN, ED) "), QStringLiteral("INSERT INTO alx_edizm "));
        EXPECT_EQ(streamed, ordinary) << select.toStdString();
    }
    // Too few values: the engine's message, the file untouched.
    DbfWriter(units, UnitTemplate).commit();
    const QByteArray empty = ReadBytes(units);
    EXPECT_TRUE(OutcomeOf([&] { Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT nn FROM ck_nspr"), false); },
                          units)
                    .contains(QStringLiteral("has 2 columns but 1 values")));
    EXPECT_EQ(ReadBytes(units), empty);
    // And what a statement then reads is the new file.
    Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT nn, ed FROM ck_nspr"), false);
    Run(query_, QStringLiteral("select ED from alx_edizm"), true);
    EXPECT_EQ(Column(query_, "ED"), (QStringList{"шт", "кг"}));
}

// A source big enough to be decoded in blocks on several cores: the rows keep the file's
// order, and a damaged number far into it names its record and leaves the target as it was.
TEST_F(Sql, BigSourceIsCopiedInOrderAndItsDamageNamed)
{
    const int records = 50000;
    {
        DbfWriter source(scratch_.file("big.dbf"), {{QStringLiteral("NN"), 'N', 10, 0}, {QStringLiteral("ED"), 'C', 6, 0}});
        // NN counts down from 50000 to 1, so the order in the file is the opposite of the numeric
        // one, and rows that changed places would show in the comparison below.
        for (int i = 0; i < records; ++i)
            source.append({std::int64_t(records - i), QStringLiteral("е%1").arg(i % 1000)});
        source.commit();
    }
    Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT NN, ED FROM big"), false);
    const DbfTable written = DbfTable::Open(scratch_.file("alx_edizm.dbf"));
    ASSERT_EQ(written.recordCount(), std::size_t(records));
    for (int i = 0; i < records; ++i) {
        // The expected number is a double because NN has decimals in the working table, although
        // the source keeps it as a whole number.
        ASSERT_EQ(written.value(std::size_t(i), 0), DbfValue(double(records - i))) << i;
        ASSERT_EQ(written.value(std::size_t(i), 1), DbfValue(QStringLiteral("е%1").arg(i % 1000))) << i;
    }

    // Record 40001 (0-based 40000) and later ones damaged, one of them in the last block,
    // decoded while the blocks before it are written: the first is named.
    QByteArray bytes = ReadBytes(scratch_.file("big.dbf"));
    // The record is 1 + 10 + 6 = 17 bytes and the header 97. NN of record 40000 therefore starts
    // at 97 + 40000 * 17 + 1 = 680098, the last 1 stepping over the deletion flag.
    const int headerLength = 32 + 2 * 32 + 1, recordLength = 17;
    // Ten bytes replace ten bytes, so the later records keep their places and only the numbers are
    // damaged.
    bytes.replace(headerLength + 40000 * recordLength + 1, 10, "    12-3  ");
    bytes.replace(headerLength + 45000 * recordLength + 1, 10, "    45-6  ");
    bytes.replace(headerLength + 49999 * recordLength + 1, 10, "    49-9  ");
    WriteBytes(scratch_.file("big.dbf"), bytes);
    // The target goes back to empty, since the successful copy above left 50000 rows in it.
    DbfWriter(scratch_.file("alx_edizm.dbf"), UnitTemplate).commit();
    const QByteArray before = ReadBytes(scratch_.file("alx_edizm.dbf"));
    try {
        Run(query_, QStringLiteral("INSERT INTO alx_edizm SELECT NN, ED FROM big"), false);
        ADD_FAILURE() << "inserted";
    } catch (const SqlError& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("в записи 40001 поле NN содержит не число «12-3»")))
            << error.what();
    }
    EXPECT_EQ(ReadBytes(scratch_.file("alx_edizm.dbf")), before);
    // No file whose name begins with a dot may remain after the failure. QDir leaves such names
    // out unless Hidden is asked for.
    const QStringList left = QDir(QString::fromStdString(scratch_.path().string())).entryList(QDir::Hidden | QDir::Files);
    for (const QString& name : left)
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
}
// A stock query with `items` hidden subgroups, as the query builder writes them.
QString StockQueryHiding(int items)
{
    QString condition;
    // Two items give "(alx_ost.NG<>0 OR alx_ost.NPG<>1) AND (alx_ost.NG<>1 OR alx_ost.NPG<>2)". At
    // least one is needed: with none, the AND that precedes the condition would have nothing after
    // it.
    for (int i = 0; i < items; ++i)
        condition += (i ? QStringLiteral(" AND ") : QString()) + QStringLiteral("(alx_ost.NG<>%1 OR alx_ost.NPG<>%2)").arg(i).arg(i + 1);
    return QStringLiteral("select alx_ost.NAME FROM alx_ost, alx_edizm WHERE (((alx_ost.NP=3) AND ") + condition
           + QStringLiteral(") AND (alx_ost.NN_NSPR=alx_edizm.NN)) ORDER BY alx_ost.NG");
}

// Limits of the engine are the program's messages, not the engine's English.
TEST_F(Sql, AConditionTooDeepForTheEngineIsARussianMessage)
{
    Convert();
    query_.close();
    Query stock(database_);
    // Fifty conditions must still work, so the limit met below is one of depth and not of this
    // form of query. Chained ANDs nest in one another, so the depth grows with their number.
    EXPECT_NO_THROW(Run(stock, StockQueryHiding(50), true));
    const QString message = ErrorOf(StockQueryHiding(1200));
    EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! Ошибка выполнения запроса: Условие запроса слишком сложно для SQL-машины"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Expression tree"))) << message.toStdString();
}

TEST_F(Sql, ATableWithMoreFieldsThanTheEngineHoldsIsARussianMessage)
{
    constexpr int Fields = 2040;   // as many as a dBASE header of 64 KB can describe
    // 32 + 32 * 2040 + 1 = 65313, which still fits the two bytes the header has for its own
    // length.
    const int headerLength = 32 + 32 * Fields + 1;
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 1;
    bytes[3] = 1;
    bytes[4] = 1;
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    // The record length, 2041 with the deletion flag, needs both bytes: 0xF9 and 0x07.
    bytes[10] = char((Fields + 1) & 0xFF);
    bytes[11] = char((Fields + 1) >> 8);
    for (int i = 0; i < Fields; ++i) {
        QByteArray descriptor(32, '\0');
        const QByteArray name = "F" + QByteArray::number(i);
        descriptor.replace(0, name.size(), name);
        descriptor[11] = 'C';
        descriptor[16] = 1;
        bytes += descriptor;
    }
    bytes += char(0x0D);
    bytes += ' ' + QByteArray(Fields, 'x') + char(0x1A);
    WriteBytes(scratch_.file("wide.dbf"), bytes);
    // The second statement uses a single field of the table, in a join, and has to fail as well:
    // the limit concerns the table and not the columns selected.
    for (const char* statement : {"select * from wide", "select F1 from wide, mc_gr"}) {
        SCOPED_TRACE(statement);
        const QString message = ErrorOf(QString::fromLatin1(statement));
        // The compared text stops before the engine's own number, so the test does not depend on
        // how many fields the engine is built for.
        EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! Таблица ") + QString::fromStdString(scratch_.file("wide.dbf").string())
                                       + QStringLiteral(" имеет 2040 полей, а SQL-машина работает не более чем с ")))
            << message.toStdString();
    }
}


// The numbers of a streamed INSERT ... SELECT go over as digits where those tell the value:
// every byte form a writer may leave, from fields with and without decimals into fields of
// every width and precision, gives the file (or the message) the engine's way gives.
TEST_F(Sql, StreamedNumbersAreWrittenAsTheEngineWouldWriteTheirValues)
{
    // Each source field has the same width and differs only in its declared decimals, so the same
    // bytes are read under four declarations.
    const std::pair<const char*, char> sources[] = {{"S0", 0}, {"S2", 2}, {"S4", 4}, {"S9", 9}};
    // Each target has four equal fields, one for each source field. They range from N(4,0), too
    // narrow for many of the forms, to N(30,12), which has more decimals than any source.
    const std::vector<std::vector<NewField>> targets = {
        {{"A", 'N', 20, 0}, {"B", 'N', 20, 0}, {"C", 'N', 20, 0}, {"D", 'N', 20, 0}},
        {{"A", 'N', 4, 0}, {"B", 'N', 4, 0}, {"C", 'N', 4, 0}, {"D", 'N', 4, 0}},
        {{"A", 'N', 19, 6}, {"B", 'N', 19, 6}, {"C", 'N', 19, 6}, {"D", 'N', 19, 6}},
        {{"A", 'N', 12, 2}, {"B", 'N', 12, 2}, {"C", 'N', 12, 2}, {"D", 'N', 12, 2}},
        {{"A", 'F', 20, 3}, {"B", 'F', 20, 3}, {"C", 'F', 20, 3}, {"D", 'F', 20, 3}},
        {{"A", 'N', 30, 12}, {"B", 'N', 30, 12}, {"C", 'N', 30, 12}, {"D", 'N', 30, 12}},
    };
    // Signs, leading zeros, bare points, exponents, commas, NULs and broken numbers. Some test
    // rounding: 0.125 is an exact tie at two decimals, while 2.675 is held as a double slightly
    // below its digits, so rounding the digits and rounding the value can differ.
    const QByteArray forms[] = {
        "0", "-0", "-0.00", "12", "-12", "007", "-007.50", "3.5", "3.50", "-3.05", ".5", "5.", "-", ".", "1e3",
        "+4", "1,5", "12  ", " 12 ", "", "99999999999999", "999999999.999999", "123456789012345",
        "1234567890123456", "0.000001", "0.1234567", "-999.999", QByteArray("\0\0", 2), QByteArray("12\0\0", 4),
        QByteArray("\0" "12", 3), "1.25", "0.125", "2.675", "1234567890.12", "999999999.99", "9999999999.9",
        "0.30000000000000004", "000000000000000000001", "-0.0001", "1.0000000001", "12 3", "1-2",
    };
    // Wider than the longest form, since the padding is width minus size and must not be negative.
    const int width = 22;
    const int headerLength = 32 + 32 * 4 + 1;
    for (const QByteArray& form : forms) {
        // One record with the form right-justified in each source field.
        QByteArray table(32, '\0');
        table[0] = 0x03;
        table[4] = 1;
        table[8] = char(headerLength & 0xFF);
        table[9] = char(headerLength >> 8);
        table[10] = char(1 + 4 * width);
        table[29] = 0x26;
        for (const auto& [name, decimals] : sources) {
            QByteArray descriptor(32, '\0');
            descriptor.replace(0, 2, name);
            descriptor[11] = 'N';
            descriptor[16] = char(width);
            descriptor[17] = decimals;
            table += descriptor;
        }
        table += '\x0D';
        table += ' ';
        for (int i = 0; i < 4; ++i)
            table += QByteArray(width - form.size(), ' ') + form;
        table += '\x1A';
        WriteBytes(scratch_.file("forms.dbf"), table);

        for (const std::vector<NewField>& fields : targets) {
            const std::filesystem::path target = scratch_.file("target.dbf");
            DbfWriter(target, fields).commit();
            // The same statement is then run with a column list, on a target written anew, and the
            // list is removed from the message before comparing, as in
            // StreamedInsertWritesWhatTheEngineWould.
            const QString streamed =
                OutcomeOf([&] { Run(query_, QStringLiteral("INSERT INTO target SELECT S0, S2, S4, S9 FROM forms"), false); },
                          target);
            DbfWriter(target, fields).commit();
            QString ordinary = OutcomeOf(
                [&] { Run(query_, QStringLiteral("INSERT INTO target (A, B, C, D) SELECT S0, S2, S4, S9 FROM forms"), false); },
                target);
            ordinary.replace(QStringLiteral("INSERT INTO target (A, B, C, D) "), QStringLiteral("INSERT INTO target "));
            EXPECT_EQ(streamed, ordinary) << "«" << form.toStdString() << "» into " << fields[0].type << fields[0].length
                                          << ',' << fields[0].decimals;
        }
    }
}

// Texts of a streamed INSERT ... SELECT go over as their bytes where each comes back as
// itself: every byte of both code pages, blanks and NULs at the end and inside, texts
// longer than the field; the same file (or message) as the engine's way.
TEST_F(Sql, StreamedTextsAreWrittenAsTheEngineWouldWriteThem)
{
    std::vector<QByteArray> texts{"", "abc", "ab  cd  ", QByteArray("ab\0\0", 4), QByteArray("a\0b ", 4),
                                  "      x", "\xE0\xAF\xAB\xAE\xAA\xAE ", QByteArray(40, ' ')};
    // Runs of 32 bytes: 1 to 32, 33 to 64 and so on to 225 to 255. Zero is left to the
    // hand-written texts above. The first run contains 0x0D and 0x1A, which end the header and the
    // file elsewhere but are plain bytes inside a record, and it closes with a blank.
    for (int from = 1; from < 256; from += 32) {
        QByteArray all;
        for (int byte = from; byte < from + 32 && byte < 256; ++byte)
            all += char(byte);
        texts.push_back(all);
    }
    const int width = 40;
    // The same bytes are read under two values of header byte 29, so they stand for different
    // letters while the file is otherwise identical.
    for (const char driver : {char(0x26), char(0xC9)}) {
        QByteArray table(32, '\0');
        table[0] = 0x03;
        table[4] = char(texts.size());
        // One descriptor makes a header of 65 bytes, and the record has 41, so the high bytes of
        // both lengths stay zero.
        table[8] = char(32 + 32 + 1);
        table[10] = char(1 + width);
        table[29] = driver;
        QByteArray descriptor(32, '\0');
        descriptor.replace(0, 4, "TEXT");
        descriptor[11] = 'C';
        descriptor[16] = char(width);
        table += descriptor + '\x0D';
        for (const QByteArray& text : texts)
            table += ' ' + text + QByteArray(width - text.size(), ' ');
        table += '\x1A';
        WriteBytes(scratch_.file("texts.dbf"), table);
        // A target of six bytes cuts the longer texts, one of forty takes them whole, and the last
        // keeps them in the other code page, where a letter may need another byte or have none.
        for (const auto& [length, page] : {std::pair{6, CodePage::Cp866}, std::pair{40, CodePage::Cp866},
                                           std::pair{40, CodePage::Cp1251}}) {
            // TEXT goes into both fields, so each record is written at two lengths in one
            // statement.
            const std::vector<NewField> fields{{"T", 'C', length, 0}, {"U", 'C', 10, 0}};
            const std::filesystem::path target = scratch_.file("target.dbf");
            DbfWriter(target, fields, page).commit();
            const QString streamed =
                OutcomeOf([&] { Run(query_, QStringLiteral("INSERT INTO target SELECT TEXT, TEXT FROM texts"), false); },
                          target);
            DbfWriter(target, fields, page).commit();
            QString ordinary = OutcomeOf(
                [&] { Run(query_, QStringLiteral("INSERT INTO target (T, U) SELECT TEXT, TEXT FROM texts"), false); },
                target);
            ordinary.replace(QStringLiteral("INSERT INTO target (T, U) "), QStringLiteral("INSERT INTO target "));
            // The cast through quint8 keeps 0xC9 from printing as a negative number where char is
            // signed.
            EXPECT_EQ(streamed, ordinary) << "driver " << int(quint8(driver)) << ", width " << length << ", into "
                                          << (page == CodePage::Cp866 ? "866" : "1251");
        }
    }
}

namespace {

// The pages of mapped files the process holds, in kB.
long MappedFileKb()
{
    // Reads the kernel's own account of the process, so it counts resident pages of all mapped
    // files, libraries included. Callers therefore compare two readings instead of using one. It
    // gives -1 if the file or the line cannot be had.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssFile:"))
            return line.mid(8).trimmed().split(' ').front().toLong();
    return -1;
}

// A dBASE III table of `records` records of 200 bytes: NAME C(189), QTY N(10,0) holding
// the record's number; every thousandth record deleted.
QByteArray NumberedTable(int records)
{
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 1;
    bytes[3] = 1;
    const auto put16 = [&](int at, int value) {
        // Low byte first, as the dBASE header stores its numbers.
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char(value >> 8);
    };
    // The count takes four bytes, the lowest first: 320000 is 0x0004E200 and is stored as 00 E2 04
    // 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records >> (8 * i)) & 0xFF);
    put16(8, 32 + 2 * 32 + 1);
    // 200 is the deletion flag, 189 bytes of NAME and 10 of QTY.
    put16(10, 200);
    const auto field = [&](const char* name, char type, int length) {
        QByteArray descriptor(32, '\0');
        descriptor.replace(0, int(std::strlen(name)), name);
        descriptor[11] = type;
        descriptor[16] = char(length);
        bytes += descriptor;
    };
    // The descriptors are appended in the order in which the loop below writes the fields; the two
    // must agree.
    field("NAME", 'C', 189);
    field("QTY", 'N', 10);
    bytes += '\r';
    // Reserved in one piece, because the table for 320000 records takes 64 million bytes.
    bytes.reserve(bytes.size() + qsizetype(records) * 200 + 1);
    const QByteArray name = QByteArray("item").leftJustified(189, ' ');
    for (int record = 0; record < records; ++record) {
        // Record 0 is deleted too, since 0 % 1000 is 0. That is why the smallest live number is 1.
        bytes += record % 1000 == 0 ? '*' : ' ';
        bytes += name;
        bytes += QByteArray::number(record).rightJustified(10, ' ');
    }
    bytes += '\x1a';
    return bytes;
}

} // namespace

// Scans a mapped table twice and checks both the sums and the memory held after each scan.
TEST(MappedTable, AScanHoldsAWindowOfTheFileAndReadsEveryRecordAgainAfterIt)
{
    ScratchDir scratch;
    constexpr int Records = 320000;   // 64 MB
    WriteBytes(scratch.file("big.dbf"), NumberedTable(Records));
    // Worked out apart from the table: 320000 - 320 = 319680 live records with the sum
    // 51148800000, which needs 64 bits.
    qint64 count = 0, sum = 0;
    for (int record = 0; record < Records; ++record)
        if (record % 1000 != 0) {
            ++count;
            sum += record;
        }

    Database database;
    database.params() = {QStringLiteral("PATH=") + QString::fromStdString(scratch.path().string()) + u'/'};
    database.setTablesMapped(true);
    database.connect();
    // Taken after connecting and before the first query, so pages that were mapped earlier do not
    // count. A reading of -1 would make the limit below meaningless, hence the ASSERT.
    const long before = MappedFileKb();
    ASSERT_GE(before, 0);
    // The second scan needs pages that the first has already let go, and must find the same values
    // in them. Each growth is held below 32 MB, half of the file.
    for (int scan = 0; scan < 2; ++scan) {
        Query query(database);
        query.sql() << QStringLiteral("SELECT COUNT(*), SUM(QTY), MIN(QTY), MAX(QTY) FROM big WHERE QTY >= 0");
        // The query lives until the end of the loop body, so the memory is measured while its
        // result is still open.
        query.open();
        EXPECT_EQ(query.field(0).toLongLong(), count) << "scan " << scan;
        EXPECT_EQ(query.field(1).toLongLong(), sum) << "scan " << scan;
        EXPECT_EQ(query.field(2).toLongLong(), 1) << "scan " << scan;
        EXPECT_EQ(query.field(3).toLongLong(), Records - 1) << "scan " << scan;
        // The table is still open, the pages the scan passed have left memory.
        EXPECT_LT(MappedFileKb() - before, 32 * 1024) << "scan " << scan;
    }
}

TEST(MappedTable, ATableOfTheProgramsOwnIsOpenedWithoutReadingEveryRecordsFlag)
{
    // What the writer wrote needs no look at the flags: every counted record is live (the
    // writer writes no deleted one), and no page of the records is read at opening.
    ScratchDir scratch;
    constexpr int Records = 320000;
    // The table does contain deleted records. This makes the effect of AllLive visible: opened
    // that way, it counts them as live.
    WriteBytes(scratch.file("own.dbf"), NumberedTable(Records));
    const long before = MappedFileKb();
    const DbfTable own = DbfTable::Open(scratch.file("own.dbf"), TableRead::Map, RecordFlags::AllLive);
    // Measured directly after opening, before value() below brings in pages of the records.
    EXPECT_LT(MappedFileKb() - before, 8 * 1024);   // of the 64 MB file
    EXPECT_EQ(own.recordCount(), std::size_t(Records));
    EXPECT_EQ(own.value(12345, 1), DbfValue(std::int64_t(12345)));
    // With nothing skipped, a record's number and its place in the file are the same, up to the
    // last one.
    EXPECT_EQ(own.physicalRecord(Records - 1), std::size_t(Records - 1));
    // Opened without AllLive the flags are heeded, and the 320 deleted records drop out of the
    // count, leaving 319680.
    const DbfTable read = DbfTable::Open(scratch.file("own.dbf"), TableRead::Map);
    EXPECT_EQ(read.recordCount(), std::size_t(Records - Records / 1000));
}
