#pragma once
// The workbook's style sheet, extended by the formats of new sheets. Entries that are
// already there in the same form are reused, so that repeated exports into one file do
// not make its style sheet grow.

#include "workbook/CellFormat.h"
#include "workbook/XmlPart.h"

#include <cstdint>
#include <vector>

namespace tallomir {

class StylesPart {
public:
    StylesPart(const Package& package, const std::string& name);

    // The cell style index of each format of `formats` (index 0 stays 0).
    std::vector<std::uint32_t> resolve(const FormatTable& formats);

    const std::string& name() const { return part_.name(); }
    std::string text() const { return part_.text(); }

private:
    // A list of style entries (fonts, fills, cellXfs, numFmts) and their texts.
    struct List {
        pugi::xml_node node;
        std::vector<std::string> texts;
    };
    List& list(List& cache, const char* local, const char* after);
    std::uint32_t indexOf(List& list, pugi::xml_node candidate);   // reuses an equal entry
    std::uint32_t append(List& list, pugi::xml_node entry);
    std::uint32_t fontId(const CellFormat& format);
    std::uint32_t fillId(const std::string& argb);
    std::uint32_t numberFormatId(const std::string& code);
    pugi::xml_node scratch(const char* local);

    XmlPart part_;
    List fonts_, fills_, xfs_, numFmts_;
    pugi::xml_document scratch_;
};

} // namespace tallomir
