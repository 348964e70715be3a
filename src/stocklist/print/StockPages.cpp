#include "stocklist/print/StockPages.h"

#include "stocklist/RowKind.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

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

QFont ListFont(double points, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The width of texts of a few distinct characters (numbers, units, item numbers),
// summed from each character's advance: a list of 50,000 rows is measured at once.
class Advances {
public:
    explicit Advances(const QFontMetricsF& metrics) : metrics_(metrics) { latin_.fill(-1); }

    double of(const QString& text)
    {
        double width = 0;
        for (const QChar c : text) {
            if (c.unicode() < latin_.size()) {
                double& known = latin_[c.unicode()];
                if (known < 0)
                    known = metrics_.horizontalAdvance(c);
                width += known;
            } else {
                width += metrics_.horizontalAdvance(c);
            }
        }
        return width;
    }

private:
    const QFontMetricsF& metrics_;
    std::array<double, 0x500> latin_;   // Latin and Cyrillic
};

} // namespace

QPageLayout::Orientation PageOrientationOf(ViewMode view)
{
    return view == ViewMode::Extended ? QPageLayout::Landscape : QPageLayout::Portrait;
}

StockPages::StockPages(const StockListDocument& list, QPaintDevice& device)
    : list_(list), dpi_(device.logicalDpiY()), width_(device.width()), height_(device.height())
{
    const auto points = [this](double value) { return value * dpi_ / 72.0; };
    regular_ = ListFont(NormalPoints, false);
    bold_ = ListFont(NormalPoints, true);
    title_ = ListFont(TitlePoints, true);
    small_ = ListFont(SmallPoints, false);
    padding_ = points(2);
    layColumns(device);
    regular_.setPointSizeF(NormalPoints * scale_);
    bold_.setPointSizeF(NormalPoints * scale_);
    const QFontMetricsF metrics(bold_, &device);
    rowHeight_ = std::ceil(metrics.height() * 1.3);
    ascent_ = (rowHeight_ - metrics.height()) / 2 + metrics.ascent();
    indent_ = points(8) * scale_;
    const QFontMetricsF title(title_, &device);
    const QFontMetricsF small(small_, &device);
    headerHeight_ = title.height() + small.height() * 1.2 + points(6);
    footerHeight_ = small.height() + points(6);
    paginate(height_);
}

void StockPages::layColumns(QPaintDevice& device)
{
    const ColumnTable& table = ColumnTableOf(list_.view);
    columns_.assign(static_cast<std::size_t>(table.count()), Column{});
    // Measured on the device the pages go to, so that what fits here fits there.
    const QFontMetricsF metrics(bold_, &device);
    const double pageWidth = width_;
    Advances advances(metrics);
    const int name = table.nameColumn();
    double others = 0;
    for (int column = 0; column < table.count(); ++column) {
        if (column == name)
            continue;
        double widest = 0;
        for (std::size_t row = 0; row < list_.rows.size(); ++row)
            widest = std::max(widest, advances.of(ShownCellText(table, list_.rows[row], static_cast<int>(row), column)));
        // A point more than the widest text: its characters' advances, summed, may round.
        columns_[static_cast<std::size_t>(column)].width = widest + 2 * padding_ + dpi_ / 72.0;
        others += columns_[static_cast<std::size_t>(column)].width;
    }
    const double room = pageWidth * (1 - NameShare);
    if (others > room) {
        scale_ = std::max(SmallestScale, room / others);
        for (Column& column : columns_)
            column.width *= scale_;
        others *= scale_;
    }
    if (name >= 0)
        columns_[static_cast<std::size_t>(name)].width = std::max(0.0, pageWidth - others);
    double left = 0;
    for (Column& column : columns_) {
        column.left = left;
        left += column.width;
    }
}

void StockPages::paginate(double pageHeight)
{
    pages_.clear();
    const int rows = static_cast<int>(list_.rows.size());
    const double room = pageHeight - headerHeight_ - footerHeight_ - rowHeight_;
    const int perPage = std::max(1, static_cast<int>(std::floor(room / rowHeight_)));
    const int name = ColumnTableOf(list_.view).nameColumn();
    const auto kindOf = [&](int row) {
        const auto& cells = list_.rows[static_cast<std::size_t>(row)];
        return name >= 0 && name < static_cast<int>(cells.size()) ? RowKindOf(cells[static_cast<std::size_t>(name)])
                                                                  : std::nullopt;
    };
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

void StockPages::paintRow(QPainter& painter, int gridRow, double top) const
{
    const ColumnTable& table = ColumnTableOf(list_.view);
    const StockGridModel::Row& cells = list_.rows[static_cast<std::size_t>(gridRow)];
    const int name = table.nameColumn();
    const bool caption = gridRow == 0;
    const std::optional<RowKind> kind =
        caption || name < 0 || name >= static_cast<int>(cells.size()) ? std::nullopt
                                                                       : RowKindOf(cells[static_cast<std::size_t>(name)]);
    const bool banded = caption || (kind && *kind != RowKind::Item);
    if (banded)
        painter.fillRect(QRectF(0, top, width_, rowHeight_), caption ? CaptionBand : RowBand);
    for (int column = 0; column < table.count(); ++column) {
        QString text = ShownCellText(table, cells, gridRow, column);
        if (text.isEmpty())
            continue;
        const StockColumn& entry = table.at(column);
        const Column& place = columns_[static_cast<std::size_t>(column)];
        bool bold = banded;
        QColor colour = Qt::black;
        if (!caption && column != name) {
            if (text.contains(u'-')) {
                bold = true;
                colour = NegativeText;
            } else if (text == QStringLiteral("0,000")) {
                colour = ZeroText;
            }
        }
        painter.setFont(bold ? bold_ : regular_);
        painter.setPen(colour);
        const QFontMetricsF metrics(painter.font(), painter.device());
        double left = place.left + padding_;
        double room = place.width - 2 * padding_;
        if (column == name && !caption) {
            left += IndentSteps(kind) * indent_;
            room -= IndentSteps(kind) * indent_;
        }
        double width = metrics.horizontalAdvance(text);
        if (width > room) {
            text = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, room));
            width = metrics.horizontalAdvance(text);
        }
        double x = left;
        if (caption || entry.alignment == CellAlignment::Centred)
            x = left + std::max(0.0, (room - width) / 2);
        else if (entry.alignment == CellAlignment::Right)
            x = left + std::max(0.0, room - width);
        painter.drawText(QPointF(x, top + ascent_), text);
    }
}

void StockPages::paintPage(QPainter& painter, int page) const
{
    const QFontMetricsF title(title_, painter.device());
    const QFontMetricsF small(small_, painter.device());
    painter.setPen(Qt::black);
    painter.setFont(title_);
    painter.drawText(QPointF(0, title.ascent()), title.elidedText(list_.taskName, Qt::ElideRight, width_));
    painter.setFont(small_);
    const double second = title.height() + small.ascent();
    const QString date = QStringLiteral("Остатки на ") + list_.balanceDate;
    const QString view = ViewCaption(list_.view);
    painter.drawText(QPointF(0, second), date);
    painter.drawText(QPointF(width_ - small.horizontalAdvance(view), second), view);

    const auto [first, last] = rowsOn(page);
    double top = headerHeight_;
    if (!list_.rows.empty()) {
        paintRow(painter, 0, top);
        top += rowHeight_;
    }
    for (int row = std::max(first, 1); row < last; ++row) {
        paintRow(painter, row, top);
        top += rowHeight_;
    }
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(QPointF(0, top), QPointF(width_, top));

    painter.setFont(small_);
    painter.setPen(Qt::black);
    const double footer = height_ - small.descent();
    const QString refreshed = QStringLiteral("Обновлено ") + list_.refreshed.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const QString number = QStringLiteral("Стр. %1 из %2").arg(page + 1).arg(pageCount());
    painter.drawText(QPointF(0, footer), refreshed);
    painter.drawText(QPointF(width_ - small.horizontalAdvance(number), footer), number);
}

bool PrintStockList(QPagedPaintDevice& device, const StockListDocument& list)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const StockPages pages(list, device);
    for (int page = 0; page < pages.pageCount(); ++page) {
        if (page > 0 && !device.newPage())
            return false;
        pages.paintPage(painter, page);
    }
    return painter.end();
}

} // namespace tallomir
