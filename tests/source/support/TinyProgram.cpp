#include "source/support/TinyProgram.h"

#include <QDir>

namespace tallomir::testing {

TinyProgram::TinyProgram(const TinyTree& tree, const QDate& treeMonth)
    : programDir(temp.path() + QStringLiteral("/prog/")),
      accountingDir(temp.path() + QStringLiteral("/fin1/")),
      month(treeMonth)
{
    QDir().mkpath(programDir);
    WriteTemplates(programDir);
    WriteTinyTree(accountingDir, tree, month);
    log = std::make_unique<EventLog>(programDir + QStringLiteral("tallomir.log"));
}

} // namespace tallomir::testing
