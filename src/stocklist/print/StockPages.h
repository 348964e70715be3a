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
// The pages are laid out and painted on a PageCanvas: a printer's painter, or a PDF file.

#include "stocklist/StockListDocument.h"
#include "stocklist/print/PageCanvas.h"

#include <QPageLayout>
#include <QString>
#include <utility>
#include <vector>

class QPagedPaintDevice;

namespace tallomir {

// Portrait for the simple view, landscape for the extended one.
QPageLayout::Orientation PageOrientationOf(ViewMode view);

class StockPages {
public:
    // Lays `list` out on the pages of `canvas`; the list must outlive the pages.
    StockPages(const StockListDocument& list, PageCanvas& canvas);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The grid rows on page `page` (from 0): [first, last).
    std::pair<int, int> rowsOn(int page) const { return pages_[static_cast<std::size_t>(page)]; }
    // Paints page `page` on the canvas the pages were laid out for.
    void paintPage(int page);
    // Every page, one after the other; false when the canvas could not start a page.
    bool paintAll();

private:
    struct Column {
        double left = 0;
        double width = 0;
    };
    void layColumns();
    void paginate();
    void paintRow(int gridRow, double top);
    // Two texts of a header or footer line, one at each end; the one of `leftFirst` is cut last.
    void paintLeftAndRight(double baseline, const QString& left, const QString& right, bool leftFirst);

    const StockListDocument& list_;
    PageCanvas& canvas_;
    double width_ = 0;
    double height_ = 0;
    PageFont regular_;
    PageFont bold_;
    PageFont title_;
    PageFont small_;
    double rowHeight_ = 0;
    double baseline_ = 0;   // from a row's top
    double padding_ = 0;
    double indent_ = 0;
    double headerHeight_ = 0;
    double footerHeight_ = 0;
    std::vector<Column> columns_;
    std::vector<std::pair<int, int>> pages_;
};

// Prints `list` on `device` (a printer, or the print preview's) through a painter; false
// when the device could not be painted on.
bool PrintStockList(QPagedPaintDevice& device, const StockListDocument& list);

} // namespace tallomir
