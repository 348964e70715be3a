#pragma once
// The program as a user starts it, for the tests of its windows: a tiny accounting tree
// with three stores, a tallomir.cfg with a task for each, the main window with all the
// windows it opens, message boxes and file choosers recording what they are asked.

#include "support/FindChild.h"
#include "support/TinyTree.h"

#include "app/gui/MessageBoxes.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/TMainForm.h"
#include "common/EventLog.h"
#include "common/gui/FileDialogs.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "stocklist/ExportSession.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace tallomir::testing {

// The sample tree, and in stores 2 and 3 an item each that only they hold.
inline TinyTree ThreeStoreTree()
{
    TinyTree tree = SampleTree();
    StockRow second;
    second.in = QStringLiteral("B001");
    second.np = 2;
    second.ng = 1;
    second.npg = 1;
    second.name = QStringLiteral("Только во втором");
    second.kolvs = 7;
    StockRow third = second;
    third.in = QStringLiteral("C001");
    third.np = 3;
    third.name = QStringLiteral("Только в третьем");
    tree.rows.push_back(second);
    tree.rows.push_back(third);
    return tree;
}

inline const QStringList StoreNames{QStringLiteral("Центральный склад"), QStringLiteral("Склад Северный"),
                                    QStringLiteral("Склад Южный")};

class WholeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.path() + QStringLiteral("/program/");
        accountingDir_ = dir_.path() + QStringLiteral("/finecko/");
        QDir().mkpath(programDir_);
        WriteTemplates(programDir_);
        WriteTinyTree(accountingDir_, ThreeStoreTree(), QDate::currentDate());
        if (writeConfiguration_)
            writeTasks();
        messages_.setRecording(true);
        fileDialogs_.setRecording(true);
        log_ = std::make_unique<EventLog>(programDir_ + QStringLiteral("tallomir.log"));
        form_ = std::make_unique<TMainForm>(programDir_, tasks_, *log_, messages_);
        Child<QTimer>(*form_, "Timer1")->stop();   // a test ticks it itself
        windows_ = std::make_unique<ProgramWindows>(
            ProgramWindowsContext{*form_, tasks_, session_, *log_, messages_, fileDialogs_});
        form_->attachWindows(windows_->handles());
        form_->FillLayoutTables();
    }

    void TearDown() override
    {
        windows_.reset();
        form_.reset();
    }

    // tallomir.cfg with the three stores, the first one chosen.
    void writeTasks()
    {
        TaskTable tasks;
        tasks.setRows(4);
        for (int row = 1; row <= 3; ++row) {
            tasks.setCell(TaskTable::ColName, row, StoreNames[row - 1]);
            tasks.setCell(TaskTable::ColPath, row, accountingDir_);
            tasks.setCell(TaskTable::ColExcelFileName, row, dir_.path() + QStringLiteral("/ost%1.xlsx").arg(row));
            tasks.setCell(TaskTable::ColInterval, row, QStringLiteral("60"));
            tasks.setCell(TaskTable::ColStore, row, QString::number(row));
            tasks.setCell(TaskTable::ColPriceType, row, QStringLiteral("Прейскурантская"));
            tasks.setCell(TaskTable::ColOstType, row, QStringLiteral("Текущее"));
        }
        SaveConfiguration(programDir_, tasks, ViewSettings{});
    }

    StockGridModel& gridRows() { return *Child<StockGridModel>(*form_, "DataGridModel"); }

    // Whether the grid lists an item named `name`.
    bool gridHolds(const QString& name)
    {
        for (int row = 1; row < gridRows().rows(); ++row)
            if (gridRows().cell(1, row) == u'0' + name)
                return true;
        return false;
    }

    QString configText() const
    {
        QFile file(programDir_ + QStringLiteral("tallomir.cfg"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringDecoder decoder("windows-1251");
        return decoder.decode(file.readAll());
    }

    bool writeConfiguration_ = true;   // false before SetUp: a first run
    QTemporaryDir dir_;
    QString programDir_, accountingDir_;
    TaskTable tasks_;
    MessageBoxes messages_;
    FileDialogs fileDialogs_;
    std::unique_ptr<EventLog> log_;
    ExportSession session_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<ProgramWindows> windows_;
};

} // namespace tallomir::testing
