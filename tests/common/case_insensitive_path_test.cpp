/*
 * Looks up files in a real temporary directory by names whose letter case may differ from the
 * disk. touch() builds the tree under base_, and the test then asks FindCaseInsensitive for a
 * relative path. A hit must come back with the spelling found on disk, and a failed lookup must
 * come back empty.
 */
#include "common/CaseInsensitivePath.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace tallomir;
namespace fs = std::filesystem;

namespace {

class CaseInsensitivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        base_ = fs::path(dir_.path().toStdString());
    }
    // Makes the parent directories first, because std::ofstream creates a file but not the folders
    // above it.
    void touch(const fs::path& relative)
    {
        fs::create_directories((base_ / relative).parent_path());
        std::ofstream(base_ / relative) << "x";
    }
    QTemporaryDir dir_;
    fs::path base_;
};

} // namespace

TEST_F(CaseInsensitivePathTest, FindsDosNamesWhateverTheirCase)
{
    touch("DBF_CK/Ost_1226.DBF");
    const auto found = FindCaseInsensitive(base_, "dbf_ck/ost_1226.dbf");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, base_ / "DBF_CK" / "Ost_1226.DBF");
    EXPECT_EQ(FindCaseInsensitive(base_, "DBF_CK/Ost_1226.DBF"), base_ / "DBF_CK" / "Ost_1226.DBF");
}

TEST_F(CaseInsensitivePathTest, FoldsCyrillicNames)
{
    touch("БАЗА/Склад ЁЛКА.dbf");
    EXPECT_EQ(FindCaseInsensitive(base_, "база/склад ёлка.DBF"), base_ / "БАЗА" / "Склад ЁЛКА.dbf");
}

TEST_F(CaseInsensitivePathTest, ExactNameWinsOverOtherCase)
{
    // Both files can exist together only on a case-sensitive file system; elsewhere the second
    // touch would reopen the first file.
    touch("data/SKLAD.DBF");
    touch("data/sklad.dbf");
    EXPECT_EQ(FindCaseInsensitive(base_, "data/sklad.dbf"), base_ / "data" / "sklad.dbf");
    EXPECT_EQ(FindCaseInsensitive(base_, "data/SKLAD.DBF"), base_ / "data" / "SKLAD.DBF");
    // Neither spelling exact: the choice does not depend on the directory's order.
    EXPECT_EQ(FindCaseInsensitive(base_, "DATA/Sklad.Dbf"), base_ / "data" / "SKLAD.DBF");
}

TEST_F(CaseInsensitivePathTest, MissingComponentGivesNothing)
{
    touch("DBF_CK/Ost_1226.DBF");
    EXPECT_FALSE(FindCaseInsensitive(base_, "dbf_ck/ost_0127.dbf"));
    EXPECT_FALSE(FindCaseInsensitive(base_, "nowhere/ost_1226.dbf"));
    // ost_1226.dbf is a plain file, so the walk has to stop there with an empty result, not an
    // exception.
    EXPECT_FALSE(FindCaseInsensitive(base_, "dbf_ck/ost_1226.dbf/deeper"));
    EXPECT_FALSE(FindCaseInsensitive(base_ / "absent", "x"));
}

TEST_F(CaseInsensitivePathTest, EmptyAndDotComponentsAreSkipped)
{
    touch("A/B.DBF");
    EXPECT_EQ(FindCaseInsensitive(base_, "./a//b.dbf"), base_ / "A" / "B.DBF");
    // With no components left to match, the base directory itself is the answer.
    EXPECT_EQ(FindCaseInsensitive(base_, ""), base_);
}
