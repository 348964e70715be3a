// The hidden-groups editor's own snapshot and its unfiltered group directory.

#include "common/EventLog.h"
#include "source/GroupDirectory.h"
#include "source/SnapshotLock.h"
#include "source/WholeGroupDirectory.h"
#include "support/ScriptedUser.h"
#include "source/support/TinyProgram.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Runs LoadWholeGroupDirectory on the sample tree, with a scripted user whose messages the tests
// read back. The directory belongs to the fixture, so a test can fill it beforehand and see what a
// load leaves in it.
class WholeGroupDirectoryTest : public ::testing::Test {
protected:
    WholeGroupDirectoryRequest request(int taskNumber, const QString& basePath) const
    {
        return {tiny_.programDir, tiny_.programDir, taskNumber, basePath, tiny_.month};
    }
    bool load(int taskNumber, const QString& basePath)
    {
        return LoadWholeGroupDirectory(request(taskNumber, basePath), *tiny_.log, user_, directory_);
    }

    TinyProgram tiny_;
    ScriptedUser user_;
    GroupDirectory directory_;
};

TEST_F(WholeGroupDirectoryTest, LoadsEveryGroupFromTheTasksOwnSnapshot)
{
    ASSERT_TRUE(load(2, tiny_.accountingDir));
    EXPECT_TRUE(user_.messages.isEmpty()) << user_.messages.join(u'\n').toStdString();
    // The balance rows also mention group 7, but the tree holds just the three groups of the group
    // table.
    ASSERT_EQ(directory_.tree().size(), 3u);
    EXPECT_EQ(directory_.tree()[0].caption, QStringLiteral("Краски"));
    EXPECT_EQ(directory_.tree()[0].children, (QStringList{QStringLiteral("Белые"), QStringLiteral("Цветные")}));
    // "Цветные" is subgroup 2 in group 1 and subgroup 1 in group 2, so the answer depends on the
    // group being taken into account.
    EXPECT_EQ(directory_.SubgroupNumberOf(QStringLiteral("2"), QStringLiteral("Цветные")), QStringLiteral("1"));
    // The task number 2 ends up in the directory name, which keeps the snapshots of different
    // tasks apart.
    EXPECT_TRUE(QFileInfo::exists(tiny_.programDir + QStringLiteral("Temp2/mc_gr.dbf")));
}

TEST_F(WholeGroupDirectoryTest, ATaskBeingAddedCopiesIntoTempZero)
{
    ASSERT_TRUE(load(0, tiny_.accountingDir));
    EXPECT_TRUE(QFileInfo::exists(tiny_.programDir + QStringLiteral("Temp0/mc_pgr.dbf")));
}

TEST_F(WholeGroupDirectoryTest, ACopyThatFailsIsToldAndLeavesTheDirectoryAsItWas)
{
    // Group 9 is not in the sample tree, so finding it after the failed load proves that the old
    // content survived.
    directory_.assign({{QStringLiteral("9"), QStringLiteral("Прежняя")}}, {});
    const QString missing = tiny_.temp.path() + QStringLiteral("/none/");
    EXPECT_FALSE(load(1, missing));
    ASSERT_FALSE(user_.messages.isEmpty());
    EXPECT_EQ(user_.messages.back(), QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                                      + QStringLiteral("\"! Обновление данных не произведено!"));
    EXPECT_EQ(directory_.GroupNameOf(QStringLiteral("9")), QStringLiteral("Прежняя"));
}

TEST_F(WholeGroupDirectoryTest, ARefreshHoldingTheSnapshotGoesFirst)
{
    const QString snapshotDir = tiny_.programDir + QStringLiteral("Temp1/");
    QDir().mkpath(snapshotDir);
    // Taken on the directory that a load for task 1 copies into, so the load below meets a
    // snapshot already in use.
    SnapshotLock held = SnapshotLock::Acquire(snapshotDir, std::chrono::milliseconds(100));
    EXPECT_FALSE(load(1, tiny_.accountingDir));
    EXPECT_EQ(user_.messages, QStringList{RefreshUnderWayMessage()});
    // Being refused must also mean that nothing was copied.
    EXPECT_FALSE(QFileInfo::exists(snapshotDir + QStringLiteral("mc_gr.dbf")));
    // Released by hand rather than at the end of the scope, so the same request can be shown to
    // succeed afterwards.
    held.release();
    EXPECT_TRUE(load(1, tiny_.accountingDir));
}

} // namespace
