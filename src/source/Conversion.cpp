#include "source/Conversion.h"

#include "common/ReplaceFile.h"
#include "dbase/SqlDatabase.h"
#include "source/QueryText.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace tallomir {

namespace {

constexpr const char* ConvertedFiles[] = {"ost.dbf", "ck_nspr.dbf", "alx_ost.dbf", "alx_edizm.dbf"};

// One line per file: its name, size, last-write time in nanoseconds, device and file
// number. A file copied anew gets a new number even with the same size and time.
QByteArray Identities(const QString& snapshotDir)
{
    QByteArray lines;
    for (const char* name : ConvertedFiles) {
        struct stat info {};
        if (::stat(QFile::encodeName(QDir(snapshotDir).filePath(QString::fromLatin1(name))).constData(), &info) != 0)
            return {};
        lines += QByteArray(name) + ' ' + QByteArray::number(qint64(info.st_size)) + ' '
                 + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                 + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' + QByteArray::number(quint64(info.st_dev))
                 + ' ' + QByteArray::number(quint64(info.st_ino)) + '\n';
    }
    return lines;
}

} // namespace

bool RememberConversion(const QString& snapshotDir)
{
    const QByteArray identities = Identities(snapshotDir);
    return !identities.isEmpty()
           && ReplaceFile(QDir(snapshotDir).filePath(QString::fromLatin1(ConversionNoteName)), identities, nullptr,
                          FileSync::None);
}

bool ConversionCurrent(const QString& snapshotDir)
{
    QFile note(QDir(snapshotDir).filePath(QString::fromLatin1(ConversionNoteName)));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray noted = note.read(4096);
    const QByteArray now = Identities(snapshotDir);
    return !now.isEmpty() && noted == now;
}

void ToAlxConvertClick(dbase::Query& query3)
{
    query3.close();
    SetQueryText(query3, {QStringLiteral("INSERT INTO alx_edizm SELECT nn, ed FROM ck_nspr")});
    query3.execSql();

    SetQueryText(query3, {QStringLiteral("select * from alx_edizm")});
    query3.open();
    query3.close();

    SetQueryText(query3, {QStringLiteral("INSERT INTO alx_ost SELECT  ost.'IN', NP, NG, NPG, NAME, PRREAL, "
                                        "KOLNORM, KOLVS, KOLPRIH, KOLRASH, KOLSH, PRICE_IZG, PRICE, "
                                        "NN_NSPR FROM ost")});
    query3.execSql();

    SetQueryText(query3, {QStringLiteral("select * from alx_ost")});
    query3.open();
}

} // namespace tallomir
