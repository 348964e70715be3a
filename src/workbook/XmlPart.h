#pragma once
// One XML part of a package, parsed for a small change and written back whole. The
// prefix its root uses for its own namespace is found by hand (the parser keeps names
// as written), so files with prefixed elements are changed in their own spelling.

#include <QString>
#include <pugixml.hpp>
#include <string_view>
#include <string>
#include <vector>

namespace tallomir {

class Package;

namespace ooxml {
inline constexpr const char* MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* RelationshipAttrNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* PackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* ContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* OfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* WorksheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* StylesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* WorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
} // namespace ooxml

// How a part's bytes are text: by its byte-order mark, the shape of its first characters
// and its declaration. Unreadable for an encoding we do not read (a declared Windows-1251
// with letters beyond ASCII, UTF-32), for UTF-8 that is not, and for a declaration that
// contradicts the bytes; *problem then says which, in Russian.
enum class PartEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Unreadable };
PartEncoding EncodingOfPart(std::string_view content, QString* problem = nullptr);
// The width of a part's characters by its byte-order mark and first characters alone, as
// EncodingOfPart takes it: Utf8 for any 8-bit text, Unreadable for UTF-32.
PartEncoding WidthOfPart(std::string_view content);
// The encoding the part's declaration names, in lower case, read in that width; "" when
// it names none.
std::string DeclaredEncoding(std::string_view content);

class XmlPart {
public:
    // Parses `name` of `package` in the encoding it is written in and checks that its
    // root is `rootName` in `ns`; throws Error naming the package's file and the part
    // otherwise. text() is UTF-8 whatever the part was read from, and its declaration
    // says so.
    XmlPart(const Package& package, std::string name, const char* rootName, const char* ns);

    const std::string& name() const { return name_; }
    pugi::xml_node root() const { return root_; }
    // `local` with the prefix this part uses for its namespace ("x:sheet" or "sheet").
    std::string qualified(const char* local) const { return prefix_ + local; }
    pugi::xml_node child(pugi::xml_node parent, const char* local) const
    {
        return parent.child(qualified(local).c_str());
    }
    // The children named `local`, collected (a pugixml named range would keep a pointer
    // to the temporary qualified name).
    std::vector<pugi::xml_node> children(pugi::xml_node parent, const char* local) const;
    // The prefix this part binds to `ns` on its root ("" for none found, "-" when the
    // default namespace is it).
    std::string prefixOf(const char* ns) const;

    std::string text() const;

private:
    std::string name_;
    pugi::xml_document document_;
    pugi::xml_node root_;
    std::string prefix_;
};

// The text of `node` and everything below it, unindented.
std::string NodeText(pugi::xml_node node);

// The part a relationship `target` names, seen from a part in `baseDir` ("xl/").
std::string ResolvePartName(const std::string& baseDir, const std::string& target);
// "xl/" for "xl/workbook.xml".
std::string DirectoryOf(const std::string& partName);
// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsPartOf(const std::string& partName);

} // namespace tallomir
