/*
 * Generates demo accounting trees in temporary directories and checks that they are reproducible,
 * correctly dated and usable by the program's own configuration loader. Generate() fixes the date
 * and leaves size and seed to the test, while Contents() turns a directory into a list that can be
 * compared. The summary of a generated tree is then passed on to write the configuration.
 */
#include "DemoTree.h"

#include "common/EventLog.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "source/QtPrinting.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace Qt::StringLiterals;

namespace {

// One entry per file, relative path and SHA-256 of the bytes, so trees in different directories
// compare equal when names and contents agree. File times are not part of it.
QStringList Contents(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.append(QDir(dir).relativeFilePath(path) + u' '
                   + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    // QDirIterator promises no order.
    out.sort();
    return out;
}

demo::DemoTreeSummary Generate(const QString& dir, int items, int stores, std::uint64_t seed)
{
    demo::DemoTreeOptions options;
    options.outDir = dir;
    options.items = items;
    options.stores = stores;
    options.seed = seed;
    options.date = QDate(2026, 1, 20);
    return demo::GenerateDemoTree(options);
}

TEST(DemoTree, TheSameSeedGivesTheSameFiles)
{
    QTemporaryDir a, b, c;
    Generate(a.path(), 200, 2, 5);
    Generate(b.path(), 200, 2, 5);
    Generate(c.path(), 200, 2, 6);
    const QStringList files = Contents(a.path());
    EXPECT_EQ(files.size(), 6);
    EXPECT_EQ(files, Contents(b.path()));
    // Only the seed differs from the first tree, 6 against 5.
    EXPECT_NE(files, Contents(c.path()));
}

TEST(DemoTree, EvenTheSmallestTreeHoldsAMonthOfDataDatedByItsBalanceDay)
{
    QTemporaryDir dir;
    const demo::DemoTreeSummary summary = Generate(dir.path(), 1, 1, 1);
    // The file name ends in month and year: 20 January 2026 gives 0126, and the month before
    // crosses the year to 1225.
    EXPECT_EQ(summary.currentBalanceFile, dir.filePath(u"dbf_ck/ost_0126.dbf"_s));
    EXPECT_EQ(summary.previousBalanceFile, dir.filePath(u"dbf_ck/ost_1225.dbf"_s));
    const QFileInfo current(summary.currentBalanceFile);
    EXPECT_GE(current.size(), 2048);
    EXPECT_EQ(current.lastModified().date(), QDate(2026, 1, 20));
    EXPECT_EQ(QFileInfo(summary.previousBalanceFile).lastModified().date(), QDate(2025, 12, 31));
    ASSERT_EQ(summary.stores.size(), 1u);
    // One item was asked for, yet at least 12 rows must come out: the generator keeps a minimum.
    EXPECT_GE(summary.balanceRows, 12);
}

TEST(DemoTree, TheConfigurationHasOneTaskPerStoreAndIsNeverOverwritten)
{
    QTemporaryDir dir;
    const demo::DemoTreeSummary summary = Generate(dir.filePath(u"acc"_s), 50, 3, 1);
    const QString program = dir.filePath(u"prog"_s);
    ASSERT_TRUE(demo::WriteDemoConfiguration(program, dir.filePath(u"acc"_s), summary));

    TaskTable tasks;
    ViewSettings settings;
    EventLog log(dir.filePath(u"tallomir.log"_s));
    ASSERT_EQ(LoadConfiguration(program + u'/', tasks, settings, log), LoadResult::Loaded);
    ASSERT_EQ(tasks.taskCount(), 3);
    // Task rows count from 1, and here the store number equals the row.
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(tasks.cell(TaskTable::ColStore, row), QString::number(row));
        EXPECT_EQ(tasks.cell(TaskTable::ColPath, row), dir.filePath(u"acc"_s) + u'/');
        EXPECT_EQ(tasks.cell(TaskTable::ColPriceKind, row), u"Прейскурантская"_s);
        EXPECT_EQ(tasks.cell(TaskTable::ColBalanceKind, row), u"Свободное"_s);
    }
    const QStringList before = Contents(program);
    // A different path is passed, so an overwrite would alter the hashes compared next.
    EXPECT_FALSE(demo::WriteDemoConfiguration(program, dir.filePath(u"elsewhere"_s), summary));
    EXPECT_EQ(Contents(program), before);
}

} // namespace
