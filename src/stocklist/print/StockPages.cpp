/*
 * Lays a stock list out in pages and paints them on a PageCanvas. The constructor measures the
 * columns, shrinks the list's font if they are too wide, derives the row, header and footer
 * heights and splits the rows into pages; painting then just reads these results. paintAll goes
 * through the pages, and paintPage draws the heading, the caption row, the page's rows and the
 * footer. PrintStockList runs this on a QPainter through PainterCanvas. Texts that do not fit are
 * cut by PageCanvas::elided, which works through the canvas's own advance().
 */
#include "stocklist/print/StockPages.h"

#include "stocklist/RowKind.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tallomir {

namespace {

constexpr double NormalPoints = 8;      // the list's font
constexpr double TitlePoints = 11;      // the task's name
constexpr double SmallPoints = 8;       // the header's second line and the footer
constexpr double SmallestScale = 0.5;   // below that a list is better printed landscape
constexpr double NameShare = 0.3;       // the least part of the width the names keep

// Grey values that stay apart on a black and white printer.
const QColor CaptionBand(0xC8, 0xC8, 0xC8);
const QColor RowBand(0xE4, 0xE4, 0xE4);
const QColor ZeroText(0x80, 0x80, 0x80);
const QColor NegativeText(0xFF, 0x00, 0x00);

// A row without a kind compares unequal to both values and so is no header. Totals are not headers
// either, as they close a group.
bool IsHeader(std::optional<RowKind> kind)
{
    return kind == RowKind::GroupHeader || kind == RowKind::SubgroupHeader;
}

// How far in a row's name starts, in steps: items under their subgroup under their group.
int IndentSteps(std::optional<RowKind> kind)
{
    if (!kind)
        return 0;
    switch (*kind) {
    case RowKind::GroupHeader:
    case RowKind::GroupTotal: return 0;
    case RowKind::SubgroupHeader:
    case RowKind::SubgroupTotal: return 1;
    case RowKind::Item: return 2;
    }
    return 0;
}

// The width of texts of a few distinct characters (numbers, units, item numbers), summed
// from each character's advance: a list of 50,000 rows is measured at once.
class Advances {
public:
    // -1 marks a character not measured yet. The font is copied, so a later change of the caller's
    // font does not mix sizes in the cache.
    Advances(PageCanvas& canvas, const PageFont& font) : canvas_(canvas), font_(font) { known_.fill(-1); }

    // For "100,000" the canvas is asked for three advances at most: 1, 0 and the comma. Characters
    // from 0x500 up are measured anew each time.
    double of(const QString& text)
    {
        double width = 0;
        for (const QChar c : text) {
            if (c.unicode() < known_.size()) {
                double& known = known_[c.unicode()];
                if (known < 0)
                    known = canvas_.advance(QString(c), font_);
                width += known;
            } else {
                width += canvas_.advance(QString(c), font_);
            }
        }
        return width;
    }

private:
    PageCanvas& canvas_;
    PageFont font_;
    std::array<double, 0x500> known_;   // Latin and Cyrillic
};

// A printer's or the preview's painter, in points.
class PainterCanvas : public PageCanvas {
public:
    // The vertical resolution serves both directions. At 600 dots per inch a point is 8.33 pixels,
    // so a width of 4960 pixels is 595.2 points.
    PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
        : painter_(painter), device_(device), scale_(device.logicalDpiY() / 72.0)
    {
    }

    QSizeF size() const override { return QSizeF(device_.width() / scale_, device_.height() / scale_); }
    double advance(const QString& text, const PageFont& font) override
    {
        return metrics(font).horizontalAdvance(text) / scale_;
    }
    double ascent(const PageFont& font) override { return metrics(font).ascent() / scale_; }
    double descent(const PageFont& font) override { return metrics(font).descent() / scale_; }
    void fillRect(const QRectF& rect, const QColor& colour) override
    {
        painter_.fillRect(QRectF(rect.topLeft() * scale_, rect.size() * scale_), colour);
    }
    void line(const QPointF& from, const QPointF& to) override
    {
        // A pen of width 0 is cosmetic: it draws one device pixel wide whatever the resolution.
        painter_.setPen(QPen(Qt::black, 0));
        painter_.drawLine(from * scale_, to * scale_);
    }
    void text(const QPointF& at, const QString& text, const PageFont& font, const QColor& colour) override
    {
        painter_.setFont(fontOf(font));
        painter_.setPen(colour);
        painter_.drawText(at * scale_, text);
    }
    bool newPage() override { return device_.newPage(); }

private:
    QFont fontOf(const PageFont& font)
    {
        QFont face(QStringLiteral("DejaVu Sans"));
        face.setStyleHint(QFont::SansSerif);
        face.setPointSizeF(font.points);
        face.setBold(font.bold);
        return face;
    }
    // Building metrics is costly next to a lookup, and one list needs few fonts, so they are kept
    // by weight and size. The returned reference stays valid, because inserting into a map does
    // not move its other entries.
    const QFontMetricsF& metrics(const PageFont& font)
    {
        const auto key = std::make_pair(font.bold, font.points);
        auto found = metrics_.find(key);
        // The metrics are made for the device being painted on, so their results are in its
        // pixels, not the screen's, and dividing by scale_ gives points.
        if (found == metrics_.end())
            found = metrics_.emplace(key, QFontMetricsF(fontOf(font), &device_)).first;
        return found->second;
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    double scale_;   // device pixels per point
    std::map<std::pair<bool, double>, QFontMetricsF> metrics_;
};

} // namespace

QString PageCanvas::elided(const QString& text, const PageFont& font, double width)
{
    if (advance(text, font) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The longest start that leaves room for the ellipsis: halving the length.
    qsizetype fits = 0, above = text.size();
    // A start of `above` characters plus the ellipsis is too wide; one of `fits` characters fits,
    // unless `fits` is still 0. For 10 characters of which 6 can stay, the lengths 5, 7 and 6 are
    // tried, ending with fits 6 and above 7.
    while (above - fits > 1) {
        const qsizetype middle = (fits + above) / 2;
        if (advance(text.left(middle) + ellipsis, font) <= width)
            fits = middle;
        else
            above = middle;
    }
    // Length 0 was not measured in the loop, so the ellipsis alone is checked here; where even
    // that is too wide, the result is empty.
    return fits == 0 && advance(ellipsis, font) > width ? QString() : text.left(fits) + ellipsis;
}

QPageLayout::Orientation PageOrientationOf(ViewMode view)
{
    return view == ViewMode::Extended ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The order matters. layColumns needs the unscaled fonts and the padding and may shrink them, the
// row's measures come from the resulting bold font, and paginate needs the finished heights. The
// title and small fonts keep their size.
StockPages::StockPages(const StockListDocument& list, PageCanvas& canvas) : list_(list), canvas_(canvas)
{
    width_ = canvas.size().width();
    height_ = canvas.size().height();
    regular_ = PageFont{false, NormalPoints};
    bold_ = PageFont{true, NormalPoints};
    title_ = PageFont{true, TitlePoints};
    small_ = PageFont{false, SmallPoints};
    padding_ = 2;
    layColumns();
    const double lineHeight = canvas.ascent(bold_) + canvas.descent(bold_);
    // The row is 1.3 lines high, rounded up to a quarter of a point: a line of 9.3 gives 12.09,
    // hence 12.25.
    rowHeight_ = std::ceil(lineHeight * 1.3 * 4) / 4;
    // Half of the spare height goes above the text, so it stands in the middle of its row.
    baseline_ = (rowHeight_ - lineHeight) / 2 + canvas.ascent(bold_);
    indent_ = 8 * bold_.points / NormalPoints;
    const double title = canvas.ascent(title_) + canvas.descent(title_);
    const double small = canvas.ascent(small_) + canvas.descent(small_);
    headerHeight_ = title + small * 1.2 + 6;
    footerHeight_ = small + 6;
    paginate();
}

// Gives the other columns the width of their widest text and the name column what remains. Row 0,
// the caption, is measured with the rest, so captions count as well.
void StockPages::layColumns()
{
    const ColumnTable& table = ColumnTableOf(list_.view);
    columns_.assign(static_cast<std::size_t>(table.count()), Column{});
    // Measured bold, as headers and totals are drawn: what fits there fits in any row.
    Advances advances(canvas_, bold_);
    const int name = table.nameColumn();
    double others = 0;
    for (int column = 0; column < table.count(); ++column) {
        if (column == name)
            continue;
        double widest = 0;
        for (std::size_t row = 0; row < list_.rows.size(); ++row)
            widest = std::max(widest, advances.of(ShownCellText(table, list_.rows[row], static_cast<int>(row), column)));
        // A point more than the widest text: its characters' advances, summed, may round.
        columns_[static_cast<std::size_t>(column)].width = widest + 2 * padding_ + 1;
        others += columns_[static_cast<std::size_t>(column)].width;
    }
    const double room = width_ * (1 - NameShare);
    if (others > room) {
        // With a width of 535 the other columns may take 374.5. If they need 500, the scale is
        // 0.749 and the names keep 160.5. If they need 900, the scale stops at 0.5, the columns
        // take 450 and the names get 85, less than their share.
        const double scale = std::max(SmallestScale, room / others);
        for (Column& column : columns_)
            column.width *= scale;
        others *= scale;
        // Fonts and padding shrink by the same factor as the widths, so the measured texts still
        // fit their columns.
        regular_.points *= scale;
        bold_.points *= scale;
        padding_ *= scale;
    }
    if (name >= 0)
        columns_[static_cast<std::size_t>(name)].width = std::max(0.0, width_ - others);
    double left = 0;
    for (Column& column : columns_) {
        column.left = left;
        left += column.width;
    }
}

// Splits the rows into ranges from `first` up to but not including `last`. Row 0 belongs to no
// range: it is the caption, repeated at the top of each page, and `room` sets one row height aside
// for it.
void StockPages::paginate()
{
    pages_.clear();
    const int rows = static_cast<int>(list_.rows.size());
    const double room = height_ - headerHeight_ - footerHeight_ - rowHeight_;
    // With 700 points of room and rows of 12.25, 57 rows fit. The minimum of 1 keeps the loop
    // moving on a page too low for a row.
    const int perPage = std::max(1, static_cast<int>(std::floor(room / rowHeight_)));
    const int name = ColumnTableOf(list_.view).nameColumn();
    const auto kindOf = [&](int row) {
        const auto& cells = list_.rows[static_cast<std::size_t>(row)];
        return name >= 0 && name < static_cast<int>(cells.size()) ? RowKindOf(cells[static_cast<std::size_t>(name)])
                                                                  : std::nullopt;
    };
    // The body runs once even without rows, so an empty list gets the page (0, 0). With 120 rows
    // and 57 to a page, the ranges are 1-58, 58-115 and 115-120, before headers are moved.
    int first = std::min(rows, 1);
    do {
        int last = std::min(rows, first + perPage);
        // Headers go over to the next page with the rows they head.
        if (last < rows)
            while (last - 1 > first && IsHeader(kindOf(last - 1)))
                --last;
        pages_.emplace_back(first, last);
        first = last;
    } while (first < rows);
}

void StockPages::paintRow(int gridRow, double top)
{
    const ColumnTable& table = ColumnTableOf(list_.view);
    const StockGridModel::Row& cells = list_.rows[static_cast<std::size_t>(gridRow)];
    const int name = table.nameColumn();
    const bool caption = gridRow == 0;
    const std::optional<RowKind> kind =
        caption || name < 0 || name >= static_cast<int>(cells.size()) ? std::nullopt
                                                                       : RowKindOf(cells[static_cast<std::size_t>(name)]);
    const bool banded = caption || (kind && *kind != RowKind::Item);
    // The band is painted before the texts, as it would cover them otherwise.
    if (banded)
        canvas_.fillRect(QRectF(0, top, width_, rowHeight_), caption ? CaptionBand : RowBand);
    for (int column = 0; column < table.count(); ++column) {
        QString text = ShownCellText(table, cells, gridRow, column);
        if (text.isEmpty())
            continue;
        const StockColumn& entry = table.at(column);
        const Column& place = columns_[static_cast<std::size_t>(column)];
        bool bold = banded;
        QColor colour = Qt::black;
        if (!caption && column != name) {
            // The shown text decides, not a number behind it: a minus sign turns the cell bold and
            // red, and exactly "0,000" turns it grey. Bold needs no extra room, since the columns
            // were measured in bold.
            if (text.contains(u'-')) {
                bold = true;
                colour = NegativeText;
            } else if (text == QStringLiteral("0,000")) {
                colour = ZeroText;
            }
        }
        const PageFont& font = bold ? bold_ : regular_;
        double left = place.left + padding_;
        double room = place.width - 2 * padding_;
        if (column == name && !caption) {
            // The indent is taken from the room as well, so a long name is cut at the column's
            // right edge. At full size an item starts 16 points in.
            left += IndentSteps(kind) * indent_;
            room -= IndentSteps(kind) * indent_;
        }
        // The width is needed for the alignment too, so it is measured again after a cut.
        double width = canvas_.advance(text, font);
        if (width > room) {
            text = canvas_.elided(text, font, std::max(0.0, room));
            width = canvas_.advance(text, font);
        }
        // Captions are centred whatever their column's alignment. For a text of 25 in a room of
        // 40, centring adds 7.5 and right alignment 15; the lower bound of 0 stops a text from
        // starting left of its cell.
        double x = left;
        if (caption || entry.alignment == CellAlignment::Centred)
            x = left + std::max(0.0, (room - width) / 2);
        else if (entry.alignment == CellAlignment::Right)
            x = left + std::max(0.0, room - width);
        canvas_.text(QPointF(x, top + baseline_), text, font, colour);
    }
}

void StockPages::paintLeftAndRight(double baseline, const QString& left, const QString& right, bool leftFirst)
{
    // The one that comes first (the balance date, the page's number) is whole where it can
    // be; the other takes what is left of the line.
    const QString& first = leftFirst ? left : right;
    const QString shownFirst = canvas_.elided(first, small_, width_);
    const double firstWidth = canvas_.advance(shownFirst, small_);
    // A gap of two small font sizes, 16 points, keeps the texts apart. If nothing is left beyond
    // it, the second text is dropped.
    const double room = width_ - firstWidth - 2 * SmallPoints;
    const QString shownOther = room > 0 ? canvas_.elided(leftFirst ? right : left, small_, room) : QString();
    const QString& shownLeft = leftFirst ? shownFirst : shownOther;
    const QString& shownRight = leftFirst ? shownOther : shownFirst;
    canvas_.text(QPointF(0, baseline), shownLeft, small_, Qt::black);
    canvas_.text(QPointF(width_ - canvas_.advance(shownRight, small_), baseline), shownRight, small_, Qt::black);
}

void StockPages::paintPage(int page)
{
    const double titleAscent = canvas_.ascent(title_);
    canvas_.text(QPointF(0, titleAscent), canvas_.elided(list_.taskName, title_, width_), title_, Qt::black);
    const double second = titleAscent + canvas_.descent(title_) + canvas_.ascent(small_);
    paintLeftAndRight(second, QStringLiteral("Остатки на ") + list_.balanceDate, ViewCaption(list_.view), true);

    const auto [first, last] = rowsOn(page);
    double top = headerHeight_;
    if (!list_.rows.empty()) {
        paintRow(0, top);
        top += rowHeight_;
    }
    // The caption was painted above, so the rows start at 1 at the earliest. For an empty list the
    // range is (0, 0) and nothing is painted here.
    for (int row = std::max(first, 1); row < last; ++row) {
        paintRow(row, top);
        top += rowHeight_;
    }
    // The line closes the table under its last row, which on a short page is well above the
    // footer.
    canvas_.line(QPointF(0, top), QPointF(width_, top));

    const double footer = height_ - canvas_.descent(small_);
    paintLeftAndRight(footer,
                      QStringLiteral("Обновлено ") + list_.refreshed.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                      QStringLiteral("Стр. %1 из %2").arg(page + 1).arg(pageCount()), false);
}

bool StockPages::paintAll()
{
    for (int page = 0; page < pageCount(); ++page) {
        // The canvas starts with its first page open, so a new one is asked for between pages and
        // not after the last, which would leave a blank sheet. A refusal ends the painting with
        // the remaining pages unpainted.
        if (page > 0 && !canvas_.newPage())
            return false;
        paintPage(page);
    }
    return true;
}

bool PrintStockList(QPagedPaintDevice& device, const StockListDocument& list)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PainterCanvas canvas(painter, device);
    StockPages pages(list, canvas);
    const bool painted = pages.paintAll();
    // end() stands first so that it runs even when painting failed; the other way round, && would
    // skip it. Success needs both.
    return painter.end() && painted;
}

} // namespace tallomir
