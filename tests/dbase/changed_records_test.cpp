// A working table made from an earlier one with only the changed records of its source
// converted again is, byte for byte, the table a conversion of every record makes; and
// where the source changed otherwise, every record is converted.

#include "DbaseTestSupport.h"
#include "dbase/ChangedRecords.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace tallomir;
using namespace tallomir::dbase;
using namespace tallomir::testing;

namespace {

// There is no column list, so values reach alx_ost by position; the selected columns must stay in
// the order of StockTemplate.
const QString Conversion = QStringLiteral(
    "INSERT INTO alx_ost SELECT  ost.'IN', NP, NG, NPG, NAME, PRREAL, KOLNORM, KOLVS, KOLPRIH, KOLRASH, KOLSH, "
    "PRICE_IZG, PRICE, NN_NSPR FROM ost");

// The same names in the same order as StockTemplate, but with other widths and decimals: NP is 3
// wide against 4, KOLVS 15,3 against 19,6. A source record is 195 bytes and a converted one 237,
// so records cannot simply be copied across.
const std::vector<NewField> BalanceFields{
    {QStringLiteral("IN"), 'C', 13, 0},      {QStringLiteral("NP"), 'N', 3, 0},
    {QStringLiteral("NG"), 'N', 4, 0},       {QStringLiteral("NPG"), 'N', 4, 0},
    {QStringLiteral("NAME"), 'C', 40, 0},    {QStringLiteral("PRREAL"), 'N', 15, 2},
    {QStringLiteral("KOLNORM"), 'N', 15, 3}, {QStringLiteral("KOLVS"), 'N', 15, 3},
    {QStringLiteral("KOLPRIH"), 'N', 15, 3}, {QStringLiteral("KOLRASH"), 'N', 15, 3},
    {QStringLiteral("KOLSH"), 'N', 15, 3},   {QStringLiteral("PRICE_IZG"), 'N', 15, 2},
    {QStringLiteral("PRICE"), 'N', 15, 2},   {QStringLiteral("NN_NSPR"), 'N', 10, 0},
};

// The tests below name records such as 1500, 2500 and 2998, expect 2997 live ones, and count on
// 150 postings being few and 600 being many. Another value here means revisiting all of these.
constexpr int Records = 3000;

// A balance table of `records` items in three stores, a few of them deleted.
QByteArray BalanceTable(const std::filesystem::path& file, int records)
{
    {
        // The inner block ends the writer before the file is read back. Item 7, for example, gets
        // IN 0100007, store 2, PRREAL 1.75 and KOLVS 7.125.
        DbfWriter writer(file, BalanceFields);
        for (int i = 0; i < records; ++i)
            writer.append({QStringLiteral("%1").arg(100000 + i, 7, 10, QChar('0')), std::int64_t(i % 3 + 1),
                           std::int64_t(i % 17), std::int64_t(i % 5), QStringLiteral("Товар №%1 «Ёлка»").arg(i),
                           double(i) / 4, 0.0, double(i % 100) + 0.125, 1.5, double(i % 7), 0.0, 10.25,
                           double(i % 1000) / 8, std::int64_t(i % 400)});
        writer.commit();
    }
    QByteArray bytes = ReadBytes(file);
    const int headerLength = 32 + 32 * int(BalanceFields.size()) + 1;
    // What remains after the header and the one-byte end mark, shared among the records: (585482 -
    // 481 - 1) / 3000 = 195.
    const int recordLength = int(bytes.size() - headerLength - 1) / records;
    // The deletion flag is a record's first byte. It is set in the returned bytes alone; the file
    // on disk keeps every record live until a caller writes these bytes back.
    for (int deleted : {7, 1500, records - 2})
        bytes[headerLength + deleted * recordLength] = '*';
    return bytes;
}

// Where the bytes of a table lie, so that a test can edit one field without rewriting the file. A
// field's offset is added to the start of its record, where the deletion flag stands.
struct Layout {
    int headerLength = 0;
    int recordLength = 0;
    std::map<QString, DbfField> fields;
};

Layout LayoutOf(const std::filesystem::path& file)
{
    const QByteArray bytes = ReadBytes(file);
    Layout layout;
    // The casts keep bytes above 0x7F from being sign-extended where char is signed. The balance
    // header of 481 bytes is stored as E1 01, and a negative E1 would spoil the sum.
    layout.headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    layout.recordLength = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    const DbfTable table = DbfTable::Open(file);
    for (const DbfField& field : table.fields())
        layout.fields[field.name] = field;
    return layout;
}

// The field `name` of physical record `record` made `text`, right-justified (numbers) or
// left-justified (texts) as dBASE writers put them.
void Put(QByteArray& bytes, const Layout& layout, int record, const char* name, const QByteArray& text)
{
    // A name the table does not have throws from at() instead of writing somewhere wrong.
    const DbfField& field = layout.fields.at(QString::fromLatin1(name));
    // Padding and cutting give exactly the field's length, so the replacement moves no other byte.
    // The text is not reformatted: "1.5" in a field of 15 becomes twelve blanks and those three
    // characters.
    QByteArray value = field.type == 'C' ? text.leftJustified(field.length, ' ', true)
                                         : text.rightJustified(field.length, ' ', true);
    bytes.replace(layout.headerLength + record * layout.recordLength + field.offset, field.length, value);
}

// "" when `a` and `b` are the same bytes, else where they first differ.
std::string Difference(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return {};
    qsizetype at = 0;
    // When one array is the beginning of the other, the loop stops at the end of the shorter one,
    // and the two sizes in the message tell the rest.
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte "
           + std::to_string(at);
}

// Converts ost.dbf into alx_ost.dbf inside one scratch directory, over one connection.
// ConvertEarlier must run before Converted is asked to use earlier files, since it creates the two
// hidden ones. Each conversion overwrites source and table, so results are compared as returned
// bytes and not as files.
class ChangedOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = scratch_.file("ost.dbf");
        original_ = BalanceTable(source_, Records);
        // Reads the file BalanceTable has just written. The layout stays right for edited sources
        // because the edits leave the header length, record length and fields alone.
        layout_ = LayoutOf(source_);
        database_.params() = {QStringLiteral("PATH=") + QString::fromStdString(scratch_.path().string()) + u'/',
                              QStringLiteral("DEFAULT DRIVER=dBASE"), QStringLiteral("ENABLE BCD=FALSE")};
        database_.connect();
    }

    // The working table converted from `source` (the bytes, or the error), from a fresh
    // template of `fields`, given the earlier files when there are.
    QByteArray Converted(const QByteArray& source, bool givenEarlier,
                         const std::vector<NewField>& fields = StockTemplate)
    {
        WriteBytes(source_, source);
        // A writer committed without a record leaves an empty table, so rows of the previous
        // conversion cannot remain in this one.
        DbfWriter(scratch_.file("alx_ost.dbf"), fields).commit();
        // Has to come before the statement runs, as it names the files the coming conversion may
        // draw on.
        if (givenEarlier)
            database_.convertedBefore(QStringLiteral("alx_ost"), scratch_.file(".alx_ost.earlier"),
                                      scratch_.file(".ost.earlier"));
        Query query(database_);
        query.sql() = QStringList{Conversion};
        try {
            query.execSql();
        } catch (const SqlError& error) {
            // The table's bytes follow the message, so comparing two failed conversions also
            // compares what each left on disk.
            return "error: " + error.text().toUtf8() + " / " + ReadBytes(scratch_.file("alx_ost.dbf"));
        }
        return ReadBytes(scratch_.file("alx_ost.dbf"));
    }

    // Converts `earlier` in full and keeps it and its table aside as the earlier files.
    void ConvertEarlier(const QByteArray& earlier, const std::vector<NewField>& fields = StockTemplate)
    {
        const QByteArray table = Converted(earlier, false, fields);
        // Recognises the text Converted returns for a failure. The assertion leaves this helper
        // alone; the calling test goes on.
        ASSERT_FALSE(table.startsWith("error"));
        WriteBytes(scratch_.file(".ost.earlier"), earlier);
        WriteBytes(scratch_.file(".alx_ost.earlier"), table);
    }

    ScratchDir scratch_;
    std::filesystem::path source_;
    QByteArray original_;
    Layout layout_;
    Database database_;
};

TEST_F(ChangedOnly, TheTableIsTheOneAFullConversionMakes)
{
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937 random(19);
    const auto record = [&] { return int(random() % Records); };
    // Builds a change that writes `count` random quantities from 0.000 to 99.999, KOLVS at even
    // steps and KOLRASH at odd ones. Records may repeat or be deleted ones, so fewer than `count`
    // live records may change. The count is captured by value because the parameter is gone when
    // the change runs.
    const auto posting = [&](int count) {
        return [&, count](QByteArray& bytes) {
            for (int i = 0; i < count; ++i)
                Put(bytes, layout_, record(), i % 2 ? "KOLRASH" : "KOLVS",
                    QByteArray::number(double(random() % 100000) / 1000, 'f', 3));
        };
    };
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        bool changedOnly;   // whether the records that did not change are taken as they were
    };
    const Case cases[] = {
        {"nothing changed", [](QByteArray&) {}, true},
        {"one posting", posting(1), true},
        {"five postings", posting(5), true},
        {"150 postings", posting(150), true},
        {"the first and the last live records",
         [&](QByteArray& b) {
             Put(b, layout_, 0, "KOLVS", "1.5");
             // The last record is live but follows the deleted 2998, so its live number, 2996, is
             // three below its physical one.
             Put(b, layout_, Records - 1, "PRICE", "99.99");
         },
         true},
        {"records after a deleted one", [&](QByteArray& b) { Put(b, layout_, 1501, "KOLSH", "2"); }, true},
        {"a deleted record's bytes", [&](QByteArray& b) { Put(b, layout_, 1500, "KOLVS", "77"); }, true},
        {"a name, a group, a store",
         [&](QByteArray& b) {
             Put(b, layout_, 10, "NAME", QByteArray("\x8d\xae\xa2\xae\xa5", 5));   // "Новое" in 866
             Put(b, layout_, 11, "NG", "16");
             Put(b, layout_, 12, "NP", "2");
         },
         true},
        {"a number written otherwise", [&](QByteArray& b) { Put(b, layout_, 20, "KOLVS", "1e3"); }, true},
        {"the date of the last update and a posting",
         [&](QByteArray& b) {
             // The year of the last update: the header then differs while the records still
             // correspond, and earlier records must still be taken.
             b[1] = char(b[1] + 1);
             Put(b, layout_, 30, "KOLVS", "3.25");
         },
         true},
        {"a record deleted", [&](QByteArray& b) { b[layout_.headerLength + 40 * layout_.recordLength] = '*'; }, false},
        {"a record brought back", [&](QByteArray& b) { b[layout_.headerLength + 7 * layout_.recordLength] = ' '; },
         false},
        {"a record added",
         [&](QByteArray& b) {
             // Goes in just before the end mark, which must stay the last byte.
             b.insert(b.size() - 1, b.mid(layout_.headerLength, layout_.recordLength));
             // The header's count follows the insertion, so the source is a sound table of another
             // size and not a damaged one. 3001 is stored low byte first as B9 0B 00 00.
             const std::uint32_t count = Records + 1;
             for (int i = 0; i < 4; ++i)
                 b[4 + i] = char((count >> (8 * i)) & 0xFF);
         },
         false},
        {"the last record removed",
         [&](QByteArray& b) {
             b.remove(layout_.headerLength + (Records - 1) * layout_.recordLength, layout_.recordLength);
             // Lowered together with the removal, for the same reason as above.
             const std::uint32_t count = Records - 1;
             for (int i = 0; i < 4; ++i)
                 b[4 + i] = char((count >> (8 * i)) & 0xFF);
         },
         false},
        {"the code page", [&](QByteArray& b) { b[29] = char(0xC9); }, false},
        {"more records changed than are worth it", posting(600), false},
        {"a damaged number", [&](QByteArray& b) { Put(b, layout_, 2500, "KOLVS", "12-3"); }, false},
    };
    // Once is enough for all the cases: Converted writes only the source and the working table,
    // and the earlier pair stays as made here.
    ConvertEarlier(original_);
    for (const Case& c : cases) {
        // Every case starts from the untouched source, so changes do not add up from one case to
        // the next.
        QByteArray changed = original_;
        c.change(changed);
        // The counter runs on across conversions, so what one conversion took is a difference of
        // two readings.
        const std::uint64_t before = RecordsTakenFromEarlier();
        const QByteArray fromEarlier = Converted(changed, true);
        const std::uint64_t taken = RecordsTakenFromEarlier() - before;
        const QByteArray full = Converted(changed, false);
        EXPECT_EQ(Difference(fromEarlier, full), "") << c.what;
        // The full conversion must not raise the counter: earlier files named for one conversion
        // are not to serve the next.
        EXPECT_EQ(RecordsTakenFromEarlier() - before, taken) << c.what << ": a conversion not told of earlier files";
        if (c.changedOnly)
            EXPECT_GT(taken, 0u) << c.what;
        else
            EXPECT_EQ(taken, 0u) << c.what;
    }
    // The damaged number is the full conversion's error, the template left as it was.
    QByteArray damaged = original_;
    Put(damaged, layout_, 2500, "KOLVS", "12-3");
    // Looks for the message alone; the damaged case in the loop has already compared message and
    // table with those of a full conversion.
    EXPECT_TRUE(Converted(damaged, true).contains("не число «12-3»"));
}

// The source differs from the earlier one by a single posting, a change for which the test above
// expects earlier records to be taken. A count of zero here therefore comes from the spoilt
// earlier files.
TEST_F(ChangedOnly, EarlierFilesOfAnotherKindAreNotTaken)
{
    QByteArray posted = original_;
    Put(posted, layout_, 100, "KOLVS", "5");
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"an earlier table cut short",
         [&] {
             QByteArray table = ReadBytes(scratch_.file(".alx_ost.earlier"));
             // Cuts off the end mark and most of the last record, while the header still announces
             // the full count.
             WriteBytes(scratch_.file(".alx_ost.earlier"), table.chopped(200));
         }},
        {"an earlier table of another count",
         [&] {
             QByteArray table = ReadBytes(scratch_.file(".alx_ost.earlier"));
             // The header now claims one record more than the file holds, though the file's size
             // is unchanged.
             table[4] = char(table[4] + 1);
             WriteBytes(scratch_.file(".alx_ost.earlier"), table);
         }},
        {"no earlier table", [&] { std::filesystem::remove(scratch_.file(".alx_ost.earlier")); }},
        {"no earlier source", [&] { std::filesystem::remove(scratch_.file(".ost.earlier")); }},
        {"an earlier source of another size",
         [&] { WriteBytes(scratch_.file(".ost.earlier"), ReadBytes(scratch_.file(".ost.earlier")) + "x"); }},
    };
    for (const Case& c : cases) {
        // The previous case spoilt or removed the earlier files, so they are made anew each time.
        ConvertEarlier(original_);
        c.spoil();
        const std::uint64_t before = RecordsTakenFromEarlier();
        const QByteArray fromEarlier = Converted(posted, true);
        EXPECT_EQ(RecordsTakenFromEarlier(), before) << c.what;
        EXPECT_EQ(Difference(fromEarlier, Converted(posted, false)), "") << c.what;
    }

    // An earlier table made from another template: the new one's layout is made in full.
    std::vector<NewField> wider = StockTemplate;
    // KOLVS becomes 20 wide, which shifts every later field and lengthens the record by one byte.
    // The field names still match, so names alone would not tell the two layouts apart.
    for (NewField& field : wider)
        if (field.name == QStringLiteral("KOLVS"))
            field.length += 1;
    ConvertEarlier(original_, wider);
    const std::uint64_t before = RecordsTakenFromEarlier();
    const QByteArray fromEarlier = Converted(posted, true);
    EXPECT_EQ(RecordsTakenFromEarlier(), before);
    EXPECT_EQ(Difference(fromEarlier, Converted(posted, false)), "");
}

// Physical and live numbers of the changed live records, or "none".
std::string ChangesText(const std::optional<Changes>& changes)
{
    // No answer is kept apart from an empty list: "none" means the files could not be matched
    // record by record, "2997 live:" that they match and nothing changed.
    if (!changes)
        return "none";
    std::string text = std::to_string(changes->live) + " live:";
    for (const ChangedRecord& record : changes->records)
        text += " " + std::to_string(record.physical) + "/" + std::to_string(record.live);
    return text;
}

// The current file is the first argument and the earlier one the second; the optional third sets
// the share of records that may differ, as one in that many.
TEST(ChangedRecordsOf, DifferingLiveRecordsInOrderAndNoneWhereTheFilesDifferOtherwise)
{
    ScratchDir scratch;
    // Deleted: 7, 1500 and 2998.
    const QByteArray original = BalanceTable(scratch.file("a.dbf"), Records);
    const Layout layout = LayoutOf(scratch.file("a.dbf"));
    QByteArray changed = original;
    // Given out of order and with two deleted records among them, so the expected text proves both
    // the sorting into file order and the skipping of deleted records.
    for (int record : {2999, 0, 1234, 1500 /* deleted */, 77, 7 /* deleted */, 8})
        Put(changed, layout, record, "KOLVS", "42");
    WriteBytes(scratch.file("a.dbf"), original);
    WriteBytes(scratch.file("b.dbf"), changed);
    // A live number is the physical one less the deleted records before it: 8 - 1 = 7, 1234 - 1 =
    // 1233, 2999 - 3 = 2996.
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("b.dbf"), scratch.file("a.dbf"))),
              "2997 live: 0/0 8/7 77/76 1234/1233 2999/2996");
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("a.dbf"), scratch.file("a.dbf"))), "2997 live:");
    // 5 of 3000 differ: more than one in 500 (but never fewer than 64 are allowed)...
    EXPECT_NE(ChangesText(ChangedRecords(scratch.file("b.dbf"), scratch.file("a.dbf"), 500)), "none");
    QByteArray many = original;
    // 65 records, one above the 64 that are allowed in any case. One in 500 gives no more room
    // than that, while one in 16 of 2997 allows about 187.
    for (int record = 100; record < 100 + 65; ++record)
        Put(many, layout, record, "KOLSH", "1");
    WriteBytes(scratch.file("c.dbf"), many);
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("c.dbf"), scratch.file("a.dbf"), 500)), "none");
    EXPECT_NE(ChangesText(ChangedRecords(scratch.file("c.dbf"), scratch.file("a.dbf"), 16)), "none");

    // A deletion flag changed, a file missing, a counted record starting with the end mark.
    changed[layout.headerLength + 5 * layout.recordLength] = '*';
    WriteBytes(scratch.file("b.dbf"), changed);
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("b.dbf"), scratch.file("a.dbf"))), "none");
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("b.dbf"), scratch.file("none.dbf"))), "none");
    QByteArray ended = original;
    ended[layout.headerLength + 10 * layout.recordLength] = '\x1A';
    WriteBytes(scratch.file("b.dbf"), ended);
    // Both files hold the same bytes, so the answer is "none" although nothing differs: the end
    // mark stands where a counted record should begin.
    WriteBytes(scratch.file("c.dbf"), ended);
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("b.dbf"), scratch.file("c.dbf"))), "none");
}

} // namespace

namespace {

// A table of `records` blank records of 200 bytes, record `changed` (if any) marked, written
// a megabyte at a time so that the test holds none of it.
void BlankTable(const std::filesystem::path& file, int records, int changed)
{
    constexpr int RecordLength = 200;
    // The 32 fixed bytes and the terminator, with no field descriptors between them, hence a
    // header length of 33. Byte 11 stays zero because a record length of 200 fits in byte 10.
    std::string header(33, '\0');
    header[0] = 0x03;
    // Low byte first: 320000 is stored as 00 E2 04 00.
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char((records >> (8 * i)) & 0xFF);
    header[8] = 33;
    header[10] = char(RecordLength);
    header[32] = 0x0D;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(header.data(), 1, header.size(), out);
    std::string piece;
    for (int record = 0; record < records; ++record) {
        std::string bytes(RecordLength, ' ');
        // An index of -1 matches no record. The mark goes in the record's last byte, so a
        // comparison that stops short of the end would miss it; the first byte stays blank, which
        // keeps the record live.
        if (record == changed)
            bytes[RecordLength - 1] = '7';
        piece += bytes;
        // A piece is written after 5243 records, the first count to pass 1048576 bytes; the second
        // condition writes the shorter remainder.
        if (piece.size() >= (1 << 20) || record + 1 == records) {
            std::fwrite(piece.data(), 1, piece.size(), out);
            piece.clear();
        }
    }
    std::fputc(0x1A, out);
    // Closing writes out what stdio still buffers, so a failed write may show only here.
    ASSERT_EQ(std::fclose(out), 0);
}

// This process's peak resident memory in KiB since the last reset, or -1.
long PeakKb()
{
    std::FILE* in = std::fopen("/proc/self/status", "r");
    if (!in)
        return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, in))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::atol(line + 6);
    std::fclose(in);
    return peak;
}

// Writing 5 to this Linux file sets the peak back to the memory resident now. Without it, PeakKb
// would report the highest use of the whole process, earlier tests included.
bool ResetPeak()
{
    std::FILE* out = std::fopen("/proc/self/clear_refs", "w");
    if (!out)
        return false;
    const bool written = std::fputs("5", out) >= 0;
    // The text may leave the buffer only on closing, so the result of fclose counts too. It is
    // called first in the condition, so the file is closed even when fputs failed.
    return std::fclose(out) == 0 && written;
}

} // namespace

TEST(ChangedRecordsOf, TwoBigCopiesAreComparedWithoutBothStayingInMemory)
{
    ScratchDir scratch;
    constexpr int Big = 320000;   // 64 MB each
    // Both files are written before the peak is reset, so the memory used in making them is not
    // counted.
    BlankTable(scratch.file("now.dbf"), Big, 123456);
    BlankTable(scratch.file("earlier.dbf"), Big, -1);
    if (!ResetPeak())
        GTEST_SKIP() << "/proc/self/clear_refs cannot be written here";
    const long before = PeakKb();
    ASSERT_GT(before, 0);
    // No record is deleted, so the physical and live numbers are the same.
    EXPECT_EQ(ChangesText(ChangedRecords(scratch.file("now.dbf"), scratch.file("earlier.dbf"))),
              "320000 live: 123456/123456");
    // Holding both files at once would add about 125000 KiB, three times the 40960 allowed.
    EXPECT_LT(PeakKb() - before, 40 * 1024);   // of the 128 MB compared
}
