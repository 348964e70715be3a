#pragma once
// What the refresh benchmarks share: the files a refresh copies, cp of them as the
// yardstick, medians and the process's peak memory.

#include "common/UserMessages.h"
#include "source/WorkingTables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace tallomir::bench {

struct BenchArgs {
    QString programDir;    // "/"-terminated; empty when --dir was not given
    QString templateDir;   // "/"-terminated
    int store = 1;
    int repeat = 5;
};

// --dir PROGRAMDIR [--store N] [--repeat R] [--templates DIR]; the templates default to
// `defaultTemplateDir`. Returns false (after printing `usage`) when the arguments do not do.
inline bool ParseBenchArgs(const QStringList& args, const QString& defaultTemplateDir, const char* usage,
                           BenchArgs& out)
{
    out.templateDir = defaultTemplateDir;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dir")
            out.programDir = QDir(args[i + 1]).absolutePath() + u'/';
        else if (args[i] == u"--store")
            out.store = args[i + 1].toInt();
        else if (args[i] == u"--repeat")
            out.repeat = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--templates")
            out.templateDir = QDir(args[i + 1]).absolutePath() + u'/';
    }
    if (out.programDir.isEmpty() || out.store < 1) {
        std::fputs(usage, stderr);
        return false;
    }
    return true;
}

// The messages of a run on standard error.
class QuietMessages : public UserMessages {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
};

inline long PeakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The files a refresh copies, as the snapshot finds them for `today`.
inline QStringList SourceFiles(const QString& accountingDir, const QString& templateDir, const QDate& today)
{
    const QString ck = QDir(accountingDir).filePath(QStringLiteral("dbf_ck/"));
    const QString s = QDir(accountingDir).filePath(QStringLiteral("dbf_s/"));
    return {ck + QStringLiteral("ost_") + today.toString(QStringLiteral("MMyy")) + QStringLiteral(".dbf"),
            s + QStringLiteral("sc_pdr.dbf"), s + QStringLiteral("mc_gr.dbf"), s + QStringLiteral("mc_pgr.dbf"),
            ck + QStringLiteral("ck_nspr.dbf"), templateDir + QString::fromLatin1(StockTemplateName),
            templateDir + QString::fromLatin1(UnitTemplateName)};
}

inline double CpSeconds(const QStringList& files, const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), QStringList(files) << target);
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0) {
        std::fprintf(stderr, "cp failed: %s\n", cp.readAllStandardError().constData());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

// Rewrites the quantity KOLVS of one record of the balance table in place, as the
// accounting program does when it posts a document: a new value each `run`. The record
// is the middle one of the table, or of the records of store `store` when given.
inline bool ChangeOneBalance(const QString& balanceFile, int run, int store = 0)
{
    QFile file(balanceFile);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(32);
    if (header.size() < 32)
        return false;
    const auto u16 = [&header](int at) { return int(quint8(header[at])) | (int(quint8(header[at + 1])) << 8); };
    const int headerLength = u16(8), recordLength = u16(10);
    const quint32 records = quint8(header[4]) | (quint8(header[5]) << 8) | (quint8(header[6]) << 16)
                            | (quint32(quint8(header[7])) << 24);
    int offset = 1, length = 0, storeOffset = 0, storeLength = 0;
    for (int at = 32, fieldOffset = 1; at + 32 <= headerLength; at += 32) {
        file.seek(at);
        const QByteArray descriptor = file.read(32);
        if (descriptor.isEmpty() || descriptor[0] == '\r')
            break;
        const int fieldLength = quint8(descriptor[16]);
        const QByteArray name = QByteArray(descriptor.constData()).left(11);
        if (name == "KOLVS") {
            offset = fieldOffset;
            length = fieldLength;
        } else if (name == "NP") {
            storeOffset = fieldOffset;
            storeLength = fieldLength;
        }
        fieldOffset += fieldLength;
    }
    if (length == 0 || records == 0)
        return false;
    quint32 record = records / 2;
    if (store > 0) {
        if (storeLength == 0)
            return false;
        // The store's records, the middle one of them.
        std::vector<quint32> ofStore;
        for (quint32 r = 0; r < records; ++r) {
            file.seek(headerLength + qint64(r) * recordLength + storeOffset);
            if (file.read(storeLength).trimmed().toInt() == store)
                ofStore.push_back(r);
        }
        if (ofStore.empty())
            return false;
        record = ofStore[ofStore.size() / 2];
    }
    const QByteArray value = QByteArray::number(1000 + run % 1000) + ".000";
    file.seek(headerLength + qint64(record) * recordLength + offset);
    if (file.write(value.rightJustified(length, ' ', true)) != length || !file.flush())
        return false;
    file.close();
    // Posted five seconds ago, to the nanosecond (a new time on every run).
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, {now.tv_sec - 5, now.tv_nsec}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(balanceFile).constData(), times, 0) == 0;
}

// One posting in the balance table (files[0]), then cp of all `files` into `target`,
// timed into `cpTimes`; false, said, when the table cannot be changed.
inline bool PostAndCp(const QStringList& files, int run, const QString& target, std::vector<double>& cpTimes)
{
    if (!ChangeOneBalance(files[0], run)) {
        std::fprintf(stderr, "cannot change a balance in %s\n", qPrintable(files[0]));
        return false;
    }
    cpTimes.push_back(CpSeconds(files, target));
    return true;
}

} // namespace tallomir::bench
