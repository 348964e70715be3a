// The main window of an installed program: the configuration and the log in the user's
// configuration directory, the snapshot in the cache directory, the templates where the
// package put them; nothing is written beside the program or among the templates.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "config/Configuration.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Hidden entries are listed too, so a stray dot file would show up, and sorting by name lets the
// result be compared with a fixed list. A directory that doesn't exist also gives an empty list.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(MainFormPlaces, AnInstalledWindowKeepsItsFilesInTheUsersDirectories)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ProgramPlaces places;
    // The paths end in a slash because file names are appended to them directly, as in logDir +
    // LogFileName below.
    places.programDir = temp.filePath(QStringLiteral("usr/bin/"));
    places.besideProgram = false;
    places.configDir = temp.filePath(QStringLiteral("home/.config/tallomir/"));
    places.logDir = places.configDir;
    places.snapshotBase = temp.filePath(QStringLiteral("home/.cache/tallomir/"));
    places.templateDir = temp.filePath(QStringLiteral("usr/share/tallomir/"));
    places.documentsDir = temp.filePath(QStringLiteral("home/"));
    // Only the two directories a package would install are made by hand; the user's own are left
    // to CreateUserDirectories, whose empty result means success.
    for (const QString& dir : {places.programDir, places.templateDir})
        ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(CreateUserDirectories(places), QString());
    WriteTemplates(places.templateDir);
    const QString accounting = temp.filePath(QStringLiteral("finecko/"));
    // Dated today because the window copies the month it runs in.
    WriteTinyTree(accounting, SampleTree(), QDate::currentDate());

    SaveSampleTask(places.configDir, accounting, QString());

    // Declared before the window, so it is destroyed after it.
    EventLog log(places.logDir + QString::fromLatin1(LogFileName));
    MainWindow window(places, log, MainWindow::Options{.timer = false});
    TMainForm& form = window.form();
    MessageBoxes& messages = window.messages;
    window.showAndActivate();

    EXPECT_TRUE(messages.recordedTexts().isEmpty()) << messages.recordedTexts().join(u'\n').toStdString();
    EXPECT_FALSE(Child<QTableView>(form, "DataGrid")->isHidden());
    // Row 0 holds the captions, so row 1 is the first row of data.
    EXPECT_EQ(Child<StockGridModel>(form, "DataGridModel")->cell(ColumnTableOf(ViewMode::Simple).nameColumn(), 1),
              QStringLiteral("1Краски"));
    EXPECT_TRUE(QFile::exists(places.snapshotBase + QStringLiteral("Temp1/alx_ost.dbf")));
    EXPECT_EQ(log.filePath(), places.configDir + QStringLiteral("tallomir.log"));

    Child<QPushButton>(form, "BitBtn1")->click();   // exit: the configuration is saved where it was read
    // Fresh objects, so the store name checked below can only come from the saved file, not from
    // the window's memory.
    TaskTable reread;
    ViewSettings settings;
    EventLog rereadLog(temp.filePath(QStringLiteral("reread.log")));
    ASSERT_EQ(LoadConfiguration(places.configDir, reread, settings, rereadLog), LoadResult::Loaded);
    EXPECT_EQ(reread.cell(TaskTable::ColName, 1), QStringLiteral("Основной склад"));

    // Checked after the exit click, so that whatever start-up, refresh and saving wrote is
    // counted. The lists are exact: one extra file fails the test.
    EXPECT_EQ(Entries(places.programDir), QStringList());
    EXPECT_EQ(Entries(places.templateDir), (QStringList{"alx_edizm.alx", "alx_ost.alx"}));
    EXPECT_EQ(Entries(places.snapshotBase), QStringList{"Temp1"});
}

} // namespace
