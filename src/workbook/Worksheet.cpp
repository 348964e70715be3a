#include "workbook/Worksheet.h"

#include "common/Error.h"
#include "workbook/SheetXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tallomir {

namespace {

// Excel stores a ColumnWidth w of the default Calibri 11 (digits 7 px, padding 5 px) as
// whole pixels converted back to characters in 1/256 steps; doing the same here makes a
// width read back as the width given.
double StoredColumnWidth(double width)
{
    // Width 41 gives 41 * 7 + 5 = 292 pixels; 292 / 7 * 256 is 10678.86, cut to 10678, so
    // 41.7109375 is stored. Below 1 the padding shrinks with the width; both formulas meet at 12
    // pixels for width 1.
    constexpr double digit = 7, padding = 5;
    if (width <= 0)
        return 0;
    const int pixels = width < 1 ? static_cast<int>(width * (digit + padding) + 0.5)
                                 : static_cast<int>(width * digit + 0.5) + static_cast<int>(padding);
    return std::floor(pixels / digit * 256.0) / 256.0;
}

// The UTF-8 of `text` appended to `out` without a buffer of its own between (a cell's
// text at a time, 100,000 times an export); a text with a surrogate goes through Qt's
// encoder, whose treatment of an unpaired one it keeps.
void AppendUtf8(QStringView text, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + 3 * static_cast<std::size_t>(text.size()));   // the most a BMP character takes
    char* p = out.data() + start;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            const QByteArray utf8 = text.toUtf8();
            out.resize(start);
            out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            return;
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace

void Worksheet::setColumnWidth(int column, double width)
{
    CheckCell(1, column);
    if (!std::isfinite(width) || width < 0 || width > 255)
        throw Error(QStringLiteral("Недопустимая ширина столбца %1: %2.").arg(column).arg(width));
    const double stored = StoredColumnWidth(width);
    for (auto& entry : widths_)
        if (entry.first == column) {
            entry.second = stored;
            return;
        }
    widths_.emplace_back(column, stored);
    // The loop above keeps one entry per column, so the widths never decide the order.
    // SheetXml::begin gets the list sorted by column.
    std::sort(widths_.begin(), widths_.end());
}

Worksheet::Cell* Worksheet::newCells(std::uint32_t count)
{
    constexpr std::size_t BlockCells = 32768;   // 512 KB: a 54,000-row export takes a dozen
    if (count > unusedCount_) {
        const std::size_t size = std::max<std::size_t>(count, BlockCells);
        cellBlocks_.emplace_back(new Cell[size]);
        unused_ = cellBlocks_.back().get();
        unusedCount_ = size;
    }
    Cell* cells = unused_;
    unused_ += count;
    unusedCount_ -= count;
    return cells;
}

Worksheet::Cell& Worksheet::cell(std::uint32_t row, int column)
{
    CheckCell(row, column);
    if (rows_.size() < row)
        rows_.resize(row);
    Row& cells = rows_[row - 1];
    const auto col = static_cast<std::uint16_t>(column);
    // Rows are filled left to right nearly always: look from the end.
    Cell* it = cells.end();
    while (it != cells.begin() && (it - 1)->column >= col)
        --it;
    if (it != cells.end() && it->column == col)
        return *it;
    if (cells.count == cells.room) {
        // An export row has at most 8 cells: one piece of room a row. A row outgrowing
        // its room moves; the room it leaves stays unused until the sheet goes.
        const std::uint32_t room = std::max<std::uint32_t>(8, cells.room * 2);
        Cell* moved = newCells(room);
        if (cells.count > 0)
            std::memcpy(moved, cells.cells, cells.count * sizeof(Cell));
        it = moved + (it - cells.cells);
        cells.cells = moved;
        cells.room = room;
    }
    std::memmove(it + 1, it, static_cast<std::size_t>(cells.end() - it) * sizeof(Cell));
    ++cells.count;
    Cell fresh{};
    fresh.column = col;
    fresh.kind = Kind::Empty;
    fresh.format = 0;
    *it = fresh;
    return *it;
}

void Worksheet::setCellText(std::uint32_t row, int column, QStringView text)
{
    Cell& target = cell(row, column);
    if (text.size() > 32767)
        throw Error(QStringLiteral("Текст ячейки длиннее 32767 знаков."));
    const std::size_t start = texts_.size();
    AppendUtf8(text, texts_);
    if (texts_.size() > 0xFFFFFFFFu) {
        texts_.resize(start);
        throw Error(QStringLiteral("Слишком много текста на листе «%1».").arg(name_));
    }
    target.kind = Kind::Text;
    target.text.offset = static_cast<std::uint32_t>(start);
    target.text.size = static_cast<std::uint32_t>(texts_.size() - start);
}

void Worksheet::setCellNumber(std::uint32_t row, int column, double value)
{
    // Tested before cell is called, so a refused value leaves no empty cell behind.
    if (!std::isfinite(value))
        throw Error(QStringLiteral("В ячейку листа нельзя записать нечисловое значение."));
    Cell& target = cell(row, column);
    target.kind = Kind::Number;
    target.number = value;
}

CellRange Worksheet::range(const CellRect& rect)
{
    CheckCell(rect.firstRow, rect.firstColumn);
    CheckCell(rect.lastRow, rect.lastColumn);
    return CellRange(*this, rect);
}

std::size_t Worksheet::cellCount() const
{
    std::size_t count = 0;
    for (const Row& row : rows_)
        count += row.size();
    return count;
}

template <typename Change> void CellRange::apply(std::string_view name, Change change)
{
    // A range call sets one property to one value, so each old format maps to one new
    // one, the same in every call of that change: the table remembers the mapping.
    // Every cell of a range is stored: a range over a whole sheet would exhaust memory.
    const std::uint64_t cells = std::uint64_t(rect_.lastRow - rect_.firstRow + 1)
                                * std::uint64_t(rect_.lastColumn - rect_.firstColumn + 1);
    if (cells > MaxRangeCells)
        throw Error(QStringLiteral("Диапазон листа «%1» слишком велик для оформления: %2 ячеек.")
                        .arg(sheet_->name_).arg(cells));
    FormatTable& formats = *sheet_->formats_;
    std::vector<std::int64_t>& mapped = formats.changedFormats(name);
    for (std::uint32_t row = rect_.firstRow; row <= rect_.lastRow; ++row)
        for (int column = rect_.firstColumn; column <= rect_.lastColumn; ++column) {
            Worksheet::Cell& target = sheet_->cell(row, column);
            if (target.format >= mapped.size())
                mapped.resize(formats.size() + 1, -1);
            std::int64_t& next = mapped[target.format];
            if (next < 0) {
                CellFormat format = formats.at(target.format);
                change(format);
                next = formats.intern(format);
            }
            target.format = static_cast<FormatId>(next);
        }
}

namespace {

// The name of a change: the property and its value.
std::string ChangeName(std::string_view property, std::string_view value)
{
    std::string name(property);
    name += ' ';
    name += value;
    return name;
}

std::string ChangeName(std::string_view property, double value)
{
    char text[32];
    return ChangeName(property, std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr - text));
}

} // namespace

void CellRange::setFillColor(int colorValue)
{
    const std::string argb = ArgbFromColorValue(colorValue);
    apply(ChangeName("fill", argb), [&](CellFormat& f) { f.fillArgb = argb; });
}

void CellRange::setHorizontalAlignment(HorizontalAlignment alignment)
{
    AlignmentAttribute(alignment);   // rejects values outside the enumeration now, not at saving
    apply(ChangeName("align", static_cast<int>(alignment)), [&](CellFormat& f) { f.alignment = alignment; });
}

void CellRange::setFontName(const QString& name)
{
    if (name.isEmpty() || name.size() > 31)
        throw Error(QStringLiteral("Недопустимое имя шрифта: «%1».").arg(name));
    apply(ChangeName("font", name.toStdString()), [&](CellFormat& f) { f.fontName = name; });
}

void CellRange::setFontSize(double points)
{
    if (!std::isfinite(points) || points < 1 || points > 409)
        throw Error(QStringLiteral("Недопустимый размер шрифта: %1.").arg(points));
    apply(ChangeName("size", points), [&](CellFormat& f) { f.fontSize = points; });
}

void CellRange::setFontBold(bool bold)
{
    apply(bold ? "bold 1" : "bold 0", [&](CellFormat& f) { f.bold = bold; });
}

void CellRange::setFontColor(int colorValue)
{
    const std::string argb = ArgbFromColorValue(colorValue);
    apply(ChangeName("color", argb), [&](CellFormat& f) { f.fontArgb = argb; });
}

void CellRange::setNumberFormatLocal(const QString& russianFormat)
{
    std::string code = FileNumberFormat(russianFormat);
    if (code == "General")
        code.clear();
    apply(ChangeName("numfmt", code), [&](CellFormat& f) { f.numberFormat = code; });
}

void Worksheet::writeXml(const std::vector<std::uint32_t>& styleOfFormat, bool selected, DeflateStream& out) const
{
    SheetXml xml(out);
    // SheetXml::begin needs the used area before the first row, so a pass of its own finds it.
    // Rows are sorted, so front and back give their outer columns: columns 2 to 4 in row 2 and 1
    // to 3 in row 5 make rows 2 to 5, columns 1 to 4. A sheet without cells reports A1.
    CellRect used{1, 1, 1, 1};
    bool any = false;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (!rows_[r].empty()) {
            const auto row = static_cast<std::uint32_t>(r + 1);
            if (!any) {
                used = {row, rows_[r].front().column, row, rows_[r].back().column};
                any = true;
            }
            used.lastRow = row;
            used.firstColumn = std::min<int>(used.firstColumn, rows_[r].front().column);
            used.lastColumn = std::max<int>(used.lastColumn, rows_[r].back().column);
        }
    xml.begin(used, selected, widths_);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& cells = rows_[r];
        if (cells.empty())
            continue;
        const auto row = static_cast<std::uint32_t>(r + 1);
        xml.beginRow(row);
        for (const Cell& c : cells) {
            // styleOfFormat needs an entry for each format id in use, 0 included: that is the one
            // a cell starts with.
            const std::uint32_t style = styleOfFormat[c.format];
            switch (c.kind) {
            case Kind::Empty: xml.emptyCell(row, c.column, style); break;
            case Kind::Number: xml.numberCell(row, c.column, style, c.number); break;
            case Kind::Text:
                xml.textCell(row, c.column, style, std::string_view(texts_.data() + c.text.offset, c.text.size));
                break;
            }
        }
        xml.endRow();
    }
    xml.end();
}

} // namespace tallomir
