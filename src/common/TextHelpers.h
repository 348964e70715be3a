#pragma once
// Text helpers shared by every part of the program.

#include <QByteArray>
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

// ThreeDecimalNumber(FormatThreeDecimals(value)), the very double, made without the text.
std::optional<double> ThreeDecimalValue(double value);

// A name as the program's messages quote it: «name».
QString InQuotes(const QString& name);

// Text of the accounting tables: code page 866 bytes to Unicode.
QString OemToAnsiText(QByteArrayView oemBytes);

// Case folding for matching: Cyrillic capitals (Ё included) to small letters through
// the two fixed 33-letter alphabets, then the whole text lower-cased.
QString FoldCase(const QString& text);

// A cell of linear TSV, appended in UTF-8: a tab or line break inside a name must not
// split its row, so tab, line feed, carriage return and backslash are written \t, \n, \r
// and \\. A surrogate without its pair is written "?", as QString::toUtf8 writes it.
void AppendTsvCell(QByteArray& utf8, QStringView text);
// The text of such a cell; nullopt when it holds a backslash that none of the four begins.
std::optional<QString> TsvCellText(QStringView cell);

} // namespace tallomir
