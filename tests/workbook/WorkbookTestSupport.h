#pragma once
// What the workbook tests share: the reference readers (Debian's python3 with openpyxl,
// LibreOffice) run on our files, and a sheet filled the way an export fills one.

#include "workbook/Workbook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallomir::testing {

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs one of the scripts in data/ with the reference python; its standard output.
inline QByteArray RunScript(const QString& script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TALLOMIR_REFERENCE_PYTHON),
                  QStringList{QStringLiteral(WORKBOOK_SCRIPTS_DIR "/") + script} + args);
    const bool finished = process.waitForFinished(120000);
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << script.toStdString() << ": " << process.readAllStandardError().toStdString();
    return out;
}

// What openpyxl reads from `path` (see data/read_workbook.py for the shape).
inline QJsonObject ReadWithOpenpyxl(const QString& path)
{
    return QJsonDocument::fromJson(RunScript(QStringLiteral("read_workbook.py"), {path})).object();
}

// LibreOffice's conversion of `path` with `filter` into `outDir`; the converted file.
inline QString ConvertWithLibreOffice(const QString& path, const QString& filter, const QString& extension,
                                      const QString& outDir)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());   // its own profile: no clash with a running one
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                   QStringLiteral("-env:UserInstallation=file://") + home.path() + QStringLiteral("/profile"),
                   QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, path});
    EXPECT_TRUE(process.waitForFinished(180000)) << "soffice did not finish";
    const QString converted = outDir + u'/' + QFileInfo(path).completeBaseName() + u'.' + extension;
    EXPECT_TRUE(QFile::exists(converted)) << process.readAllStandardError().toStdString();
    return converted;
}

// The first sheet as LibreOffice shows it, exported to CSV (UTF-8, comma separated).
inline QString ReadWithLibreOffice(const QString& path)
{
    QTemporaryDir out;
    return QString::fromUtf8(FileBytes(ConvertWithLibreOffice(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"), out.path())));
}

// Colour values of the export layout.
inline constexpr int DarkBlue = 10040064, LightBlue = 16764057, White = 16777215;

// The extended layout of an export: caption band A1:H1, then per group a header, per
// subgroup a header, `items` item rows (every second one shaded) and a total, then the
// group total; finally the number format over D2:H(last). Returns the last row.
inline std::uint32_t FillExportSheet(Worksheet& sheet, int groups, int subgroups, int items)
{
    const double widths[] = {1.5, 1.5, 41, 14, 9, 11, 10, 13};
    for (int c = 0; c < 8; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
    const char16_t* captions[] = {u"Прейск.цена", u"Норма", u"Кол-во", u"Выписано", u"Свобод.ост."};
    for (int c = 0; c < 5; ++c)
        sheet.setCellText(1, 4 + c, captions[c]);
    CellRange band = sheet.range(u"A1:H1");
    band.setFillColor(DarkBlue);
    band.setHorizontalAlignment(HorizontalAlignment::Center);
    band.setFontName(QStringLiteral("Arial"));
    band.setFontSize(11);
    band.setFontBold(true);
    band.setFontColor(White);
    auto headerStyle = [&](std::uint32_t row, int firstColumn) {
        CellRange range = sheet.range(CellRect{row, firstColumn, row, 8});
        range.setFillColor(DarkBlue);
        range.setFontName(QStringLiteral("Arial"));
        range.setFontBold(true);
        range.setFontColor(White);
    };
    std::uint32_t row = 2;
    for (int g = 0; g < groups; ++g) {
        const QString group = QStringLiteral("Группа %1").arg(g + 1);
        sheet.setCellText(row, 1, group);
        headerStyle(row++, 1);
        double groupSum = 0;
        for (int s = 0; s < subgroups; ++s) {
            const QString subgroup = QStringLiteral("Подгруппа %1.%2").arg(g + 1).arg(s + 1);
            sheet.setCellText(row, 2, subgroup);
            headerStyle(row++, 2);
            double sum = 0;
            for (int i = 0; i < items; ++i) {
                const double quantity = 2.5 * (i + 1);
                sum += quantity;
                sheet.setCellText(row, 3, QStringLiteral("Товар %1-%2-%3").arg(g + 1).arg(s + 1).arg(i + 1));
                const QString text = QString::number(quantity, 'f', 3).replace(u'.', u',');
                for (int c = 4; c <= 8; ++c)
                    sheet.setCellText(row, c, text);
                if (i % 2 == 1)
                    sheet.range(CellRect{row, 3, row, 8}).setFillColor(LightBlue);
                ++row;
            }
            sheet.setCellText(row, 2, QStringLiteral("Итого по подгруппе: \"") + subgroup + u'"');
            for (const int c : {4, 6, 7, 8})
                sheet.setCellNumber(row, c, sum);
            headerStyle(row++, 2);
            groupSum += sum;
        }
        sheet.setCellText(row, 1, QStringLiteral("Итого по группе: \"") + group + u'"');
        for (const int c : {4, 6, 7, 8})
            sheet.setCellNumber(row, c, groupSum);
        headerStyle(row++, 1);
    }
    sheet.range(CellRect{2, 4, row - 1, 8}).setNumberFormatLocal(QStringLiteral("0,000"));
    return row - 1;
}

} // namespace tallomir::testing
