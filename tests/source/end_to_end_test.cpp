// A generated accounting tree through the snapshot, the conversion and the stock query,
// checked against an independent reading of the same files (python dbfread).

#include "DemoTree.h"

#include "common/EventLog.h"
#include "common/UserMessages.h"
#include "common/StoreTask.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"
#include "source/Conversion.h"
#include "source/GroupDirectory.h"
#include "source/SourceSnapshot.h"
#include "source/StockQuery.h"
#include "source/WorkingTables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>
#include <QProcess>
#include <QTemporaryDir>
#include "source/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// The tree is generated for this date and the snapshot is asked for the same one, so which month's
// balance table counts as current does not depend on the day the tests run.
const QDate Today(2026, 3, 15);

// Keeps warnings in a list instead of opening a window, so a test can assert that the list stayed
// empty.
struct RecordedMessages : UserMessages {
    void showMessage(const QString& text) override { shown.append(text); }
    QStringList shown;
};

// Runs the Python script and returns its output lines, blocking for up to two minutes. A non-zero
// exit code is an EXPECT, so the caller goes on and compares whatever lines were printed.
QStringList Reference(const QStringList& args)
{
    QProcess python;
    python.start(QString::fromUtf8(TALLOMIR_REFERENCE_PYTHON),
                 QStringList{QString::fromUtf8(TALLOMIR_SOURCE_TEST_DATA) + u"/reference_stock.py"_s} + args);
    python.waitForFinished(120000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Skipping empty parts drops the piece after the last newline: "a\nb\n" gives two lines, not
    // three.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString Cell(const QVariant& v)
{
    // Doubles are written with six fixed decimals, so 2.5 reads "2.500000" on our side whatever
    // the shortest form of the number is, and the comparison can be one of plain text.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 6);
    return v.toString();
}

// The query's rows as the reference prints them.
QStringList Rows(dbase::Query& query)
{
    QStringList rows;
    for (query.first(); !query.eof(); query.next()) {
        QStringList cells;
        for (int f = 0; f < query.fieldCount(); ++f)
            cells.append(Cell(query.field(f)));
        // ExpectSameList cuts these rows at the tabs again, so the column positions in the query
        // matter to it.
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

// The order by group, subgroup and name must agree; rows that tie on all three may come
// in any order.
void ExpectSameList(const QStringList& ours, const QStringList& reference)
{
    // The sizes must agree before anything is indexed below. A fatal failure leaves just this
    // function; stockOf still returns its rows.
    ASSERT_EQ(ours.size(), reference.size());
    const auto keys = [](const QStringList& rows) {
        QStringList out;
        // Sections count from zero, so the first column is skipped: "17\t3\t1\tName\t5" gives
        // "3\t1\tName".
        for (const QString& row : rows)
            out.append(row.section(u'\t', 1, 3));
        return out;
    };
    EXPECT_EQ(keys(ours), keys(reference));
    // With the order of the keys settled, sorting copies of both lists brings tied rows into one
    // order. Whole rows are then compared one by one, so a doubled or lost row still shows.
    QStringList a = ours, b = reference;
    a.sort();
    b.sort();
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "row " << i;
}

// One line for each file under the directory: path, SHA-256 of the contents and last-write time in
// milliseconds. Two equal lists mean that no file was added, removed, rewritten or touched in
// between.
QStringList Fingerprint(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.append(path + u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
                   + u' ' + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    // The directory iterator promises no order, so two readings of the same tree could differ
    // without this.
    out.sort();
    return out;
}

// The accounting tree is made once and shared by the tests, while each test gets its own program
// directory, snapshot and database connection. Sharing works because the tests treat the tree as a
// source to read, which TearDown verifies. A test on stock rows must run ToAlxConvertClick first,
// since a new snapshot holds empty working tables.
class EndToEnd : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The options are constants, so the counts in
    // the summary belong to the tree that the whole suite reads.
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        demo::DemoTreeOptions options;
        options.outDir = root->filePath(u"acc"_s);
        options.items = 400;
        options.stores = 3;
        options.seed = 11;
        options.date = Today;
        summary = new demo::DemoTreeSummary(demo::GenerateDemoTree(options));
    }
    static void TearDownTestSuite()
    {
        delete summary;
        delete root;
    }

    void SetUp() override
    {
        // The trailing slash is needed: file paths are made by plain concatenation, here and in
        // the tests.
        accounting = root->filePath(u"acc"_s) + u'/';
        program = work.path() + u'/';
        // Taken before the snapshot code first sees the directory, so the check in TearDown covers
        // the copying too.
        before = Fingerprint(accounting);
        // The later steps use the directory this call returns, not the one that was asked for.
        snapshot = PrepareSnapshotDir(SnapshotDirOf(program, 1), program, log);
        // A failure here skips the test body, but TearDown still runs and still compares the
        // fingerprints.
        ASSERT_TRUE(CopySourceTables(accounting, snapshot, QString::fromUtf8(TALLOMIR_BIN_DIR), Today, log, messages));
        // The database is pointed at the snapshot, so the SQL of the tests works on the copies and
        // not on the accounting files. It connects after the copy, when the tables are in place.
        database.params() = QStringList{u"PATH="_s + snapshot, u"DEFAULT DRIVER=dBASE"_s, u"ENABLE BCD=FALSE"_s};
        database.connect();
    }
    void TearDown() override
    {
        database.disconnect();
        EXPECT_EQ(Fingerprint(accounting), before) << "the accounting directory must stay as it was";
    }

    // Runs the stock query for one store, compares it with the reference and returns the rows for
    // further checks. The reference reads the accounting files themselves, so a mistake in the
    // snapshot or the conversion shows as well. The caller must pass a form name that means the
    // same selection as simple, kind and zero, for example "zero" with zero set to true.
    QStringList stockOf(int store, const QString& form, bool simple, int kind, bool zero,
                        const QString& hidden = QString())
    {
        StoreTask task;
        task.row = 2;
        task.name = u"Склад"_s;
        task.store = QString::number(store);
        task.hiddenGroups = hidden;
        task.balanceKind = kind;
        // The second argument is true when there is no hidden list, which matches the empty list
        // handed to the reference.
        const StockQuery stock = BuildStockQuery(task, hidden.isEmpty(), (simple ? ViewMode::Simple : ViewMode::Extended), zero);
        dbase::Query query1(database);
        query1.sql().append(stock.sql);
        query1.open();
        const QStringList ours = Rows(query1);
        ExpectSameList(ours, Reference({u"stock"_s, summary->currentBalanceFile, accounting + u"dbf_ck/ck_nspr.dbf"_s,
                                        QString::number(store), form, hidden}));
        return ours;
    }

    static QTemporaryDir* root;
    static demo::DemoTreeSummary* summary;
    // Declared before log, whose initializer takes a path inside it. Members are destroyed in
    // reverse order, so the log and the database go before the directory is removed.
    QTemporaryDir work;
    QString accounting, program, snapshot;
    QStringList before;
    EventLog log{work.filePath(u"tallomir.log"_s)};
    RecordedMessages messages;
    dbase::Database database;
};

QTemporaryDir* EndToEnd::root = nullptr;
demo::DemoTreeSummary* EndToEnd::summary = nullptr;

TEST_F(EndToEnd, TheTemplatesBuiltBesideTheProgramAreEmptyTablesOfTheWorkingColumns)
{
    // The expected columns come from the same functions the program uses, so the template files on
    // disk are held against the definitions in the code.
    for (const auto& [name, fields] : {std::pair{StockTemplateName, StockWorkingFields()},
                                       std::pair{UnitTemplateName, UnitWorkingFields()}}) {
        const auto table = dbase::DbfTable::Open(QFile::encodeName(QString::fromUtf8(TALLOMIR_BIN_DIR) + u'/'
                                                                   + QString::fromLatin1(name))
                                                     .toStdString());
        EXPECT_EQ(table.recordCount(), 0u);
        EXPECT_EQ(table.codePage(), CodePage::Cp866);
        // Fatal on a mismatch, because the loop below indexes both lists with one counter.
        ASSERT_EQ(table.fields().size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(table.fields()[i].name, fields[i].name);
            EXPECT_EQ(table.fields()[i].length, fields[i].length);
        }
    }
    // No conversion has run in this test, so this is the template as the snapshot copied it. The
    // kinds checked below are those the stock query will meet in its columns.
    const auto stock = dbase::DbfTable::Open(QFile::encodeName(snapshot + u"alx_ost.dbf"_s).toStdString());
    const auto kind = [&stock](const char* name) {
        return dbase::KindOf(stock.fields()[std::size_t(stock.fieldIndex(QString::fromLatin1(name)))]);
    };
    EXPECT_EQ(kind("IN"), dbase::ValueKind::Text);
    EXPECT_EQ(kind("NG"), dbase::ValueKind::SmallInt);
    EXPECT_EQ(kind("KOLVS"), dbase::ValueKind::Double);
    EXPECT_EQ(kind("NN_NSPR"), dbase::ValueKind::Double);
}

TEST_F(EndToEnd, TheConversionCopiesEveryRowAndLeavesTheStockTableOpen)
{
    dbase::Query query3(database);
    ToAlxConvertClick(query3);
    // The conversion must leave this query open; its record count is read straight after.
    ASSERT_TRUE(query3.active());
    EXPECT_EQ(std::int64_t(query3.recordCount()), summary->balanceRows) << "every store's rows, none filtered";

    // Run again from fresh templates, as the next refresh does: no row is doubled.
    database.disconnect();
    // The plain copy lays empty templates over the filled tables. Converting onto the filled ones
    // would append: 900 rows would become 1800.
    ASSERT_TRUE(CopySourceTables(accounting, snapshot, QString::fromUtf8(TALLOMIR_BIN_DIR), Today, log, messages));
    database.connect();
    dbase::Query again(database);
    ToAlxConvertClick(again);
    EXPECT_EQ(std::int64_t(again.recordCount()), summary->balanceRows);
    // A warning would mean, for instance, that the month's balance table had not been found.
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The record of what the snapshot holds also says whether the working tables are the
// conversion of the sources there: it holds while the four files stay the very same ones.
TEST_F(EndToEnd, TheNoteOfAConversionHoldsWhileItsFourFilesStayTheSame)
{
    // Sources of the last two seconds are copied again whatever they look like.
    for (QDirIterator it(accounting, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    // The loop has just changed the last-write times, so the fingerprint from SetUp no longer fits
    // and TearDown would fail without a new one.
    before = Fingerprint(accounting);
    const QString templates = QString::fromUtf8(TALLOMIR_BIN_DIR);
    const auto reuse = [&] { return CopySourceTablesReusing(accounting, snapshot, templates, Today, log, messages); };
    // Reconnects first, so the conversion opens the files that the last copy put there and not
    // ones it replaced. The note comes last because it must describe the working tables as the
    // conversion left them.
    const auto convert = [&] {
        database.disconnect();
        database.connect();
        dbase::Query query3(database);
        ToAlxConvertClick(query3);
        NoteWorkingTablesWritten(snapshot);
    };
    ASSERT_TRUE(reuse().copied);
    // The files match by now, but copied templates without a noted conversion are not a result
    // that can be reused.
    EXPECT_FALSE(reuse().unchanged) << "no conversion noted yet";
    convert();
    EXPECT_TRUE(reuse().unchanged);
    EXPECT_TRUE(reuse().unchanged) << "reading the note changes nothing";

    // Each of the four: copied anew with the same bytes and time.
    for (const char* name : {"ost.dbf", "ck_nspr.dbf", "alx_ost.dbf", "alx_edizm.dbf"}) {
        const QString file = snapshot + QString::fromLatin1(name);
        const QString copy = snapshot + u"copy.tmp"_s;
        ASSERT_TRUE(QFile::copy(file, copy));
        QFile(copy).setFileTime(QFileInfo(file).lastModified(), QFileDevice::FileModificationTime);
        // Renaming puts a second file under the old name with the bytes unchanged. A comparison of
        // contents would find no difference, yet the note must not hold for it.
        ASSERT_TRUE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0);
        // The refused reuse has already laid fresh templates, which is why convert() can follow at
        // once without doubling rows.
        EXPECT_FALSE(reuse().unchanged) << name;
        convert();
        EXPECT_TRUE(reuse().unchanged) << name;
    }
    // The copy that keeps nothing, over the working tables; a working table removed; one forgotten.
    ASSERT_TRUE(CopySourceTables(accounting, snapshot, templates, Today, log, messages));
    EXPECT_FALSE(reuse().unchanged);
    convert();
    // The note still exists here, but it describes a file that is gone.
    QFile::remove(snapshot + u"alx_ost.dbf"_s);
    EXPECT_FALSE(reuse().unchanged);
    convert();
    // The files stay as they are and just the note goes, which is enough to force a new
    // conversion.
    ForgetWorkingTables(snapshot);
    EXPECT_FALSE(reuse().unchanged);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(EndToEnd, EveryFormOfTheStockQueryGivesTheRowsOfAnIndependentReading)
{
    dbase::Query query3(database);
    ToAlxConvertClick(query3);
    // Four selections from one store, each compared with the reference inside stockOf. The rows
    // are kept for the size checks below, which would catch forms that had collapsed into one.
    const QStringList simpleCurrent = stockOf(2, u"simple-current"_s, true, BalanceCurrent, false);
    const QStringList simpleFree = stockOf(2, u"simple-free"_s, true, BalanceFree, false);
    const QStringList extended = stockOf(2, u"extended"_s, false, BalanceFree, false);
    const QStringList all = stockOf(2, u"zero"_s, true, BalanceCurrent, true);
    // The tree has zero and sold-out rows, so the forms really differ.
    EXPECT_LT(simpleFree.size(), simpleCurrent.size());
    EXPECT_LT(simpleCurrent.size(), all.size());
    EXPECT_LT(extended.size(), all.size());
    // A second store in the widest form, so a query that ignored the store number could not pass.
    stockOf(3, u"zero"_s, true, BalanceCurrent, true);
}

TEST_F(EndToEnd, HiddenGroupsAreLeftOutOfTheStockListAndTheDirectory)
{
    dbase::Query query3(database);
    ToAlxConvertClick(query3);
    dbase::Query query2(database);
    GroupDirectory directory;
    directory.TakeGroupsButtonClick(query2, QString());
    // Fatal, because front() and back() are taken below and an empty directory has neither.
    ASSERT_GE(directory.groups().size(), 3u);
    ASSERT_GE(directory.subgroups().size(), 3u);
    const QString hiddenGroup = directory.groups().front().number;
    // A copy and not a reference: the directory is loaded again below, which replaces its rows.
    const SubgroupRow sub = directory.subgroups().back();
    // One whole group and one subgroup in a single list, such as "3;12-4;". The last ";" is
    // needed, since an item without it is dropped in reading.
    const QString hidden = hiddenGroup + u';' + sub.group + u'-' + sub.number + u';';

    stockOf(1, u"simple-free"_s, true, BalanceFree, false, hidden);

    // The full directory comes first and the filtered one last. The two checks after the loop rely
    // on that order, as they ask the directory left by the second pass.
    for (const QString& filter : {QString(), hidden}) {
        directory.TakeGroupsButtonClick(query2, filter);
        QStringList ours;
        for (const GroupRow& g : directory.groups())
            ours.append(u"G\t"_s + g.number + u'\t' + g.name);
        for (const SubgroupRow& s : directory.subgroups())
            ours.append(u"S\t"_s + s.group + u'\t' + s.number + u'\t' + s.name);
        EXPECT_EQ(ours, Reference({u"groups"_s, snapshot + u"mc_gr.dbf"_s, snapshot + u"mc_pgr.dbf"_s, filter}));
    }
    // A hidden group is not marked in any way: it is absent, so its number is answered like an
    // unknown one.
    EXPECT_EQ(directory.GroupNameOf(hiddenGroup), u"<Группа не определена>"_s);
    EXPECT_EQ(directory.SubgroupNameOf(sub.group, sub.number), u"<Подгруппа не определена>"_s);
}

TEST_F(EndToEnd, TheCalculatedFieldsNameEveryStockRow)
{
    dbase::Query query3(database);
    ToAlxConvertClick(query3);
    dbase::Query query2(database);
    GroupDirectory directory;
    directory.TakeGroupsButtonClick(query2, QString());

    StoreTask task;
    task.row = 1;
    task.name = u"Склад"_s;
    task.store = u"1"_s;
    task.balanceKind = BalanceCurrent;
    dbase::Query query1(database);
    query1.sql().append(BuildStockQuery(task, true, ViewMode::Simple, true).sql);
    query1.open();
    int named = 0, unknownGroup = 0, unknownSubgroup = 0;
    for (query1.first(); !query1.eof(); query1.next()) {
        // The directory compares numbers as text, so the numeric columns go through NumberText to
        // be spelled as the directory spells them.
        const StockRowNames names = directory.NamesOf(NumberText(query1.fieldByName(u"NG")),
                                                      NumberText(query1.fieldByName(u"NPG")),
                                                      query1.fieldByName(u"ED").toString());
        EXPECT_FALSE(names.unitName.isEmpty());
        EXPECT_EQ(names.unitName, query1.fieldByName(u"ED").toString());
        // The group is tested first, so a row with neither name known counts once, as an unknown
        // group. The next branch takes groups without subgroups as well as lost subgroups.
        if (names.groupName == u"<Группа не определена>"_s)
            ++unknownGroup;
        else if (names.subgroupName == u"<Подгруппа не определена>"_s)
            ++unknownSubgroup;
        else
            ++named;
    }
    // The generated tree has goods of an unknown group, of groups without subgroups and of
    // a lost subgroup, besides the ordinary ones.
    EXPECT_GT(named, 0);
    EXPECT_GT(unknownGroup, 0);
    EXPECT_GT(unknownSubgroup, 0);
}

TEST(GroupDirectoryNumbers, ADirectoryWithDecimalNumbersMatchesTheStockRows)
{
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString(); };
    {
        // One decimal place makes the file hold "12.0" where the stock table has the small integer
        // 12. Both must come out as the text "12" or no stock row would find its group.
        dbase::DbfWriter gr(path("mc_gr.dbf"), {{u"NG"_s, 'N', 5, 1}, {u"NAME_G"_s, 'C', 30, 0}});
        gr.append({12.0, u"Крепеж"_s});
        gr.append({5.0, u"Сантехника"_s});
        gr.commit();
        dbase::DbfWriter pgr(path("mc_pgr.dbf"), {{u"NG"_s, 'N', 5, 1}, {u"NPG"_s, 'N', 5, 1}, {u"NAME_PG"_s, 'C', 30, 0}});
        pgr.append({12.0, 4.0, u"Болты"_s});
        pgr.commit();
    }
    dbase::Database database;
    database.params() = QStringList{u"PATH="_s + dir.path() + u'/', u"DEFAULT DRIVER=dBASE"_s, u"ENABLE BCD=FALSE"_s};
    database.connect();
    dbase::Query query2(database);
    GroupDirectory directory;
    // The filter has to work on the decimal column too: "5;" removes group 5.0 and leaves 12.0
    // alone.
    directory.TakeGroupsButtonClick(query2, u"5;"_s);
    ASSERT_EQ(directory.groups().size(), 1u);
    EXPECT_EQ(directory.groups()[0].number, u"12"_s);
    EXPECT_EQ(directory.GroupNameOf(u"12"_s), u"Крепеж"_s);
    EXPECT_EQ(directory.SubgroupNameOf(u"12"_s, u"4"_s), u"Болты"_s);
    // Loading closes the query behind it, so the same object can be used for the next load.
    EXPECT_FALSE(query2.active());
}

TEST(GroupDirectoryNumbers, ABadFilterRunsNoStatementAndKeepsTheDirectory)
{
    QTemporaryDir dir;
    dbase::Database database;
    database.params() = QStringList{u"PATH="_s + dir.path() + u'/', u"DEFAULT DRIVER=dBASE"_s, u"ENABLE BCD=FALSE"_s};
    database.connect();
    dbase::Query query2(database);
    GroupDirectory directory;
    // Filled without a database, so there is something the failed load could have destroyed.
    directory.assign({{u"1"_s, u"Крепеж"_s}}, {});
    // No mc_gr table here: had a statement run, it would have failed with an SQL error.
    EXPECT_THROW(directory.TakeGroupsButtonClick(query2, u"1;x-2;"_s), Error);
    // The first item, 1, is valid and "x" is not. The whole list is checked before any text
    // reaches the query, so not even the half for item 1 is left there.
    EXPECT_TRUE(query2.sql().isEmpty());
    EXPECT_EQ(directory.GroupNameOf(u"1"_s), u"Крепеж"_s);
}

} // namespace
