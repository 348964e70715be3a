/*
 * Reads one XML part of a package, checks its encoding and root element, and writes it back as
 * UTF-8. WidthOfPart tells 8-bit from 16-bit text by the first bytes; EncodingOfPart adds the
 * declared name and the validity of the bytes, and the constructor throws rather than guess when
 * they do not fit. After that the root's namespace is known, and children are looked up with the
 * prefix this part uses for it. The functions at the end turn relationship targets into part
 * names.
 */
#include "workbook/XmlPart.h"

#include "common/Error.h"
#include "workbook/Package.h"

#include <QUtf8StringView>
#include <cstring>
#include <string_view>
#include <vector>

namespace tallomir {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The encoding named by the declaration at the start of 8-bit text, "" when it names none.
std::string DeclaredIn8Bits(std::string_view text)
{
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!StartsWith(text, "<?xml"))
        return {};
    const auto end = text.find("?>");
    const std::string_view declaration = text.substr(0, end);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    const auto quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos)
        return {};
    // Either quote may open the value, and the same one has to close it: encoding='Windows-1251'
    // gives windows-1251.
    const auto close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos)
        return {};
    return Lowered(std::string(declaration.substr(quote + 1, close - quote - 1)));
}

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsUtf8(std::string_view text)
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    return QUtf8StringView(bytes).isValidUtf8();
}

} // namespace

PartEncoding WidthOfPart(std::string_view content)
{
    // UTF-32 comes first because its little-endian mark FF FE 00 00 begins with the UTF-16 mark FF
    // FE. Literals with zero bytes get an explicit length, as string_view would otherwise end at
    // the first zero.
    if (StartsWith(content, std::string_view("\x00\x00\xFE\xFF", 4)) || StartsWith(content, std::string_view("\xFF\xFE\x00\x00", 4)))
        return PartEncoding::Unreadable;
    if (StartsWith(content, "\xFF\xFE") || StartsWith(content, std::string_view("<\0?\0", 4)))
        return PartEncoding::Utf16LittleEndian;
    if (StartsWith(content, "\xFE\xFF") || StartsWith(content, std::string_view("\0<\0?", 4)))
        return PartEncoding::Utf16BigEndian;
    return PartEncoding::Utf8;
}

std::string DeclaredEncoding(std::string_view content)
{
    const PartEncoding width = WidthOfPart(content);
    if (width == PartEncoding::Utf8)
        return DeclaredIn8Bits(content);
    if (width == PartEncoding::Unreadable)
        return {};
    // A declaration is ASCII: its characters are the units below 0x80 it starts with.
    const bool little = width == PartEncoding::Utf16LittleEndian;
    std::string ascii;
    // The limit of 256 characters ends the search when no '>' comes, and a lone last byte is not
    // read as a unit. In little-endian text the bytes 3C 00 give 0x3C, '<'.
    for (std::size_t i = 0; i + 1 < content.size() && ascii.size() < 256; i += 2) {
        const auto first = static_cast<unsigned char>(content[i]), second = static_cast<unsigned char>(content[i + 1]);
        const unsigned unit = little ? first | (second << 8) : (first << 8) | second;
        if (i == 0 && unit == 0xFEFF)
            continue;
        if (unit >= 0x80)
            break;
        ascii += char(unit);
        if (unit == '>')
            break;
    }
    return DeclaredIn8Bits(ascii);
}

PartEncoding EncodingOfPart(std::string_view content, QString* problem)
{
    // The reason completes the constructor's sentence right after the part name, so it has to
    // start with a lower-case verb.
    const auto refuse = [&](const QString& why) {
        if (problem)
            *problem = why;
        return PartEncoding::Unreadable;
    };
    switch (WidthOfPart(content)) {
    case PartEncoding::Unreadable:
        return refuse(QStringLiteral("записана в кодировке UTF-32, которую программа не читает"));
    case PartEncoding::Utf16LittleEndian: return PartEncoding::Utf16LittleEndian;
    case PartEncoding::Utf16BigEndian: return PartEncoding::Utf16BigEndian;
    case PartEncoding::Utf8: break;
    }
    const std::string declared = DeclaredIn8Bits(content);
    const bool ascii = IsAscii(content);
    // No declaration means UTF-8, as XML has it. A part declared windows-1251 is accepted while
    // its bytes are below 0x80 and refused once one is not; a UTF-16 or UTF-32 name is refused
    // even then, since it contradicts the width found.
    if (!declared.empty() && declared != "utf-8" && declared != "utf8") {
        // Text in 7 bits means the same in every encoding that keeps ASCII.
        if (StartsWith(declared, "utf-16") || StartsWith(declared, "utf-32") || StartsWith(declared, "ucs"))
            return refuse(QStringLiteral("объявлена в кодировке %1, но записана в восьмибитной")
                              .arg(QString::fromStdString(declared)));
        if (!ascii)
            return refuse(QStringLiteral("записана в кодировке %1, которую программа не читает")
                              .arg(QString::fromStdString(declared)));
    }
    if (!ascii && !IsUtf8(content))
        return refuse(QStringLiteral("содержит байты, которые не являются текстом UTF-8"));
    return PartEncoding::Utf8;
}

XmlPart::XmlPart(const Package& package, std::string name, const char* rootName, const char* ns)
    : name_(std::move(name))
{
    const std::string content = package.read(name_);
    const QString file = QStringLiteral("«") + package.fileName() + QStringLiteral("»");
    const QString part = QString::fromStdString(name_);
    QString problem;
    const PartEncoding encoding = EncodingOfPart(content, &problem);
    if (encoding == PartEncoding::Unreadable)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не может быть дополнена: часть «%2» %3. "
                                   "Файл оставлен как есть.")
                        .arg(file, part, problem));
    const pugi::xml_encoding read = encoding == PartEncoding::Utf16LittleEndian ? pugi::encoding_utf16_le
                                    : encoding == PartEncoding::Utf16BigEndian  ? pugi::encoding_utf16_be
                                                                                : pugi::encoding_utf8;
    // The encoding is passed in, so the parser does not make its own guess from the bytes.
    // parse_full keeps comments, processing instructions, the declaration and the doctype, which
    // text would otherwise lose.
    const auto parsed = document_.load_buffer(content.data(), content.size(), pugi::parse_full, read);
    if (!parsed)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не читается: часть «%2» повреждена (%3).")
                        .arg(file, part, QString::fromUtf8(parsed.description())));
    // Written back in UTF-8: the declaration says so.
    for (pugi::xml_node node = document_.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration)
            if (pugi::xml_attribute declared = node.attribute("encoding"))
                declared.set_value("UTF-8");
    root_ = document_.document_element();
    const std::string rootQName = root_.name();
    const auto colon = rootQName.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : rootQName.substr(0, colon);
    const std::string local = colon == std::string::npos ? rootQName : rootQName.substr(colon + 1);
    // For x:workbook the namespace is looked up in xmlns:x, for plain workbook in xmlns. The
    // namespace decides, not the prefix, so a root with the right name in a foreign namespace is
    // refused.
    const std::string xmlns = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    if (local != rootName || std::strcmp(root_.attribute(xmlns.c_str()).value(), ns) != 0)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не читается: часть «%2» не того вида, что ожидался "
                                   "(файл не является книгой Excel .xlsx).")
                        .arg(file, part));
    prefix_ = prefix.empty() ? std::string() : prefix + ":";
}

// Collects direct children in document order. The list is complete before the caller's loop
// begins, so the loop may change the tree. A null parent gives an empty list.
std::vector<pugi::xml_node> XmlPart::children(pugi::xml_node parent, const char* local) const
{
    const std::string name = qualified(local);
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node node : parent.children(name.c_str()))
        found.push_back(node);
    return found;
}

// Gives the prefix bound to ns on the root, "-" when ns is the default namespace, and an empty
// string when the root does not declare it. Declarations deeper in the tree are not looked at.
std::string XmlPart::prefixOf(const char* ns) const
{
    for (const pugi::xml_attribute attribute : root_.attributes()) {
        if (std::strcmp(attribute.value(), ns) != 0)
            continue;
        const std::string name = attribute.name();
        if (name == "xmlns")
            return "-";
        if (name.rfind("xmlns:", 0) == 0)
            return name.substr(6);
    }
    return {};
}

namespace {

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

std::string XmlPart::text() const
{
    StringWriter writer;
    // Raw format adds no line breaks or indents, and the UTF-8 output agrees with the declaration
    // as the constructor changed it.
    document_.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

// Writes the node with its subtree and no XML declaration. Namespace prefixes declared on its
// ancestors are not declared in this text.
std::string NodeText(const pugi::xml_node node)
{
    StringWriter writer;
    node.print(writer, "", pugi::format_raw);
    return std::move(writer.out);
}

// The slash stays on, so a file name can be appended directly: xl/workbook.xml gives xl/, and a
// name without a directory gives an empty string.
std::string DirectoryOf(const std::string& partName)
{
    const auto slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

std::string RelationshipsPartOf(const std::string& partName)
{
    const auto slash = partName.rfind('/');
    const std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
    return DirectoryOf(partName) + "_rels/" + file + ".rels";
}

// With base xl/ the target styles.xml gives xl/styles.xml, ../docProps/app.xml gives
// docProps/app.xml, and /xl/styles.xml ignores the base. A .. above the root is dropped, as are
// empty segments and single dots.
std::string ResolvePartName(const std::string& baseDir, const std::string& target)
{
    const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        // After the last segment end equals the full length, so start passes it and the loop
        // stops.
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += (out.empty() ? "" : "/") + segment;
    return out;
}

} // namespace tallomir
