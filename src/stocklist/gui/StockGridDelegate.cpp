#include "stocklist/gui/StockGridDelegate.h"

#include "stocklist/ChangeMarks.h"
#include "stocklist/StockGridModel.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace tallomir {

namespace {

// Where a name starts for each row kind (right of the icons of the headers).
int KindIndent(RowKind kind)
{
    switch (kind) {
    case RowKind::Item: return 60;
    case RowKind::GroupHeader:
    case RowKind::GroupTotal: return 20;
    case RowKind::SubgroupHeader:
    case RowKind::SubgroupTotal: return 40;
    }
    // A kind without a case above gets no indent: its text starts at the cell's left edge.
    return 0;
}

bool IsHeaderOrTotal(const std::optional<RowKind>& kind)
{
    return kind && *kind != RowKind::Item;
}

// StockCellBold of a cell drawn as `column` draws its cells, with the kind, row and text given.
bool BoldText(const StockCell& column, const std::optional<RowKind>& kind, int gridRow, QStringView text)
{
    if (column.fixed || IsHeaderOrTotal(kind))
        return true;
    return column.alignment != CellAlignment::ByRowKind && gridRow != 0 && text.contains(u'-');
}

// A folder: the group icon is a closed yellow folder, the subgroup icon a smaller
// green one with a sheet in it.
QPixmap FolderIcon(const QColor& fill, bool withSheet)
{
    // A new pixmap has undefined contents, so it is cleared first. An outlined drawRect covers one
    // pixel more than its width and height: the body spans x 1 to 14 and y 5 to 14, which still
    // fits into 16 x 16.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor outline = fill.darker(220);
    p.setPen(outline);
    p.setBrush(fill.darker(115));
    p.drawRect(1, 3, 6, 2);             // the tab
    p.setBrush(fill);
    p.drawRect(1, 5, 13, 9);            // the body
    p.setPen(fill.lighter(140));
    p.drawLine(2, 6, 13, 6);
    if (withSheet) {
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawRect(7, 1, 6, 8);
        p.drawLine(8, 3, 12, 3);
        p.drawLine(8, 5, 12, 5);
        p.setPen(outline);
        p.setBrush(fill);
        // The front of the folder is drawn again from y = 8, over the lower edge of the sheet, so
        // that the sheet seems to stick out of it.
        p.drawRect(1, 8, 13, 6);
    }
    return pixmap;
}

// Widths of texts in one font, summed from the widths of their characters: an estimate
// within a pixel (no text layout, no kerning), ahead of the exact measure of the widest.
class CharacterWidths {
public:
    explicit CharacterWidths(const QFont& font) : metrics_(font), exactMetrics_(font) { cached_.fill(-1); }

    double estimate(QStringView text)
    {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code >= cached_.size()) {
                sum += metrics_.horizontalAdvance(c);
                continue;
            }
            if (cached_[code] < 0)
                cached_[code] = static_cast<float>(metrics_.horizontalAdvance(c));
            sum += cached_[code];
        }
        return sum;
    }
    int exact(const QString& text) const { return exactMetrics_.horizontalAdvance(text); }

private:
    QFontMetricsF metrics_;
    QFontMetrics exactMetrics_;
    std::array<float, 0x500> cached_{};   // Latin and Cyrillic
};

// The mark of a change in the free space left of a number that ends at `textLeft`: an
// arrow up (green) or down (red), or a blue dot for an item new in the list; as high as
// a digit of the cell's font. Nothing where it would not fit beside the number.
void PaintChangeMark(QPainter& painter, const GridMark& mark, const QRect& cell, int textLeft, const QFont& font,
                     bool selected, const QPalette& palette)
{
    const QFontMetrics metrics(font);
    const int size = std::max(5, metrics.ascent() * 2 / 3);
    const int right = textLeft - std::max(2, size / 3);
    const int left = right - size;
    if (left < cell.left() + 2)
        return;
    const int top = cell.top() + 2 + metrics.ascent() - size;
    QColor colour = mark.mark == ChangeMark::Up     ? QColor(0, 140, 0)
                    : mark.mark == ChangeMark::Down ? QColor(210, 0, 0)
                                                    : QColor(0, 90, 210);
    if (selected)
        colour = palette.color(QPalette::HighlightedText);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QRectF box(left, top, size, size);
    if (mark.mark == ChangeMark::New) {
        painter.drawEllipse(box.adjusted(size / 6.0, size / 6.0, -size / 6.0, -size / 6.0));
    } else {
        const bool up = mark.mark == ChangeMark::Up;
        const QPointF tip(box.center().x(), up ? box.top() : box.bottom());
        const QPointF baseLeft(box.left(), up ? box.bottom() : box.top());
        const QPointF baseRight(box.right(), up ? box.bottom() : box.top());
        painter.drawPolygon(QPolygonF{tip, baseLeft, baseRight});
    }
    painter.restore();
}

} // namespace

StockCell StockCellAt(const StockGridModel& model, int column, int gridRow)
{
    const StockColumn& entry = ColumnTableOf(model.view()).at(column);
    StockCell cell;
    cell.gridRow = gridRow;
    cell.text = model.cell(column, gridRow);
    // The kind is read from the row itself, so cells may be painted in any order.
    cell.rowKind = entry.fixed ? std::nullopt : StockRowKind(model, gridRow);
    cell.alignment = entry.alignment;
    cell.numeric = entry.numeric;
    cell.fixed = entry.fixed;
    return cell;
}

bool StockCellBold(const StockCell& cell)
{
    return BoldText(cell, cell.rowKind, cell.gridRow, cell.text);
}

QString ShownNumberText(const QString& text, int cellWidth, const QFontMetrics& metrics)
{
    // Drawn from 2 pixels in when wider than its place: whole while it ends inside the cell.
    if (metrics.horizontalAdvance(text) <= cellWidth - 3)
        return text;
    const int hash = std::max(1, metrics.horizontalAdvance(u'#'));
    return QString(std::max(1, (cellWidth - StockCellMargins) / hash), u'#');
}

std::vector<int> StockColumnTextWidths(const StockGridModel& model, const QFont& font)
{
    const ColumnTable& table = ColumnTableOf(model.view());
    QFont boldFont = font;
    boldFont.setBold(true);
    CharacterWidths regular(font), bold(boldFont);
    std::vector<int> widths(static_cast<std::size_t>(table.count()), 0);
    const int rows = model.rows();
    const int nameColumn = table.nameColumn();
    // Each row's kind read once, and its cells without a copy: a large grid is gone
    // through once for every column.
    const std::vector<StockGridModel::Row>& cells = model.allRows();
    std::vector<std::optional<RowKind>> kinds(static_cast<std::size_t>(rows));
    for (int row = 1; row < rows; ++row)
        kinds[std::size_t(row)] = StockRowKind(model, row);
    std::vector<double> estimates(static_cast<std::size_t>(rows));   // of one column at a time

    for (int column = 0; column < table.count(); ++column) {
        int widest = bold.exact(model.cell(column, 0));   // the caption, bold
        if (column != nameColumn) {
            const StockCell drawn = StockCellAt(model, column, 0);   // how the column draws
            static const QString none;
            const QString* text = &none;
            const auto widthsOf = [&](int row) -> CharacterWidths& {
                const StockGridModel::Row& cellsOfRow = cells[std::size_t(row)];
                text = column < cellsOfRow.size() ? &cellsOfRow[column] : &none;
                const std::optional<RowKind> kind = drawn.fixed ? std::nullopt : kinds[std::size_t(row)];
                return BoldText(drawn, kind, row, *text) ? bold : regular;
            };
            // Estimated for every row, measured exactly for those near the widest: a large
            // grid costs a sum over its characters, not a text layout per cell. Where more
            // are near the widest than are measured, the estimate stands, a pixel over.
            double estimated = 0;
            for (int row = 1; row < rows; ++row) {
                CharacterWidths& measure = widthsOf(row);
                estimates[std::size_t(row)] = measure.estimate(*text);
                estimated = std::max(estimated, estimates[std::size_t(row)]);
            }
            constexpr int MostMeasured = 256;
            int measured = 0;
            for (int row = 1; row < rows && measured < MostMeasured; ++row) {
                if (estimates[std::size_t(row)] < estimated - 2)
                    continue;
                CharacterWidths& measure = widthsOf(row);
                if (text->isEmpty())
                    continue;
                widest = std::max(widest, measure.exact(*text));
                ++measured;
            }
            if (measured == MostMeasured)
                widest = std::max(widest, static_cast<int>(std::ceil(estimated)) + 1);
        }
        widths[std::size_t(column)] = widest + StockCellMargins;
    }
    return widths;
}

int StockNameLeastWidth(const QFont& font)
{
    constexpr int characters = 20;
    return KindIndent(RowKind::Item) + characters * QFontMetrics(font).averageCharWidth() + StockCellMargins;
}

const StockGridIcons& StockGridIcons::instance()
{
    // Built at the first call and not at program start, because a QPixmap needs a running GUI
    // application.
    static const StockGridIcons icons{FolderIcon(QColor(240, 200, 60), false),
                                      FolderIcon(QColor(120, 190, 100), true)};
    return icons;
}

std::optional<RowKind> StockRowKind(const StockGridModel& model, int gridRow)
{
    if (gridRow <= 0)
        return std::nullopt;
    return RowKindOf(model.cell(ColumnTableOf(model.view()).nameColumn(), gridRow));
}

void PaintStockCell(QPainter& painter, const StockCell& cell, const QPalette& palette, QFont font,
                    const QStyle* style, const QWidget* widget)
{
    const int L = cell.rect.x();
    const int T = cell.rect.y();
    const int R = L + cell.rect.width();
    const int B = T + cell.rect.height();
    const QString& X = cell.text;
    const std::optional<RowKind>& kind = cell.rowKind;

    painter.save();
    painter.setClipRect(cell.rect, Qt::IntersectClip);

    QColor background;
    if (cell.fixed) {
        background = palette.color(QPalette::Button);
    } else {
        background = palette.color(IsHeaderOrTotal(kind) ? QPalette::Button : QPalette::Base);
        if (cell.selected)
            background = palette.color(QPalette::Highlight);
    }
    font.setBold(StockCellBold(cell));
    painter.fillRect(cell.rect, background);

    const QColor black(0, 0, 0);
    const QColor textColour = cell.selected ? palette.color(QPalette::HighlightedText) : black;
    // Texts are placed by their top-left corner, as the grid's own canvas does.
    auto draw = [&](int x, int y, const QString& text, const QColor& colour) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
    };
    auto widthOf = [&](const QString& text) { return QFontMetrics(font).horizontalAdvance(text); };

    if (cell.alignment == CellAlignment::ByRowKind) {
        if (!kind) {
            if (cell.fixed) {
                const int w = widthOf(X);
                if (w < R - L)
                    draw(L + 2 + (R - L - w) / 2, T + 2, X, black);
                else
                    draw(L + 2, T + 2, X, black);
            } else {
                draw(L + 2, T + 1, X, textColour);
            }
        } else {
            // The kind letter itself is never shown.
            draw(L + KindIndent(*kind), T + 1, X.mid(1), textColour);
        }
        if (kind == RowKind::GroupHeader)
            painter.drawPixmap(L + 2, T + 1, StockGridIcons::instance().group);
        else if (kind == RowKind::SubgroupHeader)
            painter.drawPixmap(L + 22, T + 1, StockGridIcons::instance().subgroup);
    } else {
        QColor colour = textColour;
        if (cell.gridRow != 0 && X.contains(u'-'))
            colour = QColor(255, 0, 0);
        else if (X == u"0,000" && !cell.selected)
            colour = palette.color(QPalette::Disabled, QPalette::Text);
        const QString shown = cell.numeric && cell.gridRow != 0 ? ShownNumberText(X, R - L, QFontMetrics(font)) : X;
        const int A = R - L - 5;
        const int w = widthOf(shown);
        int x = R - w - 5;
        if (w >= A)
            x = L + 2;
        else if (cell.gridRow == 0 || cell.alignment == CellAlignment::Centred)
            x = L + 2 + (A - w) / 2;
        draw(x, T + 2, shown, colour);
        if (cell.mark)
            PaintChangeMark(painter, *cell.mark, cell.rect, x, font, cell.selected, palette);
    }

    if (cell.fixed) {
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(L, B - 1, L, T);
        painter.drawLine(L, T, R - 1, T);
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(L + 1, B - 1, R - 1, B - 1);
        painter.drawLine(R - 1, B - 1, R - 1, T);
    }

    if (cell.focused && style) {
        QStyleOptionFocusRect focus;
        focus.rect = cell.rect;
        focus.palette = palette;
        focus.backgroundColor = background;
        focus.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, widget);
    }
    painter.restore();
}

// Only a reference to the model is kept, so the model must outlive the delegate.
StockGridDelegate::StockGridDelegate(const StockGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

void StockGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ColumnTable& table = ColumnTableOf(model_.view());
    if (index.column() < 0 || index.column() >= table.count())
        return;
    StockCell cell = StockCellAt(model_, index.column(), StockGridModel::gridRow(index));
    cell.rect = option.rect;
    cell.selected = !cell.fixed && option.state.testFlag(QStyle::State_Selected);
    cell.focused = !cell.fixed && option.state.testFlag(QStyle::State_HasFocus);
    if (marks_ && index.column() == marks_->markColumn(model_))
        cell.mark = marks_->markOf(model_, cell.gridRow);
    const QWidget* widget = option.widget;
    PaintStockCell(*painter, cell, option.palette, option.font, widget ? widget->style() : nullptr, widget);
}

bool StockGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && marks_ && index.isValid()) {
        if (const GridMark* mark = marks_->markOf(model_, StockGridModel::gridRow(index))) {
            QToolTip::showText(event->globalPos(), mark->tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

StockGridHeader::StockGridHeader(const StockGridModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), model_(model)
{
}

void StockGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const ColumnTable& table = ColumnTableOf(model_.view());
    if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= table.count())
        return;
    StockCell cell;
    // The row kind stays empty, so a ByRowKind column takes the centred caption branch of the
    // painter; row 0 centres the captions of the other columns.
    cell.gridRow = 0;
    cell.rect = rect;
    cell.text = model_.cell(logicalIndex, 0);
    cell.alignment = table.at(logicalIndex).alignment;
    cell.fixed = true;
    PaintStockCell(*painter, cell, palette(), font(), style(), this);
}

} // namespace tallomir
