/*
 * Turns a stock list into PDF bytes in memory: the overload without a size picks A4 turned to suit
 * the view, the other lays out, paints and finishes the document.
 */
#include "stocklist/print/StockPdf.h"

#include "stocklist/print/PdfCanvas.h"
#include "stocklist/print/StockPages.h"

#include <QPageSize>

namespace tallomir {

namespace {

constexpr double MarginPoints = 10 / 25.4 * 72;   // 10 mm

} // namespace

QByteArray StockPdf(const StockListDocument& list)
{
    // A4 is 595 by 842 points here; transposed, 842 by 595.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    return StockPdf(list, PageOrientationOf(list.view) == QPageLayout::Landscape ? a4.transposed() : a4);
}

QByteArray StockPdf(const StockListDocument& list, QSizeF pageSize)
{
    PdfCanvas canvas(pageSize, MarginPoints, PdfFonts::DejaVuSans());
    StockPages pages(list, canvas);
    pages.paintAll();
    return canvas.finish(DocumentTitle(list));
}

} // namespace tallomir
