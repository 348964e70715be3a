#pragma once
// Text helpers shared by every part of the program.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace tallomir {

// A number as the program shows it: "," as the decimal separator and exactly three
// fractional digits, cut (never rounded). Rendered with 15 significant digits in fixed
// notation, so floating-point noise and very large or small numbers never show an
// exponent; a result that would read "-0,000" is "0,000".
QString FormatThreeDecimals(double value);

// The number a text of FormatThreeDecimals shows ("-1234,500" is -1234.5): an optional
// "-", digits, "," and three digits, nothing else. None for any other text ("", "inf",
// "nan", a name), which stays a text wherever it goes.
std::optional<double> ThreeDecimalNumber(QStringView text);

// Text of the accounting tables: code page 866 bytes to Unicode.
QString OemToAnsiText(QByteArrayView oemBytes);

// Case folding for matching: Cyrillic capitals (Ё included) to small letters through
// the two fixed 33-letter alphabets, then the whole text lower-cased.
QString FoldCase(const QString& text);

} // namespace tallomir
