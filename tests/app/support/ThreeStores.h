#pragma once
// Three stores of one accounting tree, for the tests that move between them: the sample
// tree with an item that only store 2 holds and one that only store 3 holds, and a
// tallomir.cfg with a task for each, the first one chosen; and the main window over them.

#include "app/support/MainWindow.h"
#include "source/support/TinyProgram.h"
#include "source/support/TinyTree.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace tallomir::testing {

TinyTree ThreeStoreTree();

// The tasks' names, in the order of the stores.
extern const QStringList StoreNames;

// tallomir.cfg of `programDir`: task N over store N of `accountingDir`, every hour, with
// the workbook `workbookDir`/ostN.xlsx.
void SaveThreeStoreTasks(const QString& programDir, const QString& accountingDir, const QString& workbookDir);

// The main window over the three stores of this month, built in SetUp and not yet shown;
// its timer stopped (a test ticks it itself). A test that clears `withTasks_` before
// SetUp starts without tallomir.cfg: a first run.
class ThreeStoreWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { window_.reset(); }

    bool withTasks_ = true;
    TinyProgram program_{ThreeStoreTree(), QDate::currentDate()};
    std::unique_ptr<MainWindow> window_;
    TMainForm* form_ = nullptr;
};

} // namespace tallomir::testing
