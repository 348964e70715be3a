#pragma once
// A made-up accounting directory that looks like the real thing: monthly balance tables,
// stores, groups, subgroups and the nomenclature directory, texts in code page 866.
// The same options always give the same files.

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace tallomir::demo {

struct DemoTreeOptions {
    QString outDir;                 // created when missing; dbf_ck/ and dbf_s/ go below it
    int items = 400;                // goods in the nomenclature
    int stores = 3;                 // every item has one balance row per store
    std::uint64_t seed = 1;
    QDate date = QDate::currentDate();   // the balance date of the current month
};

struct DemoStore {
    int number = 0;                 // NP
    QString name;                   // IP
};

struct DemoTreeSummary {
    std::vector<DemoStore> stores;
    QString currentBalanceFile;     // dbf_ck/ost_MMYY.dbf of `date`
    QString previousBalanceFile;    // the month before
    std::int64_t balanceRows = 0;   // live rows of the current month's table
};

// Throws tallomir::Error when a file cannot be written.
DemoTreeSummary GenerateDemoTree(const DemoTreeOptions& options);

// Writes programDir/tallomir.cfg with one task per store of `summary`, pointing at
// `accountingDir`, unless that file exists. Returns false when it existed. The tasks'
// workbooks go to `workbookDir` (programDir when empty).
bool WriteDemoConfiguration(const QString& programDir, const QString& accountingDir,
                            const DemoTreeSummary& summary, const QString& workbookDir = {});

} // namespace tallomir::demo
