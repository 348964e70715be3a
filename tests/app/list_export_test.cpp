// The list as the window shows it, exported by tallomir-cli into CSV and PDF files, read
// back by independent readers (Python's csv module, LibreOffice, poppler's pdftotext)
// against the rows the same refresh puts into the grid in this process.

#include "DemoProgram.h"

#include "common/FileName.h"
#include "config/TaskRow.h"
#include "stocklist/StockCsv.h"
#include "stocklist/StockListDocument.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Failures are recorded with EXPECT, since gtest's ASSERT macros can't be used in a function that
// returns a value. The caller therefore still gets whatever was printed, perhaps nothing, and must
// check it before indexing into it.
QByteArray RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess process;
    // An empty `env` leaves the process with this program's own environment, so callers that need
    // no change pass nothing.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    // Three minutes for one program. waitForFinished also returns false when the program couldn't
    // be started, so a missing tool fails the check below in the same way as a hung one.
    const bool finished = process.waitForFinished(180000);
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << args.join(u' ').toStdString() << ": " << err.toStdString();
    // poppler reads our PDF without a complaint.
    if (program.startsWith(QStringLiteral("pdf"))) {
        // This covers pdfinfo, pdffonts and pdftotext, where a warning fails the test even with
        // exit code 0. Python and soffice may write to stderr as long as they exit with 0.
        EXPECT_EQ(err, QByteArray()) << program.toStdString();
    }
    return out;
}

// The script prints a JSON array of rows. In "csv" mode a cell is a plain string, in "xlsx" mode a
// pair of type and value. Output that isn't JSON gives an empty array, which the callers catch by
// comparing row counts.
QJsonArray ReadCells(const QString& mode, const QString& path)
{
    return QJsonDocument::fromJson(RunTool(QStringLiteral(TALLOMIR_REFERENCE_PYTHON),
                                       {QStringLiteral(LIST_SCRIPTS_DIR "/read_cells.py"), mode, path}))
        .array();
}

// LibreOffice's reading of CSV files as a Russian desktop's spreadsheet reads them (";",
// quotes, UTF-8, Russian numbers), saved as workbooks in `outDir`.
void ConvertCsvWithLibreOffice(const QStringList& paths, const QString& outDir)
{
    // A throwaway HOME and profile keep the desktop user's settings out of the conversion, and
    // keep a soffice already running from taking the request over. Both vanish when the function
    // returns, after the workbooks are in `outDir`.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // All files go through one run of soffice. Each comes out under its own base name, so
    // list0.csv becomes list0.xlsx; base names must differ or one workbook would overwrite
    // another.
    RunTool(QStringLiteral("soffice"),
        QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                    QStringLiteral("-env:UserInstallation=file://") + home.path() + QStringLiteral("/profile"),
                    QStringLiteral("--infilter=CSV:59,34,76,1,,1049"), QStringLiteral("--convert-to"),
                    QStringLiteral("xlsx"), QStringLiteral("--outdir"), outDir}
            + paths,
        env);
}

bool StartsLikeFormula(const QString& text)
{
    // The empty check must come first, because front() may not be called on an empty string.
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

// The cells of a list's CSV: what the grid shows, a text that would be a formula with
// an apostrophe before it.
std::vector<QStringList> ExpectedCells(const std::vector<StockGridModel::Row>& rows, ViewMode view)
{
    const ColumnTable& table = ColumnTableOf(view);
    std::vector<QStringList> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QStringList line;
        for (int column = 0; column < table.count(); ++column) {
            const QString text = ShownCellText(table, rows[r], static_cast<int>(r), column);
            // Row 0 holds the captions, which are text even over a numeric column. From row 1 on a
            // numeric cell is left alone, so a balance of "-5,000" stays a number, while the name
            // "-обрезки" is expected as "'-обрезки".
            const bool number = r > 0 && table.at(column).numeric;
            line.append(!number && StartsLikeFormula(text) ? u'\'' + text : text);
        }
        cells.push_back(line);
    }
    return cells;
}

// gtest builds a new fixture, and so a new demo program, for each test. The tool runs as a
// separate process on the same program folder that refresh() reads here, so the two sides share
// the data on disk and no state in memory.
class ListExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    // The grid of `request`, as this process's refresh builds it.
    RefreshResult refresh(const RefreshRequest& request)
    {
        // A new session for each call, so nothing kept in it passes from one case to the next. It
        // is declared before the refresher and so outlives it.
        ExportSession session;
        StockRefresh refresher(demo.context(session));
        RefreshResult result = refresher.RefreshBtnClick(request);
        EXPECT_TRUE(result.done()) << result.message.toStdString();
        return result;
    }

    // tallomir-cli export of `flags` into `file`; the path it printed.
    QString exportTo(const QString& file, const QStringList& flags)
    {
        // The flags go before the file name. Even with exit code 0 the tool must leave stderr
        // empty, and trimming takes the line end off the printed path so that callers can compare
        // it with `file`.
        const CliRun run = RunCli(QStringList{"export", "--dir", demo.programDir} << flags << file);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        return run.out.trimmed();
    }

    DemoProgram demo;
};

// The same list asked for twice, as command line flags and as a request to the refresh. The two
// halves must be changed together, or the comparison is between different lists.
struct ListCase {
    QStringList flags;
    RefreshRequest request;
};

// The flags count stores from 1 and the request from 0, so "--store 2" goes with index 1. No flags
// must mean the first store in the simple view, with hidden and zero rows left out. The order
// matters: the CSV test takes the file at position 1 for the extended one.
const ListCase Cases[] = {
    {{}, {0, false, ViewMode::Simple, false}},
    {{"--store", "2", "--extended", "--show-zero"}, {1, false, ViewMode::Extended, true}},
    {{"--store", "3", "--simple", "--show-hidden", "--show-zero"}, {2, true, ViewMode::Simple, true}},
};

TEST_F(ListExportTest, CsvHoldsTheGridRowsCellByCellForPythonAndLibreOffice)
{
    QStringList csvFiles;
    // Runs parallel to csvFiles: entry f holds the cells wanted from file f, so both lists must be
    // appended to together.
    std::vector<std::vector<QStringList>> expected;
    int index = 0;
    for (const ListCase& c : Cases) {
        const QString file = demo.temp.path() + QStringLiteral("/list%1.csv").arg(index++);
        ASSERT_EQ(exportTo(file, c.flags), file);
        const RefreshResult grid = refresh(c.request);
        expected.push_back(ExpectedCells(grid.rows, c.request.view));
        csvFiles.append(file);

        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray all = bytes.readAll();
        EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(all.count("\r\n"), static_cast<qsizetype>(grid.rows.size())) << "CR LF after every row";
        // With the check above, this rules out bare line feeds. It holds because no cell of the
        // demo lists contains a line break; the file with such a name, made further down, is not
        // checked this way.
        EXPECT_EQ(all.count('\n'), all.count("\r\n"));

        const QJsonArray rows = ReadCells(QStringLiteral("csv"), file);
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.back().size())) << c.flags.join(u' ').toStdString();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (const QJsonValue& cell : rows[r].toArray())
                cells.append(cell.toString());
            EXPECT_EQ(cells, expected.back()[static_cast<std::size_t>(r)]) << "row " << r;
        }
    }

    // A name that a spreadsheet would take for a formula, and cells that need quotes.
    RefreshResult grid = refresh(Cases[0].request);
    const int name = ColumnTableOf(ViewMode::Simple).nameColumn();
    // The first four names must get an apostrophe; the last has the separator, quotes and a line
    // break inside one cell, and must come back as a single cell.
    const QString tricky[] = {QStringLiteral("=1+2"), QStringLiteral("+7 шт"), QStringLiteral("@дом"),
                              QStringLiteral("-обрезки"), QStringLiteral("Болт; \"М8\"\nдлинный")};
    int item = 0;
    // Names are replaced in rows whose raw name cell starts with '0', and that character is put
    // back, since the row's kind is read from this cell. The demo list must have at least five
    // such rows.
    for (std::size_t r = 1; r < grid.rows.size() && item < 5; ++r)
        if (grid.rows[r][static_cast<std::size_t>(name)].startsWith(u'0'))
            grid.rows[r][static_cast<std::size_t>(name)] = u'0' + tricky[item++];
    ASSERT_EQ(item, 5);
    const QString trickyFile = demo.temp.path() + QStringLiteral("/tricky.csv");
    {
        // The altered rows exist only in this process, so StockCsv is called directly instead of
        // the tool. The block closes the file, and so flushes it, before LibreOffice opens it.
        QFile out(trickyFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(StockCsv(grid.rows, ViewMode::Simple));
    }
    csvFiles.append(trickyFile);
    expected.push_back(ExpectedCells(grid.rows, ViewMode::Simple));

    const QString converted = demo.temp.path() + QStringLiteral("/converted");
    ConvertCsvWithLibreOffice(csvFiles, converted);
    for (qsizetype f = 0; f < csvFiles.size(); ++f) {
        const QJsonArray rows =
            ReadCells(QStringLiteral("xlsx"), converted + u'/' + QFileInfo(csvFiles[f]).completeBaseName() + ".xlsx");
        const std::vector<QStringList>& want = expected[static_cast<std::size_t>(f)];
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(want.size())) << csvFiles[f].toStdString();
        const ColumnTable& table = ColumnTableOf(f == 1 ? ViewMode::Extended : ViewMode::Simple);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            for (int column = 0; column < table.count(); ++column) {
                const QString text = want[static_cast<std::size_t>(r)][column];
                // A row read from the workbook may be shorter than the table; a column beyond its
                // end counts as an empty cell.
                const QJsonArray cell = column < cells.size() ? cells[column].toArray() : QJsonArray{"", ""};
                const std::string where = QStringLiteral("%1 row %2 column %3: ").arg(csvFiles[f]).arg(r).arg(column).toStdString();
                if (text.isEmpty()) {
                    EXPECT_EQ(cell[0].toString(), QString()) << where;
                } else if (r > 0 && table.at(column).numeric) {
                    ASSERT_EQ(cell[0].toString(), QStringLiteral("n")) << where << text.toStdString();
                    // The grid writes a decimal comma, so "9,000" becomes "9.000" and is compared
                    // as 9. The type check before it makes sure the spreadsheet took the cell for
                    // a number and not for text.
                    EXPECT_DOUBLE_EQ(cell[1].toDouble(), QString(text).replace(u',', u'.').toDouble()) << where;
                } else {
                    EXPECT_EQ(cell[0].toString(), QStringLiteral("s")) << where << text.toStdString();
                    // The wanted text includes the apostrophe, so "=1+2" must be read back as the
                    // text "'=1+2".
                    EXPECT_EQ(cell[1].toString(), text) << where;
                }
            }
        }
    }
}

// The words of a grid row as they stand in a line of pdftotext's layout.
QStringList RowWords(const ColumnTable& table, const StockGridModel::Row& row, int gridRow)
{
    QStringList words;
    // Both sides are split at spaces, so the width of the gaps in the layout doesn't matter. An
    // empty cell adds no word.
    for (int column = 0; column < table.count(); ++column)
        words += ShownCellText(table, row, gridRow, column).split(u' ', Qt::SkipEmptyParts);
    return words;
}

TEST_F(ListExportTest, PdfPagesHoldEveryRowInOrderWithHeaderAndPageNumbers)
{
    int index = 0;
    for (const ListCase& c : Cases) {
        const QString file = demo.temp.path() + QStringLiteral("/list%1.pdf").arg(index++);
        ASSERT_EQ(exportTo(file, c.flags), file);
        const RefreshResult grid = refresh(c.request);
        const ColumnTable& table = ColumnTableOf(c.request.view);
        // The request's store index starts at 0 and StoreTaskOf counts from 1, hence the + 1.
        const QString taskName = StoreTaskOf(demo.tasks, c.request.currentStoreIndex + 1).name;
        const std::string which = c.flags.join(u' ').toStdString();

        const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {file}));
        const QRegularExpressionMatch pagesLine = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(pagesLine.hasMatch()) << info.toStdString();
        const int pageCount = pagesLine.captured(1).toInt();
        // A4 in points: landscape for the extended view, upright for the simple one.
        EXPECT_TRUE(info.contains(c.request.view == ViewMode::Extended ? QStringLiteral("842 x 595")
                                                                       : QStringLiteral("595 x 842")))
            << which << info.toStdString();

        // Both fonts embedded, with their Unicode map.
        const QStringList fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {file})).split(u'\n');
        // The space after the name keeps "DejaVuSans " from matching the line of DejaVuSans-Bold.
        for (const char* font : {"DejaVuSans ", "DejaVuSans-Bold "}) {
            const auto line = std::find_if(fonts.begin(), fonts.end(),
                                           [&](const QString& l) { return l.startsWith(QString::fromLatin1(font)); });
            ASSERT_NE(line, fonts.end()) << font << fonts.join(u'\n').toStdString();
            // embedded whole ("emb yes, sub no"), with a ToUnicode map ("uni yes")
            EXPECT_TRUE(line->simplified().contains(QStringLiteral(" Identity-H yes no yes "))) << line->toStdString();
        }
        // pdftotext ends each page with a form feed, so the split leaves one empty piece after the
        // last page, which is taken off before counting.
        QStringList pages = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {"-layout", file, "-"})).split(u'\f');
        ASSERT_EQ(pages.takeLast().trimmed(), QString());
        ASSERT_EQ(pages.size(), pageCount) << which;
        EXPECT_GT(pageCount, 1) << which << ": the demo store fills more than a page";

        const QStringList captionWords = RowWords(table, grid.rows[0], 0);
        // Carried across the pages, so a row lost, repeated or out of order at a page break shows
        // up. Row 0 is skipped because the captions are checked on each page separately.
        std::size_t next = 1;   // the grid row the next list line must show
        std::vector<int> linesPerPage;
        for (int p = 0; p < pageCount; ++p) {
            // Blank lines at the end are dropped so that the last line is the page number. The
            // smallest page accepted has four lines: task name, date and view, captions, page
            // number.
            QStringList lines = pages[p].split(u'\n');
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            ASSERT_GE(lines.size(), 4) << which << " page " << p + 1;
            EXPECT_EQ(lines[0].trimmed(), taskName) << which << " page " << p + 1;
            EXPECT_TRUE(lines[1].contains(QStringLiteral("Остатки на ") + grid.balanceDate)) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(ViewCaption(c.request.view))) << lines[1].toStdString();
            EXPECT_TRUE(lines.last().trimmed().endsWith(QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(pageCount)))
                << lines.last().toStdString();
            int caption = 2;
            while (caption < lines.size() && lines[caption].trimmed().isEmpty())
                ++caption;
            ASSERT_LT(caption, lines.size());
            EXPECT_EQ(lines[caption].split(u' ', Qt::SkipEmptyParts), captionWords) << which << " page " << p + 1;
            int listed = 0;
            // Stays empty on a page without rows, and an empty optional differs from both header
            // kinds, so the checks after the loop pass there.
            std::optional<RowKind> lastKind;
            for (int l = caption + 1; l < lines.size() - 1; ++l) {
                if (lines[l].trimmed().isEmpty())
                    continue;
                ASSERT_LT(next, grid.rows.size()) << which << ": more lines than rows: " << lines[l].toStdString();
                // One line of text must hold one whole grid row; a row wrapped onto a second line
                // would fail here.
                EXPECT_EQ(lines[l].split(u' ', Qt::SkipEmptyParts), RowWords(table, grid.rows[next], int(next)))
                    << which << " page " << p + 1 << " row " << next;
                lastKind = RowKindOf(grid.rows[next][static_cast<std::size_t>(table.nameColumn())]);
                ++next;
                ++listed;
            }
            EXPECT_NE(lastKind, RowKind::GroupHeader) << which << ": page " << p + 1 << " ends with a group header";
            EXPECT_NE(lastKind, RowKind::SubgroupHeader) << which << ": page " << p + 1 << " ends with a subgroup header";
            linesPerPage.push_back(listed);
        }
        EXPECT_EQ(next, grid.rows.size()) << which << ": every row once";
        // Full pages but for the last; a header carried over may shorten one by two rows.
        const int most = *std::max_element(linesPerPage.begin(), linesPerPage.end());
        // If the fullest page lists 50 rows, each page before the last must list at least 48.
        for (int p = 0; p + 1 < pageCount; ++p)
            EXPECT_GE(linesPerPage[static_cast<std::size_t>(p)], most - 2) << which << " page " << p + 1;

        // No word outside the page's margins (10 mm, with a point for rounding).
        const QString boxes = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {"-bbox", file, "-"}));
        const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
        // The first page's size serves for the words of all pages.
        const QRegularExpressionMatch size = page.match(boxes);
        ASSERT_TRUE(size.hasMatch());
        const double width = size.captured(1).toDouble(), height = size.captured(2).toDouble();
        // 10 mm is about 28.35 points, so the limit is about 27.35; on a page 595 points wide a
        // word may reach to about 567.65.
        const double margin = 10 / 25.4 * 72 - 1;
        // The minus sign is allowed in the numbers so that a word beyond the left or top edge is
        // still matched, and then fails the margin checks.
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">"));
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_GE(m.captured(1).toDouble(), margin) << m.captured(0).toStdString();
            EXPECT_GE(m.captured(2).toDouble(), margin) << m.captured(0).toStdString();
            EXPECT_LE(m.captured(3).toDouble(), width - margin) << m.captured(0).toStdString();
            EXPECT_LE(m.captured(4).toDouble(), height - margin) << m.captured(0).toStdString();
        }
        // Keeps the loop from passing without having matched anything.
        EXPECT_GT(words, 100);
    }
}

TEST_F(ListExportTest, FormatFromTheOptionOrTheExtensionTheLeftoversOfAKilledExportAndErrors)
{
    // --format wins over the name; without it the extension decides.
    const QString named = demo.temp.path() + QStringLiteral("/list.txt");
    ASSERT_EQ(exportTo(named, {"--format", "csv"}), named);
    QFile csv(named);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("\xEF\xBB\xBF"));
    // The capital letters check that the extension is recognised whatever its case.
    const QString pdf = demo.temp.path() + QStringLiteral("/List.PDF");
    ASSERT_EQ(exportTo(pdf, {}), pdf);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");

    // Without a file: the task's workbook name with the format's extension.
    const QString workbook = StoreTaskOf(demo.tasks, 1).excelFileName;
    const CliRun byTask = RunCli({"export", "--dir", demo.programDir, "--format", "csv"});
    ASSERT_EQ(byTask.exitCode, 0) << byTask.err.toStdString();
    EXPECT_TRUE(byTask.out.trimmed().endsWith(QStringLiteral(".csv"))) << byTask.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(byTask.out.trimmed()));
    // Shows that the ".csv" printed above came from the format and not from the task's own
    // workbook name.
    EXPECT_FALSE(workbook.endsWith(QStringLiteral(".csv")));

    // What an export killed midway left beside the file goes with the next export; a
    // temporary that someone may still be writing (a young one) stays.
    const QString killed = demo.temp.path() + QStringLiteral("/.list.txt.Ab12Cd");
    const QString writing = demo.temp.path() + QStringLiteral("/.list.txt.Ef34Gh");
    for (const QString& leftover : {killed, writing}) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a list");
    }
    ASSERT_TRUE(SetAge(killed, 600));
    ASSERT_EQ(exportTo(named, {"--format", "csv"}), named);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(writing));

    // A folder that is a file: the message names the file and the cause.
    const QString notFolder = demo.temp.path() + QStringLiteral("/not-a-folder");
    {
        QFile plain(notFolder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("plain");
    }
    for (const char* name : {"/list.csv", "/list.pdf"}) {
        const QString target = notFolder + QString::fromLatin1(name);
        const CliRun failed = RunCli({"export", "--dir", demo.programDir, target});
        // On failure stdout stays empty, so a script reading the path from it can't mistake the
        // message for a file name.
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, QString());
        EXPECT_TRUE(failed.err.contains(target)) << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(QStringLiteral("не записан"))) << failed.err.toStdString();
    }
}

} // namespace
