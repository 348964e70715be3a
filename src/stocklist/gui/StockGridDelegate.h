#pragma once
// Drawing of the stock grid (DataGrid): header, item and total rows by kind, indents,
// right-aligned numbers, red negatives and grey zeros. The caption row is the grid's
// horizontal header and is drawn by StockGridHeader with the same cell painter.

#include "stocklist/RowKind.h"
#include "stocklist/StockColumns.h"

#include <QHeaderView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class QFontMetrics;

namespace tallomir {

class GridChangeMarks;
struct GridMark;
class StockGridModel;

// One cell as the painter needs it. Rectangle edges as the grid gives them: R and B
// are one past the last pixel.
struct StockCell {
    int gridRow = 0;          // 0 = the caption row
    QRect rect;
    QString text;
    std::optional<RowKind> rowKind;   // none for captions and the fixed column
    CellAlignment alignment = CellAlignment::Right;   // the column's, from the column table
    bool numeric = false;     // a number: shown whole or as "###", never a part of it
    bool fixed = false;       // caption row or the fixed column
    bool selected = false;
    bool focused = false;
    // The change since the previous list drawn beside the number; none for most cells.
    const GridMark* mark = nullptr;
};

// The two row icons (group, subgroup), 16 x 16, drawn once.
struct StockGridIcons {
    QPixmap group;
    QPixmap subgroup;
    static const StockGridIcons& instance();
};

// The kind of a grid row, from the first character of its name (none for the caption
// row and for an empty name).
std::optional<RowKind> StockRowKind(const StockGridModel& model, int gridRow);

// The cell of `model` at `column` and `gridRow` with its text, kind and column's drawing,
// without a place on screen or a state.
StockCell StockCellAt(const StockGridModel& model, int column, int gridRow);

// Whether a cell's text is drawn bold: in the caption row and the fixed column, in
// headers and totals, and a negative number.
bool StockCellBold(const StockCell& cell);

// What the painter leaves free around a text in a cell: 2 pixels on the left, 5 on the
// right and one for the grid line, so a text of this much less than the column's width
// is shown whole and in its place.
inline constexpr int StockCellMargins = 8;

// The text a number cell `cellWidth` pixels wide shows: the number when it is whole
// there, otherwise as many "#" as fit, as a spreadsheet does.
QString ShownNumberText(const QString& text, int cellWidth, const QFontMetrics& metrics);

// For each column of `model`'s view, the width that shows every text of it whole as the
// painter draws it in `font` (bold where StockCellBold says), margins included: the
// caption, and every cell but the names of the name column.
std::vector<int> StockColumnTextWidths(const StockGridModel& model, const QFont& font);

// What of the name column stays when it makes room for numbers: an item's indent and the
// first 20 average characters of its name in `font`, margins included.
int StockNameLeastWidth(const QFont& font);

void PaintStockCell(QPainter& painter, const StockCell& cell, const QPalette& palette, QFont font,
                    const QStyle* style, const QWidget* widget);

class StockGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StockGridDelegate(const StockGridModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The marks of the rows that changed since the previous list; none when null.
    void setMarks(const GridChangeMarks* marks) { marks_ = marks; }
    // A marked row tells its change ("было 410,000 — стало 398,000") in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const StockGridModel& model_;
    const GridChangeMarks* marks_ = nullptr;
};

// The caption row: fixed cells, bold, centred, raised frames.
class StockGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit StockGridHeader(const StockGridModel& model, QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const StockGridModel& model_;
};

} // namespace tallomir
