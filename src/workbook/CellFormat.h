#pragma once
// What a range can be given: fill, alignment, font and number format, kept as small
// interned records so that a cell carries one integer and a range update is a table lookup.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallomir {

// Values are the spreadsheet automation constants, so callers pass what they know.
enum class HorizontalAlignment : int {
    None = 0,                  // not set: the cell keeps the sheet's default
    General = 1,
    Left = -4131,
    Center = -4108,
    Right = -4152,
    Fill = 5,
    Justify = -4130,
    CenterAcrossSelection = 7,
    Distributed = -4117,
};

// "center", "left", ... as the file spells it; empty for None. Throws Error for a value
// outside the enumeration (it may come from a cast integer).
std::string AlignmentAttribute(HorizontalAlignment alignment);

// A colour value (red + 256 * green + 65536 * blue) as the file's "FFRRGGBB".
// Throws Error when the value is outside 0 ... 0xFFFFFF.
std::string ArgbFromColorValue(int colorValue);

// Number formats arrive in the Russian spelling ("0,000" is three decimals); the file
// holds the en-US syntax ("0.000"). Swaps the decimal comma and the grouping space
// outside quoted text and escapes, and keeps a literal point a literal; "Основной" is
// the Russian name of General.
std::string FileNumberFormat(const QString& russianFormat);

struct CellFormat {
    std::string fillArgb;                        // empty: no fill
    HorizontalAlignment alignment = HorizontalAlignment::None;
    QString fontName;                            // empty: the workbook's default font
    double fontSize = 0;                         // 0: the default font's size
    bool bold = false;
    std::string fontArgb;                        // empty: the default font's colour
    std::string numberFormat;                    // file syntax; empty: General

    bool hasFont() const { return !fontName.isEmpty() || fontSize > 0 || bold || !fontArgb.empty(); }
    bool isDefault() const
    {
        return fillArgb.empty() && alignment == HorizontalAlignment::None && !hasFont() && numberFormat.empty();
    }
    bool operator==(const CellFormat&) const = default;
};

using FormatId = std::uint32_t;   // 0 is the default format

// The distinct formats of one workbook's new sheets. Few (a dozen in an export), so a
// linear search on a miss is cheaper than hashing.
class FormatTable {
public:
    FormatTable() : formats_(1) {}

    FormatId intern(const CellFormat& format);
    const CellFormat& at(FormatId id) const { return formats_[id]; }
    std::size_t size() const { return formats_.size(); }

    // What a range update named `change` (a property and its new value, as "fill FF99CCFF")
    // made of each format so far, by format id, -1 where not yet known: formats never
    // change once interned, so a range call costs a lookup per cell, not a format's copy
    // and search. The reference lasts until the next call.
    std::vector<std::int64_t>& changedFormats(std::string_view change);

private:
    std::vector<CellFormat> formats_;
    struct Changes {
        std::string change;
        std::vector<std::int64_t> to;
    };
    std::vector<Changes> changes_;   // a dozen in an export
};

} // namespace tallomir
