#pragma once
// The stock list on paper: one page layout for the print preview, the printer and the PDF
// file. Each page has a header (the task's name, "Остатки на dd.mm.yyyy", the view), the
// caption row, as many rows of the list as fit, and a footer ("Стр. N из M", the time the
// list was refreshed). Headers and totals are bold on a light grey band that a black and
// white printer prints too, negative values bold (and red in colour), zeros grey. The
// columns fit the page's width: numbers, units and item numbers get the width of their
// widest text and are never cut, names take the rest and are cut with an ellipsis; when
// the numbers alone would not leave the names room the whole list gets a smaller font.
// A group or subgroup header never stands last on a page: it goes over with its rows.
//
// Painting needs Qt Gui (a QGuiApplication; the offscreen platform will do).

#include "stocklist/StockListDocument.h"

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

namespace tallomir {

// Portrait for the simple view, landscape for the extended one.
QPageLayout::Orientation PageOrientationOf(ViewMode view);

class StockPages {
public:
    // Lays `list` out on the pages of `device` (its paint area and resolution); the list
    // must outlive the pages.
    StockPages(const StockListDocument& list, QPaintDevice& device);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The grid rows on page `page` (from 0): [first, last).
    std::pair<int, int> rowsOn(int page) const { return pages_[static_cast<std::size_t>(page)]; }
    // Paints page `page` with a painter active on the device the pages were laid out for.
    void paintPage(QPainter& painter, int page) const;

private:
    struct Column {
        double left = 0;
        double width = 0;
    };
    void layColumns(QPaintDevice& device);
    void paginate(double pageHeight);
    void paintRow(QPainter& painter, int gridRow, double top) const;

    const StockListDocument& list_;
    double dpi_ = 72;   // device pixels per inch
    double width_ = 0;
    double height_ = 0;
    double scale_ = 1;   // the list's font size as a part of the normal one
    QFont regular_;
    QFont bold_;
    QFont title_;
    QFont small_;
    double rowHeight_ = 0;
    double ascent_ = 0;
    double padding_ = 0;
    double indent_ = 0;
    double headerHeight_ = 0;
    double footerHeight_ = 0;
    std::vector<Column> columns_;
    std::vector<std::pair<int, int>> pages_;
};

// Prints `list` on `device` (a printer, or a PDF writer), page after page; false when the
// device could not be painted on.
bool PrintStockList(QPagedPaintDevice& device, const StockListDocument& list);

} // namespace tallomir
