/*
 * Paints the cells of the stock grid and of its caption row with one painter, PaintStockCell. The
 * delegate's paint and the header's paintSection each fill a StockCell from the model, using the
 * column table of the view the model has at that moment, and hand it over. The painter then lays
 * down background, text, row icon, raised frame and focus frame, in that order, so that later
 * parts lie on top. The row kind decides indent, icon and emphasis, while number texts are
 * coloured by what they contain.
 */
#include "stocklist/gui/StockGridDelegate.h"

#include "stocklist/StockGridModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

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

} // namespace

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
    // Intersecting keeps the clip the view may have set already; long texts are cut at the cell's
    // edge. The restore() at the end undoes both clip and pen changes.
    painter.setClipRect(cell.rect, Qt::IntersectClip);

    QColor background;
    if (cell.fixed) {
        background = palette.color(QPalette::Button);
        font.setBold(true);
    } else {
        const bool emphasised = IsHeaderOrTotal(kind);
        background = palette.color(emphasised ? QPalette::Button : QPalette::Base);
        // Selection changes only the background below, so a selected header or total row stays
        // bold.
        font.setBold(emphasised);
        if (cell.selected)
            background = palette.color(QPalette::Highlight);
    }
    painter.fillRect(cell.rect, background);

    const QColor black(0, 0, 0);
    const QColor textColour = cell.selected ? palette.color(QPalette::HighlightedText) : black;
    // Texts are placed by their top-left corner, as the grid's own canvas does.
    auto draw = [&](int x, int y, const QString& text, const QColor& colour) {
        // The font is captured by reference: bold set later for a negative number counts here and
        // in widthOf alike.
        painter.setFont(font);
        painter.setPen(colour);
        // drawText takes the start of the baseline, hence the ascent added to the top edge.
        painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
    };
    auto widthOf = [&](const QString& text) { return QFontMetrics(font).horizontalAdvance(text); };

    if (cell.alignment == CellAlignment::ByRowKind) {
        if (!kind) {
            if (cell.fixed) {
                // In a section 100 wide, a caption 40 wide starts at 2 + (100 - 40) / 2 = 32. One
                // that does not fit starts at the left margin, so its beginning stays readable.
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
        // An empty kind compares unequal to both values, so captions get no icon. The 16 pixel
        // icons end before the name: 2 + 16 is below the group indent of 20, and 22 + 16 below the
        // subgroup indent of 40.
        if (kind == RowKind::GroupHeader)
            painter.drawPixmap(L + 2, T + 1, StockGridIcons::instance().group);
        else if (kind == RowKind::SubgroupHeader)
            painter.drawPixmap(L + 22, T + 1, StockGridIcons::instance().subgroup);
    } else {
        QColor colour = textColour;
        // A hyphen anywhere in the text counts, and red wins over the selection's text colour. Row
        // 0 is left out so that a hyphenated caption stays black. Bold has to be set before the
        // width is measured below, as bold text is wider.
        if (cell.gridRow != 0 && X.contains(u'-')) {
            font.setBold(true);
            colour = QColor(255, 0, 0);
        } else if (X == u"0,000" && !cell.selected) {
            // Only this exact text counts as zero; on a selected cell it keeps the highlighted
            // text colour.
            colour = palette.color(QPalette::Disabled, QPalette::Text);
        }
        // In a cell 80 wide, A is 75. A text 30 wide starts at 80 - 30 - 5 = 45 when right-aligned
        // and at 2 + (75 - 30) / 2 = 24 when centred. From a width of 75 on it starts at the left
        // margin, which keeps the leading digits in sight.
        const int A = R - L - 5;
        const int w = widthOf(X);
        if (w >= A)
            draw(L + 2, T + 2, X, colour);
        else if (cell.gridRow == 0 || cell.alignment == CellAlignment::Centred)
            draw(L + 2 + (A - w) / 2, T + 2, X, colour);
        else
            draw(R - w - 5, T + 2, X, colour);
    }

    if (cell.fixed) {
        // The right and bottom edges are drawn at R - 1 and B - 1, the last pixels inside the
        // cell. The dark lines come second, so the top right corner ends dark, while the bottom
        // left one stays light.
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
        // Some styles draw the focus frame only when the keyboard state is set as well.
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
    const StockColumn& column = table.at(index.column());
    StockCell cell;
    cell.gridRow = StockGridModel::gridRow(index);
    cell.rect = option.rect;
    cell.text = model_.cell(index.column(), cell.gridRow);
    // The kind is read from the row itself, so cells may be painted in any order.
    cell.rowKind = column.fixed ? std::nullopt : StockRowKind(model_, cell.gridRow);
    cell.alignment = column.alignment;
    cell.fixed = column.fixed;
    // Cells of the fixed column never show selection or focus, whatever state the view passes in.
    cell.selected = !cell.fixed && option.state.testFlag(QStyle::State_Selected);
    cell.focused = !cell.fixed && option.state.testFlag(QStyle::State_HasFocus);
    const QWidget* widget = option.widget;
    PaintStockCell(*painter, cell, option.palette, option.font, widget ? widget->style() : nullptr, widget);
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
