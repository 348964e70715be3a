#pragma once
// A program directory with the working-table templates and an event log, beside an
// accounting directory holding a tiny tree, both in a temporary directory. With
// `written`, the balance table was last written then (old enough, say, to be trusted as
// unchanged by the next copy, and the balance date of the lists).

#include "common/EventLog.h"
#include "source/support/TinyTree.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace tallomir::testing {

struct TinyProgram {
    explicit TinyProgram(const TinyTree& tree = SampleTree(), const QDate& month = QDate(2024, 3, 15),
                         const QDateTime& written = {});

    QTemporaryDir temp;
    QString programDir;      // ends with "/"
    QString accountingDir;   // ends with "/"
    QDate month;
    std::unique_ptr<EventLog> log;
};

} // namespace tallomir::testing
