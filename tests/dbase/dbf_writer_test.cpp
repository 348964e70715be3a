/*
 * Drives DbfWriter through real files in scratch directories and checks what ends up on disk, by
 * raw bytes, by reading back through DbfTable and by running the Python dbfread module as an
 * independent reader. A writer takes a path and a field list, receives records either whole
 * through append or piecewise between startRecord and finishRecord, and publishes the table on
 * commit. The tests pin down both ends of that sequence: a refused value, an unfinished record or
 * a missing commit must not show in the target, and a directory listing reveals leftover temporary
 * files. Most tests share one six-field layout, whose order the row helper follows.
 */
#include "DbaseTestSupport.h"
#include "support/FileSizeLimit.h"
#include "dbase/DbfTable.h"

#include <QDir>
#include <charconv>
#include <sys/mount.h>
#include <unistd.h>
#include <cmath>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

// A record of this layout takes 86 bytes: one deletion flag plus 13 + 4 + 40 + 19 + 8 + 1. The
// sizes and offsets computed in the tests depend on these widths and on this order.
const std::vector<NewField> StockLikeFields{
    {QStringLiteral("IN"), 'C', 13, 0},      {QStringLiteral("NP"), 'N', 4, 0},
    {QStringLiteral("NAME"), 'C', 40, 0},    {QStringLiteral("KOLVS"), 'N', 19, 6},
    {QStringLiteral("DAY"), 'D', 8, 0},      {QStringLiteral("OK"), 'L', 1, 0},
};

// Arguments follow the order of StockLikeFields. Numbers, dates and flags are taken as DbfValue so
// that a test can pass a value of the wrong kind.
std::vector<DbfValue> Row(QString in, DbfValue np, QString name, DbfValue kolvs, DbfValue day, DbfValue ok)
{
    return {std::move(in), np, std::move(name), kolvs, day, ok};
}

// Hidden files are listed too, so a temporary file whose name starts with a dot would also be
// noticed.
QStringList EntriesOf(const std::filesystem::path& dir)
{
    return QDir(QString::fromStdString(dir.string())).entryList(QDir::Files | QDir::Hidden);
}

TEST(DbfWriter, DbfreadReadsWhatWeWriteFieldForField)
{
    ScratchDir scratch;
    {
        DbfWriter writer(scratch.file("out.dbf"), StockLikeFields);
        writer.append(Row(QStringLiteral("0001234"), std::int64_t(3), QStringLiteral("Ёмкость \"Юг\" №5"), 1.5,
                          QDate(2024, 2, 29), true));
        // With six decimals -0.0000001 rounds to zero, which covers the dropped minus sign; the
        // null date must come out as blanks.
        writer.append(Row(QStringLiteral("x"), std::int64_t(-12), QString(), -0.0000001, QDate(), false));
        // An empty variant stands for a blank field, tried here on each field type of the layout.
        writer.append({std::monostate(), std::monostate(), std::monostate(), std::monostate(), std::monostate(),
                       std::monostate()});
        writer.commit();
    }
    // The script runs in the scratch directory, so the bare file name resolves there. Strict
    // decoding turns any byte that cp866 cannot decode into an error instead of a replacement
    // character. It prints the fields on one line, the counts on the next, then one line for each
    // record.
    const QByteArray dump = RunReferencePython(QStringLiteral(R"PY(
import dbfread
t = dbfread.DBF('out.dbf', encoding='cp866', char_decode_errors='strict')
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
print(len(t), t.header.numrecords, t.header.language_driver)
for r in t:
    print(list(r.values()))
)PY"),
                                               scratch.path());
    const QStringList lines = QString::fromUtf8(dump).split(u'\n');
    // Must stop the test on failure, because the checks below index up to lines[4].
    ASSERT_GE(lines.size(), 5) << dump.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[('IN', 'C', 13, 0), ('NP', 'N', 4, 0), ('NAME', 'C', 40, 0), "
                                       "('KOLVS', 'N', 19, 6), ('DAY', 'D', 8, 0), ('OK', 'L', 1, 0)]"));
    // The first 3 comes from counting the records, the second from the header, so the header count
    // has to agree with the data; 38 is the header's language driver byte.
    EXPECT_EQ(lines[1], QStringLiteral("3 3 38"));
    EXPECT_EQ(lines[2], QStringLiteral("['0001234', 3, 'Ёмкость \"Юг\" №5', 1.5, datetime.date(2024, 2, 29), True]"));
    EXPECT_EQ(lines[3], QStringLiteral("['x', -12, '', 0.0, None, False]"));
    EXPECT_EQ(lines[4], QStringLiteral("['', None, '', None, None, None]"));

    const QByteArray bytes = ReadBytes(scratch.file("out.dbf"));
    // The leading 1 is the deletion flag byte in front of the fields; the sum is 86.
    const qsizetype recordLength = 1 + 13 + 4 + 40 + 19 + 8 + 1;
    // A 32-byte header, 32 bytes for each field descriptor, one terminator byte, the records and
    // the closing 0x1A: 225 + 258 + 1 = 484 bytes.
    ASSERT_EQ(bytes.size(), 32 + 6 * 32 + 1 + 3 * recordLength + 1);
    EXPECT_EQ(bytes.back(), char(0x1A));
    // Right-justified, exactly the declared decimals, a zero without its sign.
    const qsizetype first = 32 + 6 * 32 + 1;
    // KOLVS starts 58 bytes into a record, after the flag, IN, NP and NAME, so the first one is at
    // 225 + 58 = 283.
    EXPECT_EQ(bytes.mid(first + 1 + 13 + 4 + 40, 19), QByteArray("           1.500000"));
    EXPECT_EQ(bytes.mid(first + recordLength + 1 + 13 + 4 + 40, 19), QByteArray("           0.000000"));
    EXPECT_EQ(bytes.mid(first + recordLength + 1 + 13, 4), QByteArray(" -12"));
    EXPECT_EQ(EntriesOf(scratch.path()), QStringList{QStringLiteral("out.dbf")});
}

TEST(DbfWriter, EmptyTemplateIsAValidTable)
{
    ScratchDir scratch;
    // Commit without a single append must still produce a complete table with its header and
    // fields.
    DbfWriter(scratch.file("alx_edizm.alx"), {{QStringLiteral("NN"), 'N', 19, 6}, {QStringLiteral("ED"), 'C', 6, 0}})
        .commit();
    const DbfTable table = DbfTable::Open(scratch.file("alx_edizm.alx"));
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_EQ(table.version(), 0x03);
    EXPECT_EQ(table.codePage(), CodePage::Cp866);
    EXPECT_EQ(table.lastUpdate(), QDate::currentDate());
    ASSERT_EQ(table.fields().size(), 2u);
    // An N field with decimals is read as a double; one without them, like NP, comes back as an
    // integer.
    EXPECT_EQ(KindOf(table.fields()[0]), ValueKind::Double);
    EXPECT_EQ(table.fields()[1].length, 6);
    const QByteArray dump = RunReferencePython(
        QStringLiteral("import dbfread\nt = dbfread.DBF('alx_edizm.alx')\nprint(len(t), len(list(t)), t.field_names)"),
        scratch.path());
    EXPECT_EQ(dump.trimmed(), QByteArray("0 0 ['NN', 'ED']"));
}

TEST(DbfWriter, ValuesThatDoNotFitAreErrorsNeverCuts)
{
    // Each record breaks one rule: 14 characters for a width of 13, five digits for a width of 4,
    // and 1e13, which with its point and six decimals needs 21 places of 19. The last has one
    // value for six fields. The message is a fragment that the error text must contain.
    const struct {
        const char* what;
        std::vector<DbfValue> record;
        const char* message;
    } cases[] = {
        {"long text", Row(QString(14, u'Ж'), std::int64_t(1), QString(), 0.0, QDate(), true), "длиннее поля IN"},
        {"wide small integer", Row(QString(), std::int64_t(12345), QString(), 0.0, QDate(), true), "не помещается в поле NP"},
        {"wide real", Row(QString(), std::int64_t(1), QString(), 1e13, QDate(), true), "не помещается в поле KOLVS"},
        {"not a number", Row(QString(), std::int64_t(1), QString(), QStringLiteral("x"), QDate(), true), "не число"},
        {"infinity", Row(QString(), std::int64_t(1), QString(), HUGE_VAL, QDate(), true), "KOLVS"},
        {"too few values", {QStringLiteral("a")}, "значений вместо 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, so the table read at the end can only come from this
        // writer.
        ScratchDir scratch;
        DbfWriter writer(scratch.file("t.dbf"), StockLikeFields);
        try {
            writer.append(c.record);
            ADD_FAILURE() << "appended";
        } catch (const DbfError& error) {
            EXPECT_TRUE(error.text().contains(QString::fromUtf8(c.message))) << error.what();
            // The error must also name the file, not just the field.
            EXPECT_TRUE(error.text().contains(QString::fromStdString(scratch.file("t.dbf").string()))) << error.what();
        }
        // The failed record leaves no trace: the next one lands where it would have.
        writer.append(Row(QStringLiteral("ok"), std::int64_t(1), QString(), 1.0, QDate(), true));
        writer.commit();
        const DbfTable table = DbfTable::Open(scratch.file("t.dbf"));
        ASSERT_EQ(table.recordCount(), 1u);
        EXPECT_EQ(std::get<QString>(table.value(0, 0)), QStringLiteral("ok"));
    }
}

TEST(DbfWriter, BadFieldListsAreRefused)
{
    // In order: no fields at all, a name of eleven characters, a name outside ASCII, type M, a
    // number too narrow for its decimals (0.0000 already takes six places of 5), and a text field
    // of zero width.
    const std::vector<std::vector<NewField>> lists{
        {},
        {{QStringLiteral("ELEVENCHARS"), 'C', 5, 0}},
        {{QStringLiteral("ИМЯ"), 'C', 5, 0}},
        {{QStringLiteral("M"), 'M', 10, 0}},
        {{QStringLiteral("N"), 'N', 5, 4}},
        {{QStringLiteral("C"), 'C', 0, 0}},
    };
    ScratchDir scratch;
    for (const auto& fields : lists) {
        EXPECT_THROW(DbfWriter(scratch.file("t.dbf"), fields), DbfError);
    }
    // Refusal happens in the constructor and must leave neither a table nor a temporary file
    // behind.
    EXPECT_TRUE(EntriesOf(scratch.path()).isEmpty());
}

TEST(DbfWriter, WriterDestroyedWithoutCommitLeavesTheOldFileUntouched)
{
    ScratchDir scratch;
    const QByteArray old = HandMadeTable({"old       1"});
    WriteBytes(scratch.file("t.dbf"), old);
    {
        DbfWriter writer(scratch.file("t.dbf"), StockLikeFields);
        // 20000 records of 86 bytes are about 1.7 MB.
        for (int i = 0; i < 20000; ++i)   // past the writer's buffer, so bytes reached the disk
            writer.append(Row(QStringLiteral("new"), std::int64_t(1), QString(), 1.0, QDate(), true));
    }
    EXPECT_EQ(ReadBytes(scratch.file("t.dbf")), old);
    EXPECT_EQ(EntriesOf(scratch.path()), QStringList{QStringLiteral("t.dbf")});
}

TEST(DbfWriter, CommitReplacesTheOldFileWhole)
{
    ScratchDir scratch;
    // The old table holds two records and the new one a single record, so a count of 1 below
    // proves replacement rather than appending.
    WriteBytes(scratch.file("t.dbf"), HandMadeTable({"old       1", "old       2"}));
    DbfWriter writer(scratch.file("t.dbf"), StockLikeFields);
    writer.append(Row(QStringLiteral("new"), std::int64_t(7), QString(), 2.25, QDate(2001, 1, 2), false));
    writer.commit();
    const DbfTable table = DbfTable::Open(scratch.file("t.dbf"));
    ASSERT_EQ(table.recordCount(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(table.value(0, 1)), 7);
    EXPECT_DOUBLE_EQ(std::get<double>(table.value(0, 3)), 2.25);
    EXPECT_EQ(std::get<QDate>(table.value(0, 4)), QDate(2001, 1, 2));
    EXPECT_FALSE(std::get<bool>(table.value(0, 5)));
}

} // namespace

namespace {

// The field as std::to_chars writes the number with the field's decimals, right-justified.
QByteArray ReferenceNumber(double value, int length, int decimals)
{
    // The longest finite double has 309 digits before the point; with a sign, a point and the nine
    // decimals used at most here it still fits.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    QByteArray digits(text, result.ptr - text);
    // Drops the sign when only zeros and a point follow it. For "-0.00" three zeros and one point
    // make 4, the size less one, so the sign goes; "-0.50" gives 3 and keeps it.
    if (digits.startsWith('-') && digits.mid(1).count('0') + digits.mid(1).count('.') == digits.size() - 1)
        digits.remove(0, 1);
    // Text longer than the field is returned uncut, which lets the caller recognise a value that
    // is too wide.
    return digits.rightJustified(length, ' ');
}

TEST(DbfWriter, NumbersAreRoundedAsToCharsRoundsThem)
{
    const std::vector<NewField> fields{{QStringLiteral("A"), 'N', 19, 6},
                                       {QStringLiteral("B"), 'N', 12, 2},
                                       {QStringLiteral("C"), 'N', 20, 9},
                                       {QStringLiteral("D"), 'N', 8, 1}};
    // Includes exact binary ties, such as 0.125 at two decimals, and values like 1.005, whose
    // nearest double lies slightly below the written decimal and so rounds to 1.00.
    std::vector<double> values{0.0, -0.0, 0.5, -0.5, 1.005, 2.675, 0.125, 0.375, -1.125, 10.1, 9.75, 1e-7,
                               -1e-7, 0.0000005, 0.0000015, 123456.7890125, 99.995, -99.995, 1234.5, 1234.45};
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper 53 bits divided by 2^53 give a double in [0, 1) without rounding.
        const double unit = double(state >> 11) / double(1ULL << 53);
        const int scale = int(state % 7);
        values.push_back((unit - 0.5) * std::pow(10.0, scale));
        values.push_back(std::round(unit * 1e6) / 1e3 + 0.0005);   // near a half of the last decimal
    }
    ScratchDir scratch;
    std::vector<std::vector<QByteArray>> expected;
    {
        DbfWriter writer(scratch.file("n.dbf"), fields);
        for (double value : values) {
            std::vector<QByteArray> row;
            writer.startRecord();
            for (int f = 0; f < int(fields.size()); ++f) {
                const QByteArray reference = ReferenceNumber(value, fields[f].length, fields[f].decimals);
                if (reference.size() > fields[f].length)
                    continue;   // too wide: blank
                // Alternates between the two ways of putting a number, so both are held to the
                // same reference.
                if (f % 2)
                    writer.putReal(f, value);
                else
                    writer.putValue(f, value);
                row.push_back(reference);
            }
            // Padding at the end lines up only because the last field alone can be too narrow.
            // Values stay within about 500000, so the first three fields need at most 14, 10 and
            // 17 places, while -499999.9 needs 9 of the 8 in D. A new value or field that
            // overflows earlier would shift the expected row.
            while (row.size() < fields.size())
                row.push_back(QByteArray(fields[row.size()].length, ' '));
            writer.finishRecord();
            expected.push_back(row);
        }
        writer.commit();
    }
    const DbfTable table = DbfTable::Open(scratch.file("n.dbf"));
    ASSERT_EQ(table.recordCount(), values.size());
    for (std::size_t r = 0; r < values.size(); ++r)
        for (int f = 0; f < int(fields.size()); ++f)
            ASSERT_EQ(table.raw(r, f).toByteArray(), expected[r][std::size_t(f)])
                << "value " << values[r] << " field " << f;
}

TEST(DbfWriter, UtfTextIsStoredAsTheSameTextWouldBe)
{
    const std::vector<NewField> fields{{QStringLiteral("T"), 'C', 12, 0}};
    // Some characters are absent from one or both code pages, and both input paths must treat them
    // alike. The last text has exactly 12 characters but 23 bytes in UTF-8, so the width must be
    // measured after conversion.
    const QStringList texts{QStringLiteral("Ёмкость №5"), QStringLiteral("╔═╗ √°■"), QStringLiteral("€ и ✓"),
                            QStringLiteral("abc   "),     QStringLiteral(""),         QStringLiteral("длинноватый!")};
    for (CodePage page : {CodePage::Cp866, CodePage::Cp1251}) {
        ScratchDir scratch;
        {
            DbfWriter bytes(scratch.file("a.dbf"), fields, page);
            DbfWriter strings(scratch.file("b.dbf"), fields, page);
            for (const QString& text : texts) {
                const QByteArray utf8 = text.toUtf8();
                bytes.startRecord();
                bytes.putText(0, std::string_view(utf8.constData(), std::size_t(utf8.size())));
                bytes.finishRecord();
                strings.append({text});
            }
            // Thirteen characters, one more than the field holds.
            const QByteArray tooLong = QStringLiteral("тринадцать бк").toUtf8();
            bytes.startRecord();
            try {
                bytes.putText(0, std::string_view(tooLong.constData(), std::size_t(tooLong.size())));
                ADD_FAILURE() << "a text longer than its field was written";
            } catch (const DbfError& error) {
                EXPECT_TRUE(error.text().contains(QStringLiteral("длиннее поля T"))) << error.what();
            }
            // The record whose text was refused is still open here; the comparison with b.dbf
            // shows that commit leaves it out.
            bytes.commit();
            strings.commit();
        }
        EXPECT_EQ(ReadBytes(scratch.file("a.dbf")), ReadBytes(scratch.file("b.dbf")));
    }
}

} // namespace

// Blocks of records put apart (as on other cores) and appended in order make the file
// the same puts straight into the writer make; a record a block left open is not one.
TEST(DbfWriter, BlocksAppendedInOrderMakeTheSameFile)
{
    ScratchDir scratch;
    // Generic over its target, because the writer and a block take the same calls. DAY and OK are
    // not put and must come out the same on both routes.
    const auto put = [](auto& out, int i) {
        out.startRecord();
        out.putText(0, std::to_string(i));
        out.putInteger(1, i % 7);
        out.putText(2, "Ёмкость №" + std::to_string(i));
        out.putReal(3, i / 8.0);
        out.finishRecord();
    };
    {
        DbfWriter direct(scratch.file("direct.dbf"), StockLikeFields);
        for (int i = 0; i < 5000; ++i)
            put(direct, i);
        direct.commit();
    }
    {
        DbfWriter blocked(scratch.file("blocked.dbf"), StockLikeFields);
        DbfWriter::Block first(blocked), second(blocked);
        // Record 0 goes straight into the writer, records 1 to 2999 into the first block, 3000 to
        // 4998 into the second and 4999 into the writer again, which also checks mixing both
        // routes.
        put(blocked, 0);
        for (int i = 1; i < 3000; ++i)
            put(first, i);
        for (int i = 3000; i < 4999; ++i)
            put(second, i);
        second.startRecord();   // never finished
        second.putText(0, "lost");
        // The order of these calls, not the order of filling, decides where the records land.
        blocked.append(first);
        blocked.append(second);
        // Appending empties the block.
        EXPECT_EQ(first.bytes(), 0u);
        put(blocked, 4999);
        blocked.commit();
    }
    EXPECT_EQ(ReadBytes(scratch.file("blocked.dbf")), ReadBytes(scratch.file("direct.dbf")));
    EXPECT_EQ(DbfTable::Open(scratch.file("blocked.dbf")).recordCount(), 5000u);
}
namespace {

// The writer's message when the place it writes to runs out of room: the cause, in
// Russian, never "Unknown error.".
QString FailureWritingRows(const std::filesystem::path& file, int rows)
{
    // The writer is constructed, filled and committed inside the try, so a failure at any of these
    // stages is reported.
    try {
        DbfWriter writer(file, StockLikeFields);
        for (int i = 0; i < rows; ++i)
            writer.append(Row(QStringLiteral("%1").arg(i), std::int64_t(1), QStringLiteral("Товар"), 2.5,
                              QDate(2024, 1, 1), true));
        writer.commit();
    } catch (const DbfError& error) {
        return error.text();
    }
    // A marker that cannot equal an expected message, so an unexpected success fails the
    // comparison.
    return QStringLiteral("<written>");
}

TEST(DbfWriter, AFullDiskIsNamedAsSuch)
{
    ScratchDir scratch;
    const QString expected = QStringLiteral("ОШИБКА! Таблица %1 не записана: %2.");
    {
        SCOPED_TRACE("file size limit");
        QString message;
        {
            // The limit lives only as long as this block, so the checks after it run without it.
            // The rows need about 1.7 MB against 256 KB.
            tallomir::testing::FileSizeLimit limit(256 * 1024);
            ASSERT_TRUE(limit.active());
            message = FailureWritingRows(scratch.file("limited.dbf"), 20000);
        }
        EXPECT_EQ(message, expected.arg(QString::fromStdString(scratch.file("limited.dbf").string()),
                                        QStringLiteral("нет места на диске: файл превысил допустимый размер")));
    }
    // Skipping ends the test here, after the size limit part has already run.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs root to mount";
    const std::filesystem::path full = scratch.file("full");
    std::filesystem::create_directory(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    // 3100 rows need 266826 bytes with header and end mark, just over the 262144 available, so
    // room runs out only near the end.
    for (const int rows : {20000, 3100}) {   // full while writing rows, and in the last write
        SCOPED_TRACE(rows);
        const QString message = FailureWritingRows(full / "alx_ost.dbf", rows);
        EXPECT_EQ(message, expected.arg(QString::fromStdString((full / "alx_ost.dbf").string()),
                                        QStringLiteral("нет места на диске")));
        // Also matters for the next round, which needs the whole space free again.
        EXPECT_EQ(EntriesOf(full), QStringList()) << "no temporary file is left";
    }
    ::umount2(full.c_str(), MNT_DETACH);
}

} // namespace
