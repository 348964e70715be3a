/*
 * Holds one connection and its three queries for successive passes over a snapshot directory. A
 * caller connects, sets the stock query's text, fills in the job and then runs the pass, which
 * reloads the group directory before walking Query1.
 */
#include "stocklist/ExportSession.h"

#include "source/Conversion.h"

namespace tallomir {

ExportSession::ExportSession() = default;

void ExportSession::connectTo(const QString& snapshotDir)
{
    Database1.disconnect();
    QStringList& params = Database1.params();
    params.clear();
    params << QStringLiteral("PATH=") + snapshotDir << QStringLiteral("DEFAULT DRIVER=dBASE")
           << QStringLiteral("ENABLE BCD=FALSE");
    snapshotDir_ = snapshotDir;
    // The snapshot's tables are our own copies, replaced only by a rename.
    Database1.setTablesMapped(true);
    Database1.connect();
}

void ExportSession::disconnect()
{
    Database1.disconnect();
}

void ExportSession::ToAlxConvertClick()
{
    // The qualifier picks the free function; unqualified, the name would find this member, which
    // takes no query.
    tallomir::ToAlxConvertClick(Query3);
}

void ExportSession::TakeGroupsButtonClick()
{
    groups_.TakeGroupsButtonClick(Query2, job_.HiddenGroupsFilter);
}

void ExportSession::setStockQuery(const QString& sql)
{
    Query1.close();
    Query1.sql().clear();
    Query1.sql().append(sql);
}

PassOutcome ExportSession::ConvertButtonClick(const PassTargets& targets, const PassProgress& progress)
{
    TakeGroupsButtonClick();
    Query1.open();
    std::vector<RowWriter*> writers;
    // A writer takes part only when the job asks for it and the caller supplied it, so the list
    // may be empty.
    if (job_.FillGrid && targets.grid)
        writers.push_back(targets.grid);
    if (job_.Output && targets.output)
        writers.push_back(targets.output);
    return RunStockListPass(Query1, groups_, job_, snapshotDir_, writers, progress);
}

} // namespace tallomir
