// The workbook layer against libxlsxwriter in constant-memory mode: both write the same
// export sheet (caption band, group and subgroup headers and totals, items with every
// second one shaded, the number format over D..H) from the same prepared rows, in the
// same run. Also: a sheet added to a workbook that already holds 30 sheets against one
// written into a new workbook.
//
//   tallomir-bench-workbook [--rows-items N] [--repeat R] [--work DIR] [--only ours|xlsxwriter]

#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <xlsxwriter.h>

using namespace tallomir;

namespace {

// Colours are packed as 0x00BBGGRR, red in the low byte. DarkBlue 10040064 is 0x993300, which is
// the same colour as 0x003399 in the red-first form SecondsXlsxwriter uses; LightBlue 16764057 is
// 0xFFCC99, there 0x99CCFF. Change both places together, or the two sheets stop matching.
constexpr int DarkBlue = 10040064, LightBlue = 16764057, White = 16777215;

// One prepared sheet row. An item fills values and shaded, a total row fills sums, and group and
// subgroup headers carry a name alone; both writers pick the fields to read by kind.
struct Row {
    enum Kind { Group, Subgroup, Item, SubgroupTotal, GroupTotal };
    Row(Kind k, std::string n) : kind(k), name(std::move(n)) {}
    Kind kind;
    std::string name;                 // UTF-8
    std::string values[5];            // item texts "12,500"
    // Four sums for five value columns: the second value, column E, has no total. TotalColumns
    // maps each index to its column.
    double sums[4] = {};              // totals: price, quantity, written out, free
    bool shaded = false;
};

// 200 groups of 9 subgroups and `items` items in all: 54,001 rows for 50,000 items.
std::vector<Row> MakeRows(int items)
{
    const int groups = 200, subgroups = 9;
    std::vector<Row> rows;
    // Exact for any count of zero or more: each subgroup adds a header and a total, and so does
    // each group, so 50,000 items give 50,000 + 3,600 + 400 = 54,000 rows; the caption row is not
    // among them.
    rows.reserve(static_cast<std::size_t>(items + groups * subgroups * 2 + groups * 2));
    int made = 0;
    // A fixed seed gives the same values on every run, so timings of separate runs cover the same
    // data.
    unsigned seed = 1;
    auto text = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.3f", v);   // C locale here: the bench sets none
        std::string s = out;
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    };
    for (int g = 0; g < groups; ++g) {
        rows.push_back(Row(Row::Group, "Группа товаров номер " + std::to_string(g + 1)));
        double groupSums[4] = {};
        for (int s = 0; s < subgroups; ++s) {
            rows.push_back(Row(Row::Subgroup, "Подгруппа " + std::to_string(g + 1) + "." + std::to_string(s + 1)));
            // Shares the items still to be made among the subgroups still to come. With 50,000
            // items the first 400 subgroups get 27 and the other 1,400 get 28. The divisor is 1
            // for the last subgroup, which takes whatever is left, so the total comes out as
            // exactly `items`.
            const int count = (items - made) / (groups * subgroups - (g * subgroups + s));
            double sums[4] = {};
            for (int i = 0; i < count; ++i, ++made) {
                Row item(Row::Item, "Товар складской номенклатуры № " + std::to_string(made + 1) + " упаковка 10 шт.");
                double v[5];
                for (double& x : v) {
                    // Unsigned arithmetic wraps by definition, which this generator relies on; a
                    // signed seed would overflow.
                    seed = seed * 1103515245u + 12345u;
                    // The low bits of such a generator repeat quickly, so they are shifted out.
                    // The result has three decimals in 0..999.999: a remainder of 123456 becomes
                    // 123.456.
                    x = (seed >> 8) % 1000000 / 1000.0;
                }
                for (int k = 0; k < 5; ++k)
                    item.values[k] = text(v[k]);
                item.shaded = i % 2 == 1;
                // v[1] is left out, so v[2] goes to sums[1]; this order must agree with
                // TotalColumns and with the index arithmetic in SecondsXlsxwriter.
                sums[0] += v[0], sums[1] += v[2], sums[2] += v[3], sums[3] += v[4];
                rows.push_back(std::move(item));
            }
            // After `count` items the subgroup header lies count + 1 places from the end. The
            // total must therefore be built before anything else is appended.
            Row total(Row::SubgroupTotal, "Итого по подгруппе: \"" + rows[rows.size() - count - 1].name + "\"");
            std::copy(sums, sums + 4, total.sums);
            for (int k = 0; k < 4; ++k)
                groupSums[k] += sums[k];
            rows.push_back(std::move(total));
        }
        Row total(Row::GroupTotal, "Итого по группе: \"Группа товаров номер " + std::to_string(g + 1) + "\"");
        std::copy(groupSums, groupSums + 4, total.sums);
        rows.push_back(std::move(total));
    }
    return rows;
}

const double Widths[8] = {1.5, 1.5, 41, 14, 9, 11, 10, 13};
const char* const Captions[5] = {"Прейск.цена", "Норма", "Кол-во", "Выписано", "Свобод.ост."};
// Columns D, F, G and H, counted from 1, in the order of Row::sums.
constexpr int TotalColumns[4] = {4, 6, 7, 8};

// The row writers' calls, in their order, through the workbook layer.
void FillOurs(Worksheet& sheet, const std::vector<Row>& rows)
{
    // Rows and columns count from 1 in this layer and from 0 in libxlsxwriter, so every position
    // here is one higher than its twin in SecondsXlsxwriter.
    for (int c = 0; c < 8; ++c)
        sheet.setColumnWidth(c + 1, Widths[c]);
    for (int c = 0; c < 5; ++c)
        sheet.setCellText(1, 4 + c, QString::fromUtf8(Captions[c]));
    CellRange band = sheet.range(u"A1:H1");
    band.setFillColor(DarkBlue);
    band.setHorizontalAlignment(HorizontalAlignment::Center);
    band.setFontName(QStringLiteral("Arial"));
    band.setFontSize(11);
    band.setFontBold(true);
    band.setFontColor(White);
    std::uint32_t r = 2;
    for (const Row& row : rows) {
        // The name's column shows the level: A for a group and its total, B for a subgroup and its
        // total, C for an item.
        const int first = row.kind == Row::Group || row.kind == Row::GroupTotal ? 1 : row.kind == Row::Item ? 3 : 2;
        sheet.setCellText(r, first, QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
        if (row.kind == Row::Item) {
            for (int k = 0; k < 5; ++k)
                sheet.setCellText(r, 4 + k, QString::fromLatin1(row.values[k].data(), 
                                                               static_cast<qsizetype>(row.values[k].size())));
            if (row.shaded)
                sheet.range(CellRect{r, 3, r, 8}).setFillColor(LightBlue);
        } else {
            // Totals go in as numbers, while item values stay texts with a decimal comma, so the
            // sheet mixes both kinds in D..H.
            if (row.kind == Row::SubgroupTotal || row.kind == Row::GroupTotal)
                for (int k = 0; k < 4; ++k)
                    sheet.setCellNumber(r, TotalColumns[k], row.sums[k]);
            // The band starts at the name's column, which leaves the indent cells to its left
            // unstyled.
            CellRange range = sheet.range(CellRect{r, first, r, 8});
            range.setFillColor(DarkBlue);
            range.setFontName(QStringLiteral("Arial"));
            range.setFontBold(true);
            range.setFontColor(White);
        }
        ++r;
    }
    // One call over the whole block instead of one per row. r already points past the last row,
    // hence r - 1; the caption row stays outside the format.
    sheet.range(CellRect{2, 4, r - 1, 8}).setNumberFormatLocal(QStringLiteral("0,000"));
}

// Times opening or creating the book, filling one sheet and saving it. An empty `into` means a new
// workbook; otherwise the sheet is added to that file's contents and the result is saved under
// `path`. The elapsed time is read before `book` is destroyed.
double SecondsOurs(const std::vector<Row>& rows, const QString& path, const QString& into)
{
    QElapsedTimer timer;
    timer.start();
    Workbook book = into.isEmpty() ? Workbook::createNew() : Workbook::open(into);
    FillOurs(book.addFirstSheet(QStringLiteral("15.03.2026")), rows);
    book.saveAs(path);
    return timer.nsecsElapsed() / 1e9;
}

// The same cells and styles through libxlsxwriter: it cannot format after writing, so
// each cell gets its final format as it is written.
double SecondsXlsxwriter(const std::vector<Row>& rows, const std::string& path, const std::string& tmpdir)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options = {};
    // In this mode each row is flushed to a temporary file once a later one starts, so rows have
    // to be written from top to bottom and cannot be revisited.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "15.03.2026");
    auto band = [&](bool centred, bool number, bool sized) {
        lxw_format* f = workbook_add_format(book);
        format_set_bg_color(f, 0x003399);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_font_name(f, "Arial");
        if (sized)
            format_set_font_size(f, 11);
        format_set_bold(f);
        format_set_font_color(f, 0xFFFFFF);
        if (centred)
            format_set_align(f, LXW_ALIGN_CENTER);
        // The file format stores number formats with a decimal point, so this is the counterpart
        // of the local "0,000" in FillOurs.
        if (number)
            format_set_num_format(f, "0.000");
        return f;
    };
    lxw_format* caption = band(true, false, true);
    // Columns before D take `header` and those from D on take `headerNumber`, because FillOurs
    // puts the number format on D..H only.
    lxw_format* header = band(false, false, false);
    lxw_format* headerNumber = band(false, true, false);
    lxw_format* shaded = workbook_add_format(book);
    format_set_bg_color(shaded, 0x99CCFF);
    format_set_pattern(shaded, LXW_PATTERN_SOLID);
    lxw_format* shadedNumber = workbook_add_format(book);
    format_set_bg_color(shadedNumber, 0x99CCFF);
    format_set_pattern(shadedNumber, LXW_PATTERN_SOLID);
    format_set_num_format(shadedNumber, "0.000");
    lxw_format* number = workbook_add_format(book);
    format_set_num_format(number, "0.000");
    for (int c = 0; c < 8; ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), Widths[c], nullptr);
    // A1:C1 have no text but belong to the caption band, so they are written as blank cells that
    // carry the format.
    for (int c = 0; c < 8; ++c)
        if (c < 3)
            worksheet_write_blank(sheet, 0, static_cast<lxw_col_t>(c), caption);
        else
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), Captions[c - 3], caption);
    lxw_row_t r = 1;
    for (const Row& row : rows) {
        const int first = row.kind == Row::Group || row.kind == Row::GroupTotal ? 0 : row.kind == Row::Item ? 2 : 1;
        if (row.kind == Row::Item) {
            worksheet_write_string(sheet, r, 2, row.name.c_str(), row.shaded ? shaded : nullptr);
            for (int k = 0; k < 5; ++k)
                worksheet_write_string(sheet, r, static_cast<lxw_col_t>(3 + k), row.values[k].c_str(),
                                       row.shaded ? shadedNumber : number);
        } else {
            const bool total = row.kind == Row::SubgroupTotal || row.kind == Row::GroupTotal;
            // Every cell from the name to H is written, blank ones included, since the band's fill
            // exists only where a cell carries the format.
            for (int c = first; c < 8; ++c) {
                lxw_format* f = c >= 3 ? headerNumber : header;
                if (c == first)
                    worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), row.name.c_str(), f);
                else if (total && c != 4 && c >= 3)
                    worksheet_write_number(sheet, r, static_cast<lxw_col_t>(c), row.sums[c == 3 ? 0 : c - 4], f);
                else
                    worksheet_write_blank(sheet, r, static_cast<lxw_col_t>(c), f);
            }
        }
        ++r;
    }
    // Closing assembles and writes the file and frees the book with its formats, so most of the
    // packing cost falls here and must stay inside the timed part.
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e9;
}

// Sorts its own copy and takes the middle value, or the upper of the two middle ones for an even
// count: index 2 of 4. Needs at least one value, which the lower bound on --repeat provides.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The highest resident size of the process so far, in KiB on Linux. It does not fall when memory
// is freed, so a figure for one writer alone needs a process of its own, which --only gives.
long PeakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double FileMiB(const QString& path)
{
    return QFileInfo(path).size() / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int items = 50000, repeat = 5;
    QString work = QDir::tempPath() + QStringLiteral("/tallomir-workbook-bench");
    QString only;
    const QStringList args = app.arguments();
    // Arguments are read as name and value pairs. An unknown name is skipped along with its value,
    // and a last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--items")
            items = args[i + 1].toInt();
        else if (args[i] == u"--repeat")
            repeat = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--work")
            work = args[i + 1];
        else if (args[i] == u"--only")
            only = args[i + 1];
    }
    QDir().mkpath(work);
    const std::vector<Row> rows = MakeRows(items);
    const QString ours = work + QStringLiteral("/ours.xlsx");
    const std::string theirs = QString(work + QStringLiteral("/xlsxwriter.xlsx")).toStdString();
    std::printf("sheet of %zu rows (%d items), median of %d\n", rows.size() + 1, items, repeat);
    const long baseKib = PeakKib();

    // A single run of one writer, not a median. Any other value of --only falls through to the
    // full comparison.
    if (only == u"ours" || only == u"xlsxwriter") {
        const double s = only == u"ours" ? SecondsOurs(rows, ours, {})
                                         : SecondsXlsxwriter(rows, theirs, work.toStdString());
        std::printf("  %-28s %.3f s, peak memory %ld KiB (rows prepared: %ld KiB)\n", qPrintable(only), s, PeakKib(),
                    baseKib);
        return 0;
    }

    std::vector<double> oursTimes, theirTimes;
    for (int i = 0; i < repeat; ++i) {   // interleaved, so that both see the same machine
        oursTimes.push_back(SecondsOurs(rows, ours, {}));
        theirTimes.push_back(SecondsXlsxwriter(rows, theirs, work.toStdString()));
    }
    const double a = Median(oursTimes), b = Median(theirTimes);
    std::printf("  workbook layer, new file     %.3f s  %.2f MiB\n", a, FileMiB(ours));
    std::printf("  libxlsxwriter constant mem.  %.3f s  %.2f MiB\n", b, FileMiB(QString::fromStdString(theirs)));
    std::printf("  ratio ours / libxlsxwriter   %.2f\n", a / b);

    // A month of daily exports: 30 sheets already in the file.
    const QString month = work + QStringLiteral("/month.xlsx");
    // The month file is kept in the work directory and reused by later runs, so its sheets hold
    // the item count of the run that built it.
    if (!QFileInfo::exists(month)) {
        Workbook book = Workbook::createNew();
        // Each sheet goes in at the front, so counting down leaves day 1 first. The names only
        // have to differ from one another and from "15.03.2026", the sheet added later.
        for (int day = 30; day >= 1; --day)
            FillOurs(book.addFirstSheet(QStringLiteral("%1.02.2026").arg(day, 2, 10, QChar(u'0'))), rows);
        book.saveAs(month);
    }
    std::vector<double> addTimes, newTimes;
    const QString added = work + QStringLiteral("/month-added.xlsx");
    // The new-workbook case is timed again beside the other one, so the ratio does not rest on
    // figures taken earlier in the run.
    for (int i = 0; i < repeat; ++i) {
        addTimes.push_back(SecondsOurs(rows, added, month));
        newTimes.push_back(SecondsOurs(rows, ours, {}));
    }
    const double c = Median(addTimes), d = Median(newTimes);
    std::printf("  added to a 30-sheet workbook %.3f s  (%.1f MiB -> %.1f MiB)\n", c, FileMiB(month), FileMiB(added));
    std::printf("  written to a new workbook    %.3f s\n", d);
    std::printf("  ratio 30 sheets / new        %.2f\n", c / d);
    std::printf("  peak memory of the run       %ld KiB\n", PeakKib());
    return 0;
}
