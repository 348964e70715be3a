#pragma once
// The stock list as a PDF file: the pages of the print layout (StockPages) on A4, portrait
// for the simple view and landscape for the extended one, made in memory by our own PDF
// writer (PdfCanvas) in DejaVu Sans; no display and no QGuiApplication needed.

#include "stocklist/StockListDocument.h"

#include <QByteArray>
#include <QSizeF>

namespace tallomir {

// Throws Error when a font file is missing or unreadable.
QByteArray StockPdf(const StockListDocument& list);
// The same on pages of `pageSize` points (a printer's paper in its orientation).
QByteArray StockPdf(const StockListDocument& list, QSizeF pageSize);

} // namespace tallomir
