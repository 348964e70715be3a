/*
 * Provides the groundwork the dBASE tests share: temporary files, a table laid out byte by byte, a
 * Python process to check against, and query rows flattened into comparable text. Tables are
 * written into a ScratchDir, ConnectTo points a database at that directory, and RowsOf then runs
 * statements on a query of it. Failures are recorded as gtest failures, not thrown, so a caller
 * goes on after one, with an empty result where a value is returned.
 */
#include "DbaseTestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace tallomir::testing {

// The order and widths matter. The conversion statement of the changed-record tests inserts by
// position, and the scan-order tests patch bytes at offsets computed from these widths: 1 + 13 + 3
// * 4 + 40 + 9 * 19 = 237 bytes a record.
const std::vector<dbase::NewField> StockTemplate{
    {QStringLiteral("IN"), 'C', 13, 0},        {QStringLiteral("NP"), 'N', 4, 0},
    {QStringLiteral("NG"), 'N', 4, 0},         {QStringLiteral("NPG"), 'N', 4, 0},
    {QStringLiteral("NAME"), 'C', 40, 0},      {QStringLiteral("PRREAL"), 'N', 19, 6},
    {QStringLiteral("KOLNORM"), 'N', 19, 6},   {QStringLiteral("KOLVS"), 'N', 19, 6},
    {QStringLiteral("KOLPRIH"), 'N', 19, 6},   {QStringLiteral("KOLRASH"), 'N', 19, 6},
    {QStringLiteral("KOLSH"), 'N', 19, 6},     {QStringLiteral("PRICE_IZG"), 'N', 19, 6},
    {QStringLiteral("PRICE"), 'N', 19, 6},     {QStringLiteral("NN_NSPR"), 'N', 19, 6},
};
const std::vector<dbase::NewField> UnitTemplate{{QStringLiteral("NN"), 'N', 19, 6}, {QStringLiteral("ED"), 'C', 6, 0}};


ScratchDir::ScratchDir()
{
    // ASSERT_TRUE would need a return statement that gtest cannot use in a constructor, so a
    // failure here is recorded and construction completes.
    EXPECT_TRUE(dir_.isValid());
}

std::filesystem::path ScratchDir::path() const
{
    return std::filesystem::path(dir_.path().toStdString());
}

std::filesystem::path ScratchDir::file(const char* name) const
{
    return path() / name;
}

QByteArray RunReferencePython(const QString& script, const std::filesystem::path& workingDir)
{
    QProcess python;
    python.setWorkingDirectory(QString::fromStdString(workingDir.string()));
    python.start(QStringLiteral(TALLOMIR_REFERENCE_PYTHON), {QStringLiteral("-c"), script});
    // Gives false after 60 seconds or when the process could not start; both end in the empty
    // result below.
    const bool finished = python.waitForFinished(60000);
    const QByteArray errors = python.readAllStandardError();
    EXPECT_TRUE(finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        << "reference python failed: " << errors.toStdString();
    if (!finished || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

QByteArray ReadBytes(const std::filesystem::path& file)
{
    QFile input(QString::fromStdString(file.string()));
    EXPECT_TRUE(input.open(QIODevice::ReadOnly)) << file;
    return input.readAll();
}

void WriteBytes(const std::filesystem::path& file, const QByteArray& bytes)
{
    QFile output(QString::fromStdString(file.string()));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file;
    ASSERT_EQ(output.write(bytes), bytes.size());
}

QByteArray HandMadeTable(const std::vector<QByteArray>& records, char flag)
{
    QByteArray header(32, '\0');
    header[0] = 0x03;
    header[1] = 124;
    header[2] = 3;
    // Bytes 1 to 3 are the date of the last update, its year counted from 1900.
    header[3] = 15;
    const int count = int(records.size());
    // Two bytes of the count are filled in, so the table can announce at most 65535 records.
    header[4] = char(count & 0xFF);
    header[5] = char((count >> 8) & 0xFF);
    const int headerLength = 32 + 2 * 32 + 1;
    header[8] = char(headerLength & 0xFF);
    header[9] = char(headerLength >> 8);
    header[10] = 19;
    header[29] = 0x26;
    auto descriptor = [](const char* name, char type, int length, int decimals) {
        QByteArray d(32, '\0');
        // Overwrites the leading zeros in place, so the descriptor stays 32 bytes and the name
        // stays zero-padded. A name must end before byte 11, where the type goes.
        d.replace(0, int(qstrlen(name)), name);
        d[11] = type;
        d[16] = char(length);
        d[17] = char(decimals);
        return d;
    };
    QByteArray bytes = header + descriptor("NAME", 'C', 10, 0) + descriptor("QTY", 'N', 8, 2) + QByteArray(1, 0x0D);
    for (const QByteArray& record : records)
        bytes += flag + record.leftJustified(18, ' ', true);
    bytes += char(0x1A);
    return bytes;
}

void ConnectTo(dbase::Database& database, const ScratchDir& scratch)
{
    database.params() = {QStringLiteral("PATH=") + QString::fromStdString(scratch.path().string()) + u'/',
                         QStringLiteral("DEFAULT DRIVER=dBASE"), QStringLiteral("ENABLE BCD=FALSE")};
    database.connect();
}

QStringList RowsOf(dbase::Query& query, const QString& statement)
{
    // Closing first lets one query object be used for several statements in turn.
    query.close();
    query.sql() = QStringList{statement};
    query.open();
    QStringList rows;
    for (query.first(); !query.eof(); query.next()) {
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields.append(query.field(i).isNull() ? QStringLiteral("NULL") : query.field(i).toString());
        rows.append(fields.join(u'|'));
    }
    return rows;
}

} // namespace tallomir::testing
