// The store list of an accounting directory: where the settings window finds it and what
// it reads from it.

#include "common/Error.h"
#include "dbase/DbfTable.h"
#include "source/StoreList.h"

#include "source/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomir;
using dbase::DbfWriter;

namespace {

// Gives each test its own accounting root in a temporary directory. The root itself is not created
// here: writeStores makes the directories it needs, and tests that bypass it make their own.
class StoreListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on an invalid path.
        ASSERT_TRUE(temp_.isValid());
        root_ = temp_.path() + QStringLiteral("/fin1");
    }

    QString writeStores(const QString& relative, CodePage codePage = CodePage::Cp866)
    {
        const QString file = root_ + u'/' + relative;
        QDir().mkpath(QFileInfo(file).path());
        // The accounting complex's full field set; only NP and IP are read.
        DbfWriter writer(QFile::encodeName(file).toStdString(),
                         {{"NP", 'N', 4, 0}, {"IP", 'C', 15, 0}, {"NP_CK", 'L', 1, 0}, {"OTR", 'N', 4, 0},
                          {"FIL", 'N', 4, 0}, {"NN", 'F', 12, 2}, {"N_POINT", 'N', 4, 0}, {"NP_GK", 'C', 4, 0}},
                         codePage);
        // Values follow the order of the field list above, each in the type its field takes:
        // integers for N without decimals, a double for F, a bool for L.
        writer.append({std::int64_t(1), QStringLiteral("Центральный"), true, std::int64_t(0), std::int64_t(0), 1.5,
                       std::int64_t(1), QStringLiteral("A1")});
        // "№" and "Ё" exist in both code page 866 and 1251 but under different bytes, so reading
        // this name in the wrong one gives different text.
        writer.append({std::int64_t(12), QStringLiteral("Склад № 2 Ёлка"), false, std::int64_t(0), std::int64_t(0),
                       0.0, std::int64_t(2), QString()});
        writer.commit();
        return file;
    }

    QTemporaryDir temp_;
    QString root_;
};

TEST_F(StoreListTest, APathIsFoundWithOrWithoutItsFinalSlashAndInAnyCase)
{
    const QString table = writeStores(QStringLiteral("DBF_S/SC_PDR.DBF"));
    // Three spellings of one directory: with a final slash, without it and with two.
    for (const QString& path : QStringList{root_ + u'/', root_, root_ + QStringLiteral("//")}) {
        const std::optional<QString> found = FindStoreTable(path);
        ASSERT_TRUE(found) << path.toStdString();
        // Canonical paths are compared because the found path may be spelled differently, for
        // instance with a doubled slash.
        EXPECT_EQ(QFileInfo(*found).canonicalFilePath(), QFileInfo(table).canonicalFilePath());
    }
}

TEST_F(StoreListTest, NoStoreTableNoList)
{
    QDir().mkpath(root_ + QStringLiteral("/dbf_s"));
    EXPECT_FALSE(FindStoreTable(root_ + u'/'));
    // "dbf_" is only the beginning of an existing directory's name, so it names no directory
    // itself.
    EXPECT_FALSE(FindStoreTable(root_ + QStringLiteral("/dbf_")));
    EXPECT_FALSE(FindStoreTable(temp_.path() + QStringLiteral("/missing/")));
    // An empty path names no directory, not the current one.
    EXPECT_FALSE(FindStoreTable(QString()));
    EXPECT_FALSE(FindStoreTable(QStringLiteral("  ")));
    // A directory that carries the table's name is not the table.
    QDir().mkpath(root_ + QStringLiteral("/dbf_s/sc_pdr.dbf"));
    EXPECT_FALSE(FindStoreTable(root_ + u'/'));
}

TEST_F(StoreListTest, ReadsNumberAndNameFromTheDosCodePage)
{
    const QString table = writeStores(QStringLiteral("dbf_s/sc_pdr.dbf"));
    const std::vector<StoreListEntry> stores = ReadStoreList(table);
    // Stops the test here on a wrong size, since indexing past the end of the vector below would
    // be undefined.
    ASSERT_EQ(stores.size(), 2u);
    // The number comes back as text without the padding of its four-character numeric field.
    EXPECT_EQ(stores[0].number, QStringLiteral("1"));
    EXPECT_EQ(stores[0].name, QStringLiteral("Центральный"));
    EXPECT_EQ(stores[1].number, QStringLiteral("12"));
    EXPECT_EQ(stores[1].name, QStringLiteral("Склад № 2 Ёлка"));
}

TEST_F(StoreListTest, ATableOfAnotherCodePageIsReadInIt)
{
    // ReadStoreList is given nothing but the path, so it has to learn the code page from the table
    // itself.
    const QString table = writeStores(QStringLiteral("dbf_s/sc_pdr.dbf"), CodePage::Cp1251);
    EXPECT_EQ(ReadStoreList(table)[1].name, QStringLiteral("Склад № 2 Ёлка"));
}

TEST_F(StoreListTest, ATableWithoutTheFieldsNamesFileAndField)
{
    const QString file = root_ + QStringLiteral("/sc_pdr.dbf");
    QDir().mkpath(root_);
    // The table has NP but lacks IP and holds no rows, so the missing field must be reported even
    // when there is nothing to read.
    DbfWriter writer(QFile::encodeName(file).toStdString(), {{"NP", 'N', 4, 0}, {"NAME", 'C', 10, 0}});
    writer.commit();
    try {
        ReadStoreList(file);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(file));
        EXPECT_TRUE(error.text().contains(QStringLiteral("IP")));
    }
}

TEST_F(StoreListTest, ADamagedTableIsAnErrorNamingIt)
{
    const QString file = root_ + QStringLiteral("/dbf_s/sc_pdr.dbf");
    QDir().mkpath(root_ + QStringLiteral("/dbf_s"));
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Eleven bytes, shorter than the 32-byte header a dBASE file begins with.
    damaged.write("not a table");
    damaged.close();
    try {
        ReadStoreList(file);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("sc_pdr.dbf"))) << error.text().toStdString();
    }
}

} // namespace
