#pragma once
// A program directory with the working-table templates and an event log, beside an
// accounting directory holding a tiny tree, both in a temporary directory.

#include "common/EventLog.h"
#include "source/support/TinyTree.h"

#include <QDate>
#include <QTemporaryDir>
#include <memory>

namespace tallomir::testing {

struct TinyProgram {
    explicit TinyProgram(const TinyTree& tree = SampleTree(), const QDate& month = QDate(2024, 3, 15));

    QTemporaryDir temp;
    QString programDir;      // ends with "/"
    QString accountingDir;   // ends with "/"
    QDate month;
    std::unique_ptr<EventLog> log;
};

} // namespace tallomir::testing
