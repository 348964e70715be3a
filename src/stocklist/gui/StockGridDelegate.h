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

namespace tallomir {

class StockGridModel;

// One cell as the painter needs it. Rectangle edges as the grid gives them: R and B
// are one past the last pixel.
struct StockCell {
    int gridRow = 0;          // 0 = the caption row
    QRect rect;
    QString text;
    std::optional<RowKind> rowKind;   // none for captions and the fixed column
    CellAlignment alignment = CellAlignment::Right;   // the column's, from the column table
    bool fixed = false;       // caption row or the fixed column
    bool selected = false;
    bool focused = false;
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

void PaintStockCell(QPainter& painter, const StockCell& cell, const QPalette& palette, QFont font,
                    const QStyle* style, const QWidget* widget);

class StockGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StockGridDelegate(const StockGridModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const StockGridModel& model_;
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
