#pragma once
// A PDF file made directly: pages of text, filled rectangles and lines in DejaVu Sans
// (regular and bold), each font embedded whole as a TrueType font of two-byte glyph codes
// with a ToUnicode map, so that its text can be searched, copied and extracted. Written
// for the stock list's pages, which hold tens of thousands of short texts: each text is a
// few operators of a page's content stream, compressed when the page ends.

#include "stocklist/print/PageCanvas.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace tallomir {

class TrueTypeFont;

// The fonts of the pages; read once per process. Throws Error naming a missing file.
struct PdfFonts {
    std::shared_ptr<const TrueTypeFont> regular;
    std::shared_ptr<const TrueTypeFont> bold;
    static PdfFonts DejaVuSans();
};

class PdfCanvas : public PageCanvas {
public:
    // Pages of `pageSize` points with `margin` points on every side.
    PdfCanvas(QSizeF pageSize, double margin, PdfFonts fonts);
    ~PdfCanvas() override;

    QSizeF size() const override;
    double advance(const QString& text, const PageFont& font) override;
    double ascent(const PageFont& font) override;
    double descent(const PageFont& font) override;
    void fillRect(const QRectF& rect, const QColor& colour) override;
    void line(const QPointF& from, const QPointF& to) override;
    void text(const QPointF& at, const QString& text, const PageFont& font, const QColor& colour) override;
    bool newPage() override;

    // The whole file, the current page ended; `title` goes into its information.
    QByteArray finish(const QString& title);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tallomir
