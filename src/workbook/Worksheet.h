#pragma once
// One new sheet of a workbook: cell values, column widths and range formats as the
// row writers give them, kept compactly until the workbook is saved.

#include "workbook/CellAddress.h"
#include "workbook/CellFormat.h"
#include "workbook/DeflateStream.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallomir {

class Worksheet;

// The most cells one range may format (a 54,000-row export formats 270,000 at once).
inline constexpr std::uint64_t MaxRangeCells = 16u << 20;

// A rectangle of one sheet; each setter changes that property of every cell in it and
// leaves the cells' other properties as they were (cells without a value are created).
class CellRange {
public:
    void setFillColor(int colorValue);                 // red + 256 * green + 65536 * blue
    void setHorizontalAlignment(HorizontalAlignment alignment);
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontColor(int colorValue);
    void setNumberFormatLocal(const QString& russianFormat);   // "0,000" = three decimals

    const CellRect& rect() const { return rect_; }

private:
    friend class Worksheet;
    CellRange(Worksheet& sheet, const CellRect& rect) : sheet_(&sheet), rect_(rect) {}
    // Changes every cell's format by `change`, named by `name` (the property and its value).
    template <typename Change> void apply(std::string_view name, Change change);

    Worksheet* sheet_;
    CellRect rect_;
};

class Worksheet {
public:
    Worksheet(QString name, FormatTable& formats) : name_(std::move(name)), formats_(&formats) {}

    const QString& name() const { return name_; }

    // Width in characters of the default font's digits, as a spreadsheet's ColumnWidth.
    void setColumnWidth(int column, double width);
    void setCellText(std::uint32_t row, int column, QStringView text);
    void setCellText(std::uint32_t row, int column, const QString& text) { setCellText(row, column, QStringView(text)); }
    void setCellNumber(std::uint32_t row, int column, double value);   // finite only

    CellRange range(QStringView a1Range) { return CellRange(*this, ParseRange(a1Range)); }
    CellRange range(const CellRect& rect);

    // The sheet's part, given each format's style index in the workbook.
    void writeXml(const std::vector<std::uint32_t>& styleOfFormat, bool selected, DeflateStream& out) const;

    // Figures for the benchmark and tests.
    std::size_t cellCount() const;

private:
    friend class CellRange;
    enum class Kind : std::uint8_t { Empty, Number, Text };
    struct Cell {
        std::uint16_t column;
        Kind kind;
        FormatId format;
        union {
            double number;
            struct {
                std::uint32_t offset, size;
            } text;
        };
    };
    // The cells of one row, left to right, in room the sheet hands out from large blocks:
    // no allocation of its own a row, nothing to free a row.
    struct Row {
        Cell* cells = nullptr;
        std::uint32_t count = 0;
        std::uint32_t room = 0;

        Cell* begin() const { return cells; }
        Cell* end() const { return cells + count; }
        bool empty() const { return count == 0; }
        std::size_t size() const { return count; }
        const Cell& front() const { return cells[0]; }
        const Cell& back() const { return cells[count - 1]; }
    };

    Cell& cell(std::uint32_t row, int column);
    Cell* newCells(std::uint32_t count);

    QString name_;
    FormatTable* formats_;
    std::vector<Row> rows_;              // index row - 1
    std::vector<std::unique_ptr<Cell[]>> cellBlocks_;
    Cell* unused_ = nullptr;             // the rest of the last block
    std::size_t unusedCount_ = 0;
    std::string texts_;                  // UTF-8 of every text cell, one after another
    std::vector<std::pair<int, double>> widths_;
};

} // namespace tallomir
