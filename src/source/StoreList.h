#pragma once
// The store list of an accounting directory (dbf_s/sc_pdr.dbf), which the settings window
// offers to choose the task's store from. The table is only read.

#include <QString>
#include <optional>
#include <vector>

namespace tallomir {

struct StoreListEntry {
    QString number;   // NP in decimal, as the task table's Store column holds it
    QString name;     // StoreName: IP from the OEM code page, at most 32 characters
};

// The store table below `accountingDir`, found as the snapshot finds the accounting
// tables: names without regard to case, a directory without its final "/" joined all the
// same. nullopt when there is none (an empty path names no directory).
std::optional<QString> FindStoreTable(const QString& accountingDir);

// The stores in table order, deleted records left out. Throws tallomir::Error naming the
// file when it cannot be read or lacks the field NP or IP.
std::vector<StoreListEntry> ReadStoreList(const QString& storeTable);

} // namespace tallomir
