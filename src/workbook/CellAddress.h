#pragma once
// Cell and range addresses in the A1 notation that the sheet files and range texts use.

#include <QStringView>
#include <cstdint>

namespace tallomir {

inline constexpr std::uint32_t MaxSheetRow = 1048576;
inline constexpr int MaxSheetColumn = 16384;

struct CellRect {
    std::uint32_t firstRow = 1;
    int firstColumn = 1;
    std::uint32_t lastRow = 1;
    int lastColumn = 1;
    bool operator==(const CellRect&) const = default;
};

// Writes the column's letters ("A", "AB") to `out` (room for 3) and returns their count.
int ColumnLetters(int column, char* out);

// Throws Error unless 1 <= row <= MaxSheetRow and 1 <= column <= MaxSheetColumn.
void CheckCell(std::uint32_t row, int column);

// "A1:H1", "d2:h40" or a single "C5"; corners in either order. Throws Error naming the text.
CellRect ParseRange(QStringView text);

} // namespace tallomir
