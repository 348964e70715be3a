#pragma once
// The text of a worksheet part, written straight into its compressed stream: numbers
// through std::to_chars (never the process locale), texts as escaped inline strings.

#include "workbook/CellAddress.h"
#include "workbook/DeflateStream.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallomir {

// `text` (UTF-8) as element content: & < > escaped, control characters and the
// non-characters U+FFFE, U+FFFF that XML cannot carry as _xHHHH_, and a literal "_xHHHH_" protected by escaping its underscore.
void AppendEscapedText(std::string_view text, std::string& out);

class SheetXml {
public:
    explicit SheetXml(DeflateStream& out) : out_(out) {}

    void begin(const CellRect& used, bool selected, const std::vector<std::pair<int, double>>& widths);
    void beginRow(std::uint32_t row);
    void emptyCell(std::uint32_t row, int column, std::uint32_t style);
    void numberCell(std::uint32_t row, int column, std::uint32_t style, double value);
    void textCell(std::uint32_t row, int column, std::uint32_t style, std::string_view utf8);
    void endRow() { out_.append("</row>"); }
    void end();

private:
    void cellStart(std::uint32_t row, int column, std::uint32_t style);

    DeflateStream& out_;
    std::string scratch_;
};

} // namespace tallomir
