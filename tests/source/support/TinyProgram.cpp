/*
 * Lays out a program directory and an accounting directory for a test, then opens the log.
 */
#include "source/support/TinyProgram.h"

#include <QDir>
#include <stdexcept>

namespace tallomir::testing {

// Both directories are built from temp.path(), so temp must stay declared before them: members are
// initialized in declaration order.
TinyProgram::TinyProgram(const TinyTree& tree, const QDate& treeMonth, const QDateTime& written)
    : programDir(temp.path() + QStringLiteral("/prog/")),
      accountingDir(temp.path() + QStringLiteral("/fin1/")),
      month(treeMonth)
{
    QDir().mkpath(programDir);
    WriteTemplates(programDir);
    if (!written.isValid())
        WriteTinyTree(accountingDir, tree, month);
    else if (!WriteTinyTreeWrittenAt(accountingDir, tree, month, written))
        throw std::runtime_error("the balance table's time could not be set");
    log = std::make_unique<EventLog>(programDir + QStringLiteral("tallomir.log"));
}

} // namespace tallomir::testing
