#pragma once
// The chain a refresh runs, step by step through the export session, on a tiny tree in
// a temporary program directory: snapshot, conversion, stock query, pass. The task is a
// value here; the tests above the stock list keep their task tables themselves.

#include "common/EventLog.h"
#include "common/StoreTask.h"
#include "common/UserMessages.h"
#include "stocklist/ExportSession.h"
#include "stocklist/GridRowWriter.h"
#include "source/support/TinyTree.h"

#include <QStringList>
#include <QTemporaryDir>

namespace tallomir::testing {

class RecordedMessages : public UserMessages {
public:
    void showMessage(const QString& text) override { said.append(text); }
    QStringList said;
};

struct PassOptions {
    ViewMode view = ViewMode::Simple;
    bool showHidden = true;
    bool showZero = false;
    // As the task's words give them; none for a word the task table does not know, which
    // keeps the kind of the session's last pass.
    std::optional<int> priceKind = PriceList;
    std::optional<int> balanceKind = BalanceCurrent;
    QString hiddenGroups;
    QString store = QStringLiteral("1");
    bool fillGrid = true;   // false: the workbook given to run() is the pass's only target
};

inline const QDate TreeMonth{2024, 3, 15};

class PassChain {
public:
    explicit PassChain(const TinyTree& tree);

    // Copies, converts, builds the query and runs the pass into the grid rows (and into
    // `workbook`, which then takes part as a workbook target). Throws what the chain throws.
    std::vector<StockGridModel::Row> run(const PassOptions& options, RowWriter* workbook = nullptr);

    QString snapshotDir() const;

    QTemporaryDir temp;
    QString programDir;
    QString accountingDir;
    QString balanceFile;
    EventLog log;
    RecordedMessages messages;
    ExportSession session;
    PassOutcome outcome;
};

} // namespace tallomir::testing
