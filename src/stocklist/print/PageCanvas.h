#pragma once
// What the pages of the stock list are painted on, in points (1/72 inch) from the top left
// corner of the page's printable area: a printer's or the print preview's QPainter, or the
// PDF file's own writer (PdfCanvas). The layout measures its texts with the canvas it
// paints on, so a text that fits there fits.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tallomir {

struct PageFont {
    bool bold = false;
    double points = 8;
    bool operator==(const PageFont&) const = default;
};

class PageCanvas {
public:
    virtual ~PageCanvas() = default;

    // The printable area of a page.
    virtual QSizeF size() const = 0;
    // The width of `text` and the font's height above and below the baseline.
    virtual double advance(const QString& text, const PageFont& font) = 0;
    virtual double ascent(const PageFont& font) = 0;
    virtual double descent(const PageFont& font) = 0;

    virtual void fillRect(const QRectF& rect, const QColor& colour) = 0;
    // A thin black line.
    virtual void line(const QPointF& from, const QPointF& to) = 0;
    // `text` with its baseline starting at `at`.
    virtual void text(const QPointF& at, const QString& text, const PageFont& font, const QColor& colour) = 0;
    // Ends the page and starts the next; false when the device cannot.
    virtual bool newPage() = 0;

    // `text` cut at its end with "…" so that it is at most `width` wide.
    QString elided(const QString& text, const PageFont& font, double width);
};

} // namespace tallomir
