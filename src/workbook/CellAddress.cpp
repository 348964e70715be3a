/*
 * Turns column numbers into letters, checks cell positions against the sheet's limits and parses
 * ranges such as "B2:D10", one corner at a time. Rows and columns count from 1, and bad input to
 * CheckCell or ParseRange throws an Error.
 */
#include "workbook/CellAddress.h"

#include "common/Error.h"

#include <utility>

namespace tallomir {

int ColumnLetters(int column, char* out)
{
    char reversed[3];
    int count = 0;
    // There is no zero digit, hence n - 1: 28 gives "B", then 1 gives "A", reversed to "AB". At
    // most three letters are written, without a terminator; a column below 1 gives none.
    for (int n = column; n > 0 && count < 3; n = (n - 1) / 26)
        reversed[count++] = static_cast<char>('A' + (n - 1) % 26);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

void CheckCell(std::uint32_t row, int column)
{
    if (row < 1 || row > MaxSheetRow || column < 1 || column > MaxSheetColumn)
        throw Error(QStringLiteral("Ячейка вне листа: строка %1, столбец %2.").arg(row).arg(column));
}

namespace {

// Parses one "C5" corner; false when the text is not one.
bool ParseCorner(QStringView text, std::uint32_t& row, int& column)
{
    qsizetype i = 0;
    long long col = 0;
    while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128) {
        col = col * 26 + (text[i].toUpper().unicode() - u'A' + 1);
        // Checked at each letter, so a long text cannot overflow.
        if (col > MaxSheetColumn)
            return false;
        ++i;
    }
    if (i == 0 || i == text.size())
        return false;
    long long r = 0;
    for (; i < text.size(); ++i) {
        // isDigit also accepts digits of other scripts, which the second test refuses.
        if (!text[i].isDigit() || text[i].unicode() > u'9')
            return false;
        r = r * 10 + (text[i].unicode() - u'0');
        if (r > MaxSheetRow)
            return false;
    }
    if (r < 1)
        return false;
    row = static_cast<std::uint32_t>(r);
    column = static_cast<int>(col);
    return true;
}

} // namespace

CellRect ParseRange(QStringView text)
{
    CellRect rect;
    const qsizetype colon = text.indexOf(u':');
    // Without a colon both corners are the same cell.
    const QStringView first = colon < 0 ? text : text.left(colon);
    const QStringView last = colon < 0 ? text : text.mid(colon + 1);
    if (!ParseCorner(first, rect.firstRow, rect.firstColumn) || !ParseCorner(last, rect.lastRow, rect.lastColumn))
        throw Error(QStringLiteral("Неверный адрес диапазона ячеек: «%1».").arg(text.toString()));
    // Corners may come in any order: "D10:B2" becomes rows 2 to 10, columns 2 to 4.
    if (rect.firstRow > rect.lastRow)
        std::swap(rect.firstRow, rect.lastRow);
    if (rect.firstColumn > rect.lastColumn)
        std::swap(rect.firstColumn, rect.lastColumn);
    return rect;
}

} // namespace tallomir
