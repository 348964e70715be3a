#pragma once
// The stock list as a PDF file: the pages of the print layout (StockPages) on A4, portrait
// for the simple view and landscape for the extended one, made in memory.

#include "stocklist/StockListDocument.h"

#include <QByteArray>

namespace tallomir {

// Throws Error when Qt cannot paint (no QGuiApplication).
QByteArray StockPdf(const StockListDocument& list);

} // namespace tallomir
