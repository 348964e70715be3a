/*
 * Checks the table reader against two sources: tables written by an independent Python library,
 * and tables built by hand in which single header or record bytes are changed to reach the edge
 * cases. The first are made once and shared by a suite; the second are written anew into a scratch
 * file. Open gives the live records, which are then read by record and field index. A damaged or
 * unsupported file raises DbfError, and its text is compared because it has to name the file and
 * the fault.
 */
#include "DbaseTestSupport.h"
#include "dbase/DbfTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

// Tables made by the independent tool (python3-dbf), each with a live record of every
// value kind, a deleted record and, where the format allows it, a record of blanks.
const char* const MakeReferenceTables = R"PY(
import dbf, datetime
def make(name, fields, kind, rows, deleted=None):
    t = dbf.Table(name, fields, dbf_type=kind, codepage='cp866')
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r)
    if deleted is not None:
        with t[deleted] as r:
            dbf.delete(r)
    t.close()
make('db3.dbf', 'NAME C(12); QTY N(10,3); SMALL N(3,0); BIG N(9,0); RATE F(12,4); DAY D; OK L',
     'db3', [('Ёлка зелёная', 12.345, 7, 123456789, -0.5, datetime.date(2024, 2, 29), True),
             ('удалить', 1, 1, 1, 1, datetime.date(2024, 1, 1), False),
             ('  ', None, None, None, None, None, None)], deleted=1)
make('db3memo.dbf', 'NAME C(8); NOTE M', 'db3', [('с мемо', 'текст'), ('без', None)])
make('fox.dbf', 'NAME C(8); QTY N(10,3); RATE F(12,4); DAY D; OK L; NOTE M', 'fp',
     [('Фокс', -3.5, 2.25, datetime.date(1999, 12, 31), False, 'x'), ('del', 0, 0, None, None, None)],
     deleted=1)
make('vfp.dbf', 'NAME C(8); I I; B B; Y Y; T T; NOTE M; DAY D', 'vfp',
     [('Ж', -42, 2.75, 1234.5678, datetime.datetime(2023, 12, 31, 10, 0, 0), 'memo', datetime.date(2000, 1, 1)),
      ('del', 1, 1.0, 1, None, None, None),
      ('x', 0, 0.0, 0, None, None, None)], deleted=1)
)PY";

// Tests of this suite share one directory of generated tables, so they must leave the originals
// unchanged: variants are written under other file names.
class ReferenceTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by a static pointer so that the directory is made before the first test of the
        // suite and removed after the last, not at program start and exit.
        scratch_ = new ScratchDir;
        RunReferencePython(QString::fromUtf8(MakeReferenceTables), scratch_->path());
    }
    static void TearDownTestSuite()
    {
        delete scratch_;
        scratch_ = nullptr;
    }
    // A copy of a reference table with its version byte replaced.
    static std::filesystem::path WithVersion(const char* name, std::uint8_t version)
    {
        // The first byte of a table is its version; the layout behind it stays as the library
        // wrote it.
        QByteArray bytes = ReadBytes(scratch_->file(name));
        bytes[0] = char(version);
        // The version becomes part of the name in hex, so copies do not overwrite each other or
        // the original: vfp.dbf with 0x30 becomes vfp.30.dbf. No memo file is copied along with
        // it.
        const auto copy = scratch_->file(name).replace_extension(QByteArray::number(version, 16).toStdString() + ".dbf");
        WriteBytes(copy, bytes);
        return copy;
    }
    static ScratchDir* scratch_;
};
ScratchDir* ReferenceTables::scratch_ = nullptr;

template <typename T>
T As(const DbfValue& value)
{
    // Checked before std::get, which would throw on another kind. A mismatch is recorded as a
    // failure and the test goes on with a default value.
    EXPECT_TRUE(std::holds_alternative<T>(value)) << "variant index " << value.index();
    return std::holds_alternative<T>(value) ? std::get<T>(value) : T();
}

// NULL is a kind of its own, apart from zero, false and an empty text.
bool IsNull(const DbfValue& value) { return std::holds_alternative<std::monostate>(value); }

// Shared by the tests that open the same table under different version bytes. A failed ASSERT in
// here ends only this function, which keeps the reads below from going past the records or fields.
void ExpectDbaseThreeContent(const DbfTable& table)
{
    ASSERT_EQ(table.recordCount(), 2u);   // the deleted record is not seen
    ASSERT_EQ(table.fields().size(), 7u);
    EXPECT_EQ(table.codePage(), CodePage::Cp866);
    EXPECT_EQ(As<QString>(table.value(0, 0)), QStringLiteral("Ёлка зелёная"));
    EXPECT_DOUBLE_EQ(As<double>(table.value(0, 1)), 12.345);
    // A numeric field declared without decimals arrives as an integer, one with decimals as a
    // double.
    EXPECT_EQ(As<std::int64_t>(table.value(0, 2)), 7);
    EXPECT_EQ(As<std::int64_t>(table.value(0, 3)), 123456789);
    EXPECT_DOUBLE_EQ(As<double>(table.value(0, 4)), -0.5);
    EXPECT_EQ(As<QDate>(table.value(0, 5)), QDate(2024, 2, 29));
    EXPECT_TRUE(As<bool>(table.value(0, 6)));
    EXPECT_EQ(As<QString>(table.value(1, 0)), QString());   // blanks read as an empty text
    // Unlike the text field, blank numbers, dates and logicals are NULL rather than zero or false.
    for (int field = 1; field < 7; ++field)
        EXPECT_TRUE(IsNull(table.value(1, field))) << "field " << field;
    // Physical numbers start at 0 and count deleted records too: the second live record is the
    // third in the file, hence 2.
    EXPECT_EQ(table.physicalRecord(1), 2u);
}

TEST_F(ReferenceTables, DbaseThreeFieldsReadAsTheToolWroteThem)
{
    const DbfTable table = DbfTable::Open(scratch_->file("db3.dbf"));
    EXPECT_EQ(table.version(), 0x03);
    ExpectDbaseThreeContent(table);
    EXPECT_EQ(KindOf(table.fields()[0]), ValueKind::Text);
    EXPECT_EQ(KindOf(table.fields()[1]), ValueKind::Double);
    // The kind follows the declared width: N(3,0) is a SmallInt and N(9,0) an Integer, although
    // both values are held as 64-bit integers.
    EXPECT_EQ(KindOf(table.fields()[2]), ValueKind::SmallInt);
    EXPECT_EQ(KindOf(table.fields()[3]), ValueKind::Integer);
    EXPECT_EQ(KindOf(table.fields()[4]), ValueKind::Double);
    EXPECT_EQ(KindOf(table.fields()[5]), ValueKind::Date);
    EXPECT_EQ(KindOf(table.fields()[6]), ValueKind::Logical);
    // Field names are looked up without regard to case, and an unknown name gives -1 instead of an
    // error.
    EXPECT_EQ(table.fieldIndex(u"rate"), 4);
    EXPECT_EQ(table.fieldIndex(u"nothing"), -1);
}

TEST_F(ReferenceTables, DbaseThreeLayoutIsReadUnderEveryDbaseVersionByte)
{
    // These bytes usually announce a memo file. The table has no memo field and no such file
    // beside it, so the byte alone must not cause a failure.
    for (std::uint8_t version : {0x83, 0x8B}) {
        SCOPED_TRACE(version);
        const DbfTable table = DbfTable::Open(WithVersion("db3.dbf", version));
        EXPECT_EQ(table.version(), version);
        ExpectDbaseThreeContent(table);
    }
}

TEST_F(ReferenceTables, MemoFieldsGiveTheirBlockNumberNeverTheText)
{
    const DbfTable table = DbfTable::Open(scratch_->file("db3memo.dbf"));
    EXPECT_EQ(table.version(), 0x83);
    ASSERT_EQ(table.recordCount(), 2u);
    EXPECT_EQ(KindOf(table.fields()[1]), ValueKind::MemoPointer);
    EXPECT_GT(As<std::int64_t>(table.value(0, 1)), 0);
    // A record without a memo may give NULL or a number; what is ruled out is a text.
    EXPECT_FALSE(std::holds_alternative<QString>(table.value(1, 1)));
    EXPECT_EQ(As<QString>(table.value(1, 0)), QStringLiteral("без"));
}

TEST_F(ReferenceTables, FoxProTwoTable)
{
    const DbfTable table = DbfTable::Open(scratch_->file("fox.dbf"));
    EXPECT_EQ(table.version(), 0xF5);
    ASSERT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(As<QString>(table.value(0, 0)), QStringLiteral("Фокс"));
    EXPECT_DOUBLE_EQ(As<double>(table.value(0, 1)), -3.5);
    EXPECT_DOUBLE_EQ(As<double>(table.value(0, 2)), 2.25);
    EXPECT_EQ(As<QDate>(table.value(0, 3)), QDate(1999, 12, 31));
    EXPECT_FALSE(As<bool>(table.value(0, 4)));
    EXPECT_GT(As<std::int64_t>(table.value(0, 5)), 0);
}

TEST_F(ReferenceTables, VisualFoxProBinaryTypesUnderEachVersionByte)
{
    for (std::uint8_t version : {0x30, 0x31, 0x32}) {
        SCOPED_TRACE(version);
        const DbfTable table = DbfTable::Open(WithVersion("vfp.dbf", version));
        ASSERT_EQ(table.recordCount(), 2u);
        ASSERT_EQ(table.fields().size(), 7u);
        EXPECT_EQ(As<QString>(table.value(0, 0)), QStringLiteral("Ж"));
        EXPECT_EQ(As<std::int64_t>(table.value(0, 1)), -42);
        // B is an eight-byte binary double in Visual FoxPro, while dBASE uses the same letter for
        // a pointer to a block, so the kind is checked as well as the value.
        EXPECT_EQ(KindOf(table.fields()[2]), ValueKind::Double);
        EXPECT_DOUBLE_EQ(As<double>(table.value(0, 2)), 2.75);
        // Y is stored as a 64-bit integer scaled by 10000, here 12345678, and is handed out as a
        // double.
        EXPECT_DOUBLE_EQ(As<double>(table.value(0, 3)), 1234.5678);
        // The stored time of ten o'clock is dropped: a date-time field is read as its date.
        EXPECT_EQ(As<QDate>(table.value(0, 4)), QDate(2023, 12, 31));
        // The number comes from the record itself; the renamed copy has no memo file of its own
        // name.
        EXPECT_GT(As<std::int64_t>(table.value(0, 5)), 0);
        EXPECT_EQ(As<QDate>(table.value(0, 6)), QDate(2000, 1, 1));
        // A stored binary zero is a value, unlike the empty date-time, memo and date below, which
        // are NULL.
        EXPECT_EQ(As<std::int64_t>(table.value(1, 1)), 0);
        EXPECT_TRUE(IsNull(table.value(1, 4)));
        EXPECT_TRUE(IsNull(table.value(1, 5)));
        EXPECT_TRUE(IsNull(table.value(1, 6)));
    }
}

TEST_F(ReferenceTables, OtherVersionBytesAreRefusedByName)
{
    // The rest of the file is a table that opens well under 0x03, so only the version byte can be
    // the cause of the refusal.
    for (std::uint8_t version : {0x02, 0x04, 0x8C, 0x00, 0xFF}) {
        SCOPED_TRACE(version);
        try {
            DbfTable::Open(WithVersion("db3.dbf", version));
            ADD_FAILURE() << "opened";
        } catch (const DbfError& error) {
            EXPECT_TRUE(error.text().contains(QStringLiteral("неподдерживаемый формат"))) << error.what();
            // Two lower-case hex digits, padded with a zero: 0x04 and 0x8c.
            EXPECT_TRUE(error.text().contains(QStringLiteral("версия 0x%1").arg(version, 2, 16, QChar('0'))))
                << error.what();
        }
    }
}

TEST_F(ReferenceTables, LanguageDriverByteChoosesTheCodePage)
{
    const struct {
        std::uint8_t driver;
        CodePage codePage;
    } cases[] = {{0x26, CodePage::Cp866}, {0x65, CodePage::Cp866}, {0x00, CodePage::Cp866},
                 {0x03, CodePage::Cp866}, {0xC9, CodePage::Cp1251}, {0x57, CodePage::Cp1251}};
    // These three bytes are letters in one code page and partly a box-drawing sign in the other,
    // so the text shows which one was really used, not just which one was reported.
    QByteArray bytes = HandMadeTable({"\xC0\xE1\xE2"});   // 1251 "Абв", 866 "└ст"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        // Byte 29 of the header names the language driver. In this list 0xC9 and 0x57 select
        // Windows-1251; the others, 0x00 included, give 866.
        bytes[29] = char(c.driver);
        WriteBytes(scratch_->file("driver.dbf"), bytes);
        const DbfTable table = DbfTable::Open(scratch_->file("driver.dbf"));
        EXPECT_EQ(table.codePage(), c.codePage);
        EXPECT_EQ(As<QString>(table.value(0, 0)),
                  c.codePage == CodePage::Cp1251 ? QStringLiteral("Абв") : QStringLiteral("└ст"));
    }
}

// Each test gets a fresh fixture and with it its own directory. Within a test, OpenBytes
// overwrites the same file, so a message can be compared with one known path.
class HandMade : public ::testing::Test {
protected:
    DbfTable OpenBytes(const QByteArray& bytes)
    {
        WriteBytes(file_, bytes);
        return DbfTable::Open(file_);
    }
    // The message of the DbfError that opening (and reading every value of) `bytes` raises.
    QString FailureOf(const QByteArray& bytes)
    {
        try {
            const DbfTable table = OpenBytes(bytes);
            // Every cell is read as well, so damage is noticed whether it shows on opening or only
            // when a value is decoded.
            for (std::size_t r = 0; r < table.recordCount(); ++r)
                for (int f = 0; f < int(table.fields().size()); ++f)
                    table.value(r, f);
        } catch (const DbfError& error) {
            return error.text();
        }
        // Begins unlike any expected message, so a table that opens without complaint fails the
        // caller's check and shows why.
        return QStringLiteral("<no error>");
    }
    // Must stay above the two members below: members are initialised in order of declaration, and
    // the path is taken from this directory.
    ScratchDir scratch_;
    std::filesystem::path file_ = scratch_.file("t.dbf");
    QString fileText_ = QString::fromStdString(file_.string());
};

TEST_F(HandMade, NumericTextsReadLikeDbaseEnginesReadThem)
{
    const struct {
        const char* text;
        double value;   // NaN: NULL
    } cases[] = {
        {"    1.50", 1.5}, {"   -3.25", -3.25}, {"    1,50", 1.5}, {"   +2.00", 2.0}, {"   1e3  ", 1000},
        {"        ", NAN}, {"  7\0garb", 7}, {"\0       ", NAN}, {"       5", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The explicit length of 8 keeps the NULs inside the text; built from the pointer alone,
        // the array would end at the first one. A NUL ends the number: what follows 7 is ignored,
        // and a NUL in front leaves nothing, which is NULL.
        const DbfTable table = OpenBytes(HandMadeTable({QByteArray("name      ") + QByteArray(c.text, 8)}));
        const DbfValue value = table.value(0, 1);
        // NaN is not equal even to itself, so the NULL cases are picked out with isnan instead of
        // a comparison.
        if (std::isnan(c.value))
            EXPECT_TRUE(IsNull(value));
        else
            EXPECT_DOUBLE_EQ(As<double>(value), c.value);
    }
}

TEST_F(HandMade, NumbersReadToTheNearestDouble)
{
    // Exactly what strtod gives, so a price read and written back keeps its digits.
    for (const char* text : {"0.1", "0.3", "-7.005", "12345.67", "99999.99", "123456.1", "0.000001", "-0.00001"}) {
        SCOPED_TRACE(text);
        const DbfTable table = OpenBytes(HandMadeTable({QByteArray("x         ") + QByteArray(text).rightJustified(8, ' ')}));
        // EXPECT_DOUBLE_EQ would let the last bits differ, so exact equality is asked for. The
        // digits in the text count, not the two decimals the field declares: 0.000001 is not
        // rounded to zero.
        EXPECT_EQ(As<double>(table.value(0, 1)), std::strtod(text, nullptr));
    }
}

TEST_F(HandMade, GarbageInANumberNamesFileRecordAndField)
{
    // Asterisks are what dBASE writes when a number does not fit its field. The others are a
    // letter, a second point, a sign without digits and a blank between digits: none may be read
    // as the part that makes sense.
    for (const char* text : {"********", "   12a.0", "  1.2.3 ", "   -    ", " 1 2    "}) {
        SCOPED_TRACE(text);
        // The first record is good, so the 2 expected in the message shows that records are
        // counted from 1 there.
        const QString message = FailureOf(HandMadeTable({"a         1", QByteArray("b         ") + text}));
        EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! Таблица ") + fileText_ + QStringLiteral(" повреждена")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("в записи 2 поле QTY"))) << message.toStdString();
    }
}

TEST_F(HandMade, DatesThatCannotBeAreNull)
{
    // NAME C(10) holds the date text; re-declare it as D(8) by hand.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {{"20240229", QDate(2024, 2, 29)}, {"00000000", QDate()}, {"        ", QDate()},
                 {"       0", QDate()}, {"20250231", QDate()}, {"2024AB01", QDate()}, {"19991301", QDate()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray bytes = HandMadeTable({QByteArray(c.text) + "  "});
        // The first descriptor starts at byte 32, with its type at offset 11 and its length at
        // offset 16. The flag, 8 and 10 bytes still make a record of 19, so nothing but the date
        // is in question.
        bytes[32 + 11] = 'D';
        bytes[32 + 16] = 8;
        bytes[32 + 32 + 16] = 10;   // QTY takes the two bytes D gave up: N(10,2)
        const DbfValue value = OpenBytes(bytes).value(0, 0);
        // An invalid QDate in the list stands for NULL: unlike garbage in a number, an impossible
        // date such as 31 February raises no error.
        if (c.date.isValid())
            EXPECT_EQ(As<QDate>(value), c.date);
        else
            EXPECT_TRUE(IsNull(value));
    }
}

TEST_F(HandMade, RecordsThatAreNotThereAreNotSeen)
{
    const QByteArray full = HandMadeTable({"one       1", "two       2", "three     3"});
    const qsizetype dataStart = 32 + 64 + 1;
    struct Case {
        const char* what;
        QByteArray bytes;
        std::size_t count;
    };
    QByteArray countsOne = full;
    // Byte 4 is the low byte of the record count. The two records behind the first stay in the
    // file but must not be seen.
    countsOne[4] = 1;
    QByteArray deleted = full;
    deleted[dataStart] = '*';
    QByteArray oddFlag = full;
    // Records are 19 bytes long, so this is the flag of the second one. Only an asterisk deletes a
    // record; another byte leaves it live.
    oddFlag[dataStart + 19] = 0x00;
    QByteArray countsNone = full;
    countsNone[4] = 0;
    const Case cases[] = {
        {"whole file", full, 3},
        {"no end mark", full.chopped(1), 3},
        {"header counts fewer (still being written)", countsOne, 1},
        {"header counts none", countsNone, 0},
        {"end mark after the counted records", countsOne.left(dataStart + 19) + char(0x1A), 1},
        {"deleted record", deleted, 2},
        {"unknown flag byte is live", oddFlag, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DbfTable table = OpenBytes(c.bytes);
        ASSERT_EQ(table.recordCount(), c.count);
        // The count is unsigned, so subtracting 1 from zero would give a huge index. Reading the
        // last live record shows that the counted records can really be reached.
        if (c.count > 0) {
            EXPECT_FALSE(As<QString>(table.value(c.count - 1, 0)).isEmpty());
        }
    }
}

// A table cut short, whether by a writer caught midway or by a network share, would give
// a list without its last rows: it is a damaged table, with the counts that show it.
TEST_F(HandMade, FewerRecordsThanTheHeaderCountsAreADamagedTable)
{
    const QByteArray full = HandMadeTable({"one       1", "two       2", "three     3"});
    const qsizetype dataStart = 32 + 64 + 1;
    QByteArray promisesFive = full;
    promisesFive[4] = 5;
    QByteArray markInside = full;
    // The end mark is treated differently from other odd flag bytes: within the counted records it
    // means damage, not a live record.
    markInside[dataStart + 19] = 0x1A;
    QByteArray markFirst = full;
    markFirst[dataStart] = 0x1A;
    // The whole table has 97 + 3 * 19 + 1 = 155 bytes. Without the last 5 it has 150, of which 53
    // are data: two full records and 15 bytes of a third. With a count of 5, the data still holds
    // only 3.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"last record cut", full.chopped(5),
         QStringLiteral("файл обрезан: записей по заголовку 3, полных записей в файле 2 (150 байт при длине записи 19)")},
        {"cut inside the first record", full.left(dataStart + 3),
         QStringLiteral("файл обрезан: записей по заголовку 3, полных записей в файле 0")},
        {"data ends at the header", full.left(dataStart),
         QStringLiteral("файл обрезан: записей по заголовку 3, полных записей в файле 0 (97 байт")},
        {"header promises more", promisesFive,
         QStringLiteral("файл обрезан: записей по заголовку 5, полных записей в файле 3")},
        {"end mark as the second record's flag", markInside,
         QStringLiteral("запись 2 из 3 начинается с признака конца данных (0x1A)")},
        {"end mark as the first record's flag", markFirst,
         QStringLiteral("запись 1 из 3 начинается с признака конца данных (0x1A)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = FailureOf(c.bytes);
        EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! Таблица ") + fileText_ + QStringLiteral(" повреждена: ")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
    }
}

// A FIFO would block the open for ever and a device would be read without end: both are
// refused by name before anything is read, and the call returns at once.
TEST_F(HandMade, AFifoOrADeviceInPlaceOfATableIsRefusedWithoutBlocking)
{
    const std::filesystem::path fifo = scratch_.file("fifo.dbf");
    // Opening a FIFO for reading normally waits for a writer, and none exists here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path file;
        const char* kind;
    } cases[] = {{fifo, "канал (FIFO)"}, {"/dev/zero", "символьное устройство"}, {scratch_.path(), "каталог"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // Runs in a thread of its own so that a blocked open shows as a timeout after 5 seconds
        // instead of hanging the test run.
        auto opening = std::async(std::launch::async, [&c] {
            try {
                DbfTable::Open(c.file);
            } catch (const DbfError& error) {
                return error.text();
            }
            return QStringLiteral("<opened>");
        });
        // The future from std::async waits for its thread when destroyed, so a blocked open has to
        // be released before the test can leave.
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Unblock the open so the test can end, then fail.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            opening.wait();
            ::close(writer);
            FAIL() << "the open blocked";
        }
        const QString message = opening.get();
        // Both parts go into one arg call, which fills the places in a single pass: a percent sign
        // in the path cannot be taken for a place.
        EXPECT_EQ(message, QStringLiteral("ОШИБКА! Таблица %1 не открывается: не является файлом, это %2.")
                               .arg(QString::fromStdString(c.file.string()), QString::fromUtf8(c.kind)));
    }
}

TEST_F(HandMade, FieldTerminatorStandInsAreAccepted)
{
    for (char terminator : {'\x0D', '\x00', '\x0A'}) {
        QByteArray bytes = HandMadeTable({"x         1"});
        // Byte 96 is the last of the header, right behind the two descriptors, where the
        // terminator belongs.
        bytes[96] = terminator;
        EXPECT_EQ(OpenBytes(bytes).recordCount(), 1u) << int(terminator);
    }
}

TEST_F(HandMade, HeadersThatCannotBeValidAreNamedErrors)
{
    const QByteArray good = HandMadeTable({"x         1"});
    // Works on a copy, so each damaged header differs from the good table only in the bytes
    // listed.
    auto edited = [&good](std::initializer_list<std::pair<int, char>> edits) {
        QByteArray bytes = good;
        for (const auto& [at, value] : edits)
            bytes[at] = value;
        return bytes;
    };
    // Header length 4000 (0x0FA0) in a file of 117 bytes.
    const QByteArray longHeader = edited({{8, char(0xA0)}, {9, 0x0F}});
    // Header length 32: no room for a single field.
    const QByteArray shortHeader = edited({{8, 32}, {9, 0}});
    // Record length 10 where the fields need 19.
    const QByteArray shortRecord = edited({{10, 10}});
    // The terminator is a field descriptor's first byte; the header ends right after it.
    QByteArray noTerminator = good;
    // With the header ending at 97, no further byte is left in which a terminator could be found.
    noTerminator[96] = 'Z';
    noTerminator[8] = 97;
    QByteArray unknownType = edited({{32 + 32 + 11, 'Q'}});
    QByteArray integerOfThree = edited({{32 + 32 + 11, 'I'}});
    // The good table has 97 + 19 + 1 = 117 bytes, the size named in the messages. The shortest
    // header, 33, is the fixed 32 bytes and a terminator.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty file", QByteArray(), QStringLiteral("файл короче заголовка таблицы (0 байт из 32)")},
        {"31 bytes", good.left(31), QStringLiteral("файл короче заголовка таблицы (31 байт из 32)")},
        {"truncated header", good.left(70), QStringLiteral("длина заголовка 97 больше размера файла 70")},
        {"header past the end", longHeader, QStringLiteral("длина заголовка 4000 больше размера файла 117")},
        {"header too short", shortHeader, QStringLiteral("длина заголовка 32 меньше 33")},
        {"record length", shortRecord, QStringLiteral("длина записи 10 меньше суммы длин полей 19")},
        {"no terminator", noTerminator, QStringLiteral("нет признака конца описания полей")},
        {"unknown type", unknownType, QStringLiteral("неподдерживаемый формат: поле QTY типа 'Q'")},
        {"impossible length", integerOfThree, QStringLiteral("поле QTY типа 'I' имеет невозможную длину 8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = FailureOf(c.bytes);
        EXPECT_TRUE(message.startsWith(QStringLiteral("ОШИБКА! Таблица ") + fileText_)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
    }
}

TEST_F(HandMade, MissingTableIsANamedError)
{
    try {
        DbfTable::Open(scratch_.file("absent.dbf"));
        ADD_FAILURE() << "opened";
    } catch (const DbfError& error) {
        // Only the start with the path is compared; the reason that follows is left open.
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("ОШИБКА! Таблица ") +
                                            QString::fromStdString(scratch_.file("absent.dbf").string())))
            << error.what();
    }
}

TEST_F(HandMade, HeaderDateYearIsReadEitherWay)
{
    QByteArray bytes = HandMadeTable({});
    // Years count from 1900, so 124 is 2024, but some writers store just two digits: 24 is also
    // 2024, while 99 is 1999. An impossible month or all zeros give an invalid date, and the table
    // still opens.
    const struct {
        char year, month, day;
        QDate date;
    } cases[] = {{124, 3, 15, QDate(2024, 3, 15)}, {24, 3, 15, QDate(2024, 3, 15)},
                 {99, 12, 31, QDate(1999, 12, 31)}, {24, 13, 1, QDate()}, {0, 0, 0, QDate()}};
    for (const auto& c : cases) {
        bytes[1] = c.year;
        bytes[2] = c.month;
        bytes[3] = c.day;
        EXPECT_EQ(OpenBytes(bytes).lastUpdate(), c.date) << int(c.year);
    }
}

TEST_F(HandMade, TextLosesOnlyItsTrailingBlanksAndNuls)
{
    // Blanks and NULs are mixed at the end, and all of them go, while leading and inner blanks
    // stay. The length of 10 carries the NULs into the array.
    const DbfTable table = OpenBytes(HandMadeTable({QByteArray("  a b\0\0   ", 10) + "       1"}));
    EXPECT_EQ(As<QString>(table.value(0, 0)), QStringLiteral("  a b"));
}

TEST_F(HandMade, FieldNameEndsAtItsFirstNul)
{
    QByteArray bytes = HandMadeTable({"x         1"});
    // The name takes 11 bytes of the descriptor; what an earlier use left behind the NUL is not
    // part of it.
    bytes.replace(32, 11, QByteArray("NAME\0garbag", 11));
    const DbfTable table = OpenBytes(bytes);
    EXPECT_EQ(table.fields()[0].name, QStringLiteral("NAME"));
    // A name that fills all 11 bytes has no NUL. Reading on for one would take in the type byte
    // behind it and give ELEVENCHARSC.
    bytes.replace(32, 11, QByteArray("ELEVENCHARS", 11));
    EXPECT_EQ(OpenBytes(bytes).fields()[0].name, QStringLiteral("ELEVENCHARS"));
}

} // namespace

namespace {

// A table read into memory (the default, for tables another program writes) stays whole
// when its file is cut short in place under it; a mapped one (for the snapshot's own
// copies) is the file's pages, which a rename never takes away.
TEST_F(HandMade, ATableReadIntoMemoryOutlivesItsFileCutShortAndAMappedOneARename)
{
    const QByteArray bytes = HandMadeTable({"first        1.50", "second       2.50"});
    WriteBytes(file_, bytes);
    const DbfTable copied = DbfTable::Open(file_);
    // Had the table still depended on the file's pages, reading them after this cut would end the
    // process with SIGBUS instead of a failed check.
    std::filesystem::resize_file(file_, 0);
    ASSERT_EQ(copied.recordCount(), 2u);
    EXPECT_EQ(As<QString>(copied.value(1, 0)), QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(As<double>(copied.value(1, 1)), 2.5);

    // Written again because the file is now empty; the mapping below needs its full length.
    WriteBytes(file_, bytes);
    const DbfTable mapped = DbfTable::Open(file_, TableRead::Map);
    const std::filesystem::path next = scratch_.file("next.dbf");
    WriteBytes(next, HandMadeTable({"other        9.00"}));
    // The rename puts another file under the name and leaves the old one's contents alone. The
    // mapping keeps the old file alive, so the first values are still read, not those of next.dbf.
    std::filesystem::rename(next, file_);
    ASSERT_EQ(mapped.recordCount(), 2u);
    EXPECT_EQ(As<QString>(mapped.value(0, 0)), QStringLiteral("first"));
    EXPECT_DOUBLE_EQ(As<double>(mapped.value(0, 1)), 1.5);
}

} // namespace
