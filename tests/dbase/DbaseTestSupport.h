#pragma once
// Helpers of the dBASE tests: a scratch directory, the independent reference tools
// (Debian's python3 with python3-dbf and python3-dbfread) and byte-level edits of files.

#include "dbase/DbfTable.h"
#include "dbase/SqlDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <ostream>

// gtest shows texts as text, not as UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tallomir::testing {

class ScratchDir {
public:
    ScratchDir();
    std::filesystem::path path() const;
    std::filesystem::path file(const char* name) const;

private:
    QTemporaryDir dir_;
};

// Runs `script` with the reference python in `workingDir`; returns its standard output.
// Fails the test (and returns an empty array) when the script fails.
QByteArray RunReferencePython(const QString& script, const std::filesystem::path& workingDir);

QByteArray ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const QByteArray& bytes);

// A small dBASE III table made by hand: fields "NAME C(10)", "QTY N(8,2)", records
// as given (each record's bytes after the flag are the 18 field bytes, padded).
// The fields of the working tables as the program's templates have them.
extern const std::vector<dbase::NewField> StockTemplate;
extern const std::vector<dbase::NewField> UnitTemplate;

QByteArray HandMadeTable(const std::vector<QByteArray>& records, char flag = ' ');

// Connects `database` to the scratch directory as the program connects a snapshot.
void ConnectTo(dbase::Database& database, const ScratchDir& scratch);
// Every row of `statement` run on `query`, every field as text ("NULL" for none), the
// fields joined by "|".
QStringList RowsOf(dbase::Query& query, const QString& statement);

} // namespace tallomir::testing
