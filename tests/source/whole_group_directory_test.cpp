// The hidden-groups editor's own snapshot and its unfiltered group directory.

#include "app/EventLog.h"
#include "common/UserMessages.h"
#include "source/GroupDirectory.h"
#include "source/WholeGroupDirectory.h"
#include "support/TinyTree.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

struct Said : UserMessages {
    void showMessage(const QString& text) override { texts.append(text); }
    QStringList texts;
};

const QDate Month{2024, 3, 15};

class WholeGroupDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        programDir_ = temp_.path() + QStringLiteral("/prog/");
        accountingDir_ = temp_.path() + QStringLiteral("/fin1/");
        QDir().mkpath(programDir_);
        WriteTemplates(programDir_);
        WriteTinyTree(accountingDir_, SampleTree(), Month);
        log_ = std::make_unique<EventLog>(programDir_ + QStringLiteral("tallomir.log"));
    }

    WholeGroupDirectoryRequest request(int taskNumber, const QString& basePath) const
    {
        return {programDir_, programDir_, taskNumber, basePath, Month};
    }

    QTemporaryDir temp_;
    QString programDir_;
    QString accountingDir_;
    std::unique_ptr<EventLog> log_;
    Said said_;
    GroupDirectory directory_;
};

TEST_F(WholeGroupDirectoryTest, LoadsEveryGroupFromTheTasksOwnSnapshot)
{
    ASSERT_TRUE(LoadWholeGroupDirectory(request(2, accountingDir_), *log_, said_, directory_));
    EXPECT_TRUE(said_.texts.isEmpty()) << said_.texts.join(u'\n').toStdString();
    ASSERT_EQ(directory_.tree().size(), 3u);
    EXPECT_EQ(directory_.tree()[0].caption, QStringLiteral("Краски"));
    EXPECT_EQ(directory_.tree()[0].children, (QStringList{QStringLiteral("Белые"), QStringLiteral("Цветные")}));
    EXPECT_EQ(directory_.SubgroupNumberOf(QStringLiteral("2"), QStringLiteral("Цветные")), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(programDir_ + QStringLiteral("Temp2/mc_gr.dbf")));
}

TEST_F(WholeGroupDirectoryTest, ATaskBeingAddedCopiesIntoTempZero)
{
    ASSERT_TRUE(LoadWholeGroupDirectory(request(0, accountingDir_), *log_, said_, directory_));
    EXPECT_TRUE(QFileInfo::exists(programDir_ + QStringLiteral("Temp0/mc_pgr.dbf")));
}

TEST_F(WholeGroupDirectoryTest, ACopyThatFailsIsToldAndLeavesTheDirectoryAsItWas)
{
    directory_.assign({{QStringLiteral("9"), QStringLiteral("Прежняя")}}, {});
    const QString missing = temp_.path() + QStringLiteral("/none/");
    EXPECT_FALSE(LoadWholeGroupDirectory(request(1, missing), *log_, said_, directory_));
    ASSERT_FALSE(said_.texts.isEmpty());
    EXPECT_EQ(said_.texts.back(), QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы \"") + missing
                                      + QStringLiteral("\"! Обновление данных не произведено!"));
    EXPECT_EQ(directory_.GroupNameOf(QStringLiteral("9")), QStringLiteral("Прежняя"));
}

} // namespace
