/*
 * Turns the formats of new sheets into cell style indexes, adding to the style sheet only the
 * entries it lacks. For each format, resolve gets the ids of its number format, font and fill,
 * then looks up an xf made of them in cellXfs. Candidates are built in a scratch document and
 * compared by text with the entries that list has cached; append keeps the tree, the cached texts
 * and the count attribute in step. Entries are only added at the end, so indexes used by existing
 * cells keep their meaning.
 */
#include "workbook/StylesPart.h"

#include "common/Error.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace tallomir {

namespace {

// The shortest form matters for reuse: 11.0 gives "11", the same text as in an existing size of
// 11, so the fonts can compare equal.
std::string NumberText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Codes with a fixed id that every reader knows; they are never declared in the file.
int BuiltInNumberFormat(const std::string& code)
{
    static const std::pair<const char*, int> table[] = {
        {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4}, {"0%", 9}, {"0.00%", 10}, {"0.00E+00", 11}, {"@", 49}};
    for (const auto& [text, id] : table)
        if (code == text)
            return id;
    return -1;
}

// Font children in the order spreadsheet programs write them.
constexpr const char* FontChildren[] = {"b",    "i",  "strike", "condense", "extend", "outline", "shadow", "u",
                                        "vertAlign", "sz", "color",  "name",     "family", "charset", "scheme"};

} // namespace

StylesPart::StylesPart(const Package& package, const std::string& name)
    : part_(package, name, "styleSheet", ooxml::MainNs)
{
}

// The reset destroys the previous candidate, so only one can be in use at a time and it must be
// copied into the style sheet before the next call.
pugi::xml_node StylesPart::scratch(const char* local)
{
    scratch_.reset();
    return scratch_.append_child(part_.qualified(local).c_str());
}

StylesPart::List& StylesPart::list(List& cache, const char* local, const char* after)
{
    // The entries are read once; from then on the cache is right only if every addition goes
    // through append.
    if (cache.node)
        return cache;
    pugi::xml_node root = part_.root();
    cache.node = part_.child(root, local);
    if (!cache.node) {
        // Placed where the schema wants it: after the last of its predecessors present.
        pugi::xml_node previous;
        // Later names overwrite earlier finds, so `after` must list the predecessors in schema
        // order, separated by commas. For "numFmts,fonts" with no fonts present, the new section
        // follows numFmts; with neither, or an empty list, it becomes the first child.
        for (const char* p = after; *p;) {
            const char* end = std::strchr(p, ',');
            const std::string name(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
            if (const pugi::xml_node found = part_.child(root, name.c_str()))
                previous = found;
            p = end ? end + 1 : p + name.size();
        }
        cache.node = previous ? root.insert_child_after(part_.qualified(local).c_str(), previous)
                              : root.prepend_child(part_.qualified(local).c_str());
    }
    // An entry's index is its position among the elements, so comments and white space must not be
    // counted.
    for (const pugi::xml_node item : cache.node.children())
        if (item.type() == pugi::node_element)
            cache.texts.push_back(NodeText(item));
    return cache;
}

// Among equal entries the first one's index is returned. The candidate is copied only when none is
// equal.
std::uint32_t StylesPart::indexOf(List& list, const pugi::xml_node candidate)
{
    const std::string text = NodeText(candidate);
    const auto found = std::find(list.texts.begin(), list.texts.end(), text);
    return found != list.texts.end() ? static_cast<std::uint32_t>(found - list.texts.begin())
                                     : append(list, candidate);
}

std::uint32_t StylesPart::append(List& list, const pugi::xml_node entry)
{
    list.node.append_copy(entry);
    list.texts.push_back(NodeText(entry));
    pugi::xml_attribute count = list.node.attribute("count");
    if (!count)
        count = list.node.append_attribute("count");
    // With one entry present, the new one makes the count 2 and gets index 1.
    count.set_value(list.texts.size());
    return static_cast<std::uint32_t>(list.texts.size() - 1);
}

// Starts from the first font of the file, the default one, and replaces only what the format sets.
// With the font of the empty workbook, a merely bold format gives b followed by the inherited size
// 11, name, family and charset. Children are made in the fixed order of FontChildren, so equal
// formats give equal texts; children not named there are not carried over.
std::uint32_t StylesPart::fontId(const CellFormat& format)
{
    List& fonts = list(fonts_, "fonts", "numFmts");
    pugi::xml_node base;
    for (const pugi::xml_node item : fonts.node.children())
        if (item.type() == pugi::node_element) {
            base = item;
            break;
        }
    pugi::xml_node font = scratch("font");
    for (const char* local : FontChildren) {
        const std::string tag = part_.qualified(local);
        const pugi::xml_node inherited = base.child(tag.c_str());
        // As a string_view, the name is compared by its characters; comparing the bare pointers
        // would not do that.
        const std::string_view name = local;
        if (name == "b" && format.bold) {
            font.append_child(tag.c_str());
        } else if (name == "sz" && format.fontSize > 0) {
            font.append_child(tag.c_str()).append_attribute("val") = NumberText(format.fontSize).c_str();
        } else if (name == "color" && !format.fontArgb.empty()) {
            font.append_child(tag.c_str()).append_attribute("rgb") = format.fontArgb.c_str();
        } else if (name == "name" && !format.fontName.isEmpty()) {
            font.append_child(tag.c_str()).append_attribute("val") = format.fontName.toUtf8().constData();
        } else if (!format.fontName.isEmpty() && (name == "family" || name == "charset" || name == "scheme")) {
            // These belong to the default font's name; a theme scheme would even override ours.
        } else if (inherited) {
            font.append_copy(inherited);
        }
    }
    return indexOf(fonts, font);
}

std::uint32_t StylesPart::fillId(const std::string& argb)
{
    List& fills = list(fills_, "fills", "numFmts,fonts");
    // Fill 0 and 1 are reserved (none, gray125) whatever the file says.
    while (fills.texts.size() < 2) {
        pugi::xml_node reserved = scratch("fill");
        reserved.append_child(part_.qualified("patternFill").c_str()).append_attribute("patternType") =
            fills.texts.empty() ? "none" : "gray125";
        // Appended without a search, because position is what counts here: if fill 0 already were
        // gray125, indexOf would return it, the list would not grow and the loop would not end.
        append(fills, reserved);
    }
    pugi::xml_node fill = scratch("fill");
    pugi::xml_node pattern = fill.append_child(part_.qualified("patternFill").c_str());
    // In a solid pattern the foreground colour is the one that fills the cell, so the format's
    // colour goes there.
    pattern.append_attribute("patternType") = "solid";
    pattern.append_child(part_.qualified("fgColor").c_str()).append_attribute("rgb") = argb.c_str();
    pattern.append_child(part_.qualified("bgColor").c_str()).append_attribute("indexed") = 64;
    return indexOf(fills, fill);
}

std::uint32_t StylesPart::numberFormatId(const std::string& code)
{
    if (code.empty())
        return 0;
    if (const int builtIn = BuiltInNumberFormat(code); builtIn >= 0)
        return static_cast<std::uint32_t>(builtIn);
    // Reached only for a code that is not built in, so a workbook using none is not given an empty
    // numFmts.
    List& formats = list(numFmts_, "numFmts", "");
    long long maxId = 163;   // custom formats start at 164
    for (const pugi::xml_node item : part_.children(formats.node, "numFmt")) {
        const long long id = item.attribute("numFmtId").as_llong();
        if (code == item.attribute("formatCode").value())
            return static_cast<std::uint32_t>(id);
        // Number formats are referred to by their numFmtId, not by position. The new id is one
        // above the highest: 164 and 170 give 171, and gaps are not filled.
        maxId = std::max(maxId, id);
    }
    pugi::xml_node format = scratch("numFmt");
    format.append_attribute("numFmtId") = maxId + 1;
    format.append_attribute("formatCode") = code.c_str();
    // The new id occurs in no other entry, so this appends; the position it returns is not the id
    // and is ignored.
    indexOf(formats, format);
    return static_cast<std::uint32_t>(maxId + 1);
}

std::vector<std::uint32_t> StylesPart::resolve(const FormatTable& formats)
{
    std::vector<std::uint32_t> styles(formats.size(), 0);
    // Format 0 and default formats keep the initial style 0.
    for (FormatId id = 1; id < formats.size(); ++id) {
        const CellFormat& format = formats.at(id);
        if (format.isDefault())
            continue;
        const std::uint32_t numFmt = numberFormatId(format.numberFormat);
        const std::uint32_t font = format.hasFont() ? fontId(format) : 0;
        const std::uint32_t fill = format.fillArgb.empty() ? 0 : fillId(format.fillArgb);
        List& xfs = list(xfs_, "cellXfs", "numFmts,fonts,fills,borders,cellStyleXfs");
        // Must come after the font, fill and number format are resolved, since those use the
        // scratch document too.
        pugi::xml_node xf = scratch("xf");
        xf.append_attribute("numFmtId") = numFmt;
        xf.append_attribute("fontId") = font;
        xf.append_attribute("fillId") = fill;
        xf.append_attribute("borderId") = 0;
        xf.append_attribute("xfId") = 0;
        // The apply attributes mark what this format sets itself, as opposed to the ids left at 0.
        if (!format.numberFormat.empty())
            xf.append_attribute("applyNumberFormat") = 1;
        if (format.hasFont())
            xf.append_attribute("applyFont") = 1;
        if (!format.fillArgb.empty())
            xf.append_attribute("applyFill") = 1;
        if (format.alignment != HorizontalAlignment::None) {
            xf.append_attribute("applyAlignment") = 1;
            xf.append_child(part_.qualified("alignment").c_str()).append_attribute("horizontal") =
                AlignmentAttribute(format.alignment).c_str();
        }
        // Formats that come out as the same xf share one index.
        styles[id] = indexOf(xfs, xf);
    }
    return styles;
}

} // namespace tallomir
