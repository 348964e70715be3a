#pragma once
// The last pass into the grid, kept with everything it was made from, so that a refresh
// whose query and inputs are all the same as last time gives the same rows without
// walking the query again (the timer's refresh on a quiet afternoon).

#include "common/ViewMode.h"
#include "source/FileCopy.h"
#include "source/GroupDirectory.h"
#include "stocklist/StockGridModel.h"
#include "stocklist/StockListPass.h"

#include <QString>
#include <optional>
#include <vector>

namespace tallomir {

// Everything a pass into the grid reads: the query text, the job's fields that shape the
// rows, and the identity of every table of the snapshot directory.
struct PassKey {
    QString snapshotDir;
    QString sql;
    ViewMode view = ViewMode::Simple;
    int priceKind = 0;
    int balanceKind = 0;
    QString hiddenGroupsFilter;
    std::vector<FileIdentity> tables;
    bool operator==(const PassKey&) const = default;
};

struct RememberedPass {
    PassOutcome outcome;
    std::vector<StockGridModel::Row> rows;   // caption row first
    ViewMode view = ViewMode::Simple;
    GroupTree groupTree;
};

class PassMemory {
public:
    // The pass made from exactly `key`, or nothing.
    const RememberedPass* find(const PassKey& key) const;
    // Keeps one pass: the newest.
    void remember(PassKey key, RememberedPass pass);
    void forget();
    // Tells the remembered passes apart: rows given by the pass of one number are the
    // same rows. Changes with every remember and forget.
    quint64 passNumber() const { return number_; }

private:
    quint64 number_ = 0;
    std::optional<PassKey> key_;
    RememberedPass pass_;
};

} // namespace tallomir
