#pragma once
// The record of the list a store showed last in a view, kept in the store's snapshot
// directory so that the next refresh, in this process or another one (the window, a
// tallomir-cli run, the next morning's start), compares with it. It is written whole
// through ReplaceFile, and its length and checksum are part of it: a record that is
// missing, cut short or changed reads as no previous list, never as another one.
//
// The file is UTF-8 text: the line "tallomir previous list 1", a line with the length of
// the rest in bytes and its SHA-256 in hexadecimal, then the rest: the lines "taken"
// (UTC, ISO 8601 with milliseconds), "view" (simple or extended), "source", "query" and
// "items" (their count), each a key and its value separated by a tab, then one line per
// item: number, name, unit and balance, separated by tabs, each escaped as TsvCell does.

#include "common/ViewMode.h"
#include "stocklist/ListChanges.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tallomir {

// "previous-simple.lst", "previous-extended.lst".
QString PreviousListFileName(ViewMode view);

QByteArray EncodePreviousList(const BalanceList& list);
// nullopt for anything that is not a whole record.
std::optional<BalanceList> DecodePreviousList(const QByteArray& bytes);

// The record of `view` in `snapshotDir` (ending with "/"); nullopt when there is none
// or it is not whole.
std::optional<BalanceList> ReadPreviousList(const QString& snapshotDir, ViewMode view);

// Makes `list` the record of its view in `snapshotDir`. On failure the old record stays
// whole and `reason` (when given) says why. Also removes what a write killed midway left
// of the record: only while the caller holds the directory's SnapshotLock.
bool WritePreviousList(const QString& snapshotDir, const BalanceList& list, QString* reason = nullptr);

} // namespace tallomir
