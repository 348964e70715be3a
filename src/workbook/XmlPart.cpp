#include "workbook/XmlPart.h"

#include "common/Error.h"
#include "workbook/Package.h"

#include <cstring>
#include <vector>

namespace tallomir {

XmlPart::XmlPart(const Package& package, std::string name, const char* rootName, const char* ns)
    : name_(std::move(name))
{
    const std::string content = package.read(name_);
    const auto parsed = document_.load_buffer(content.data(), content.size(), pugi::parse_full, pugi::encoding_auto);
    const QString file = QStringLiteral("«") + package.fileName() + QStringLiteral("»");
    const QString part = QString::fromStdString(name_);
    if (!parsed)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не читается: часть «%2» повреждена (%3).")
                        .arg(file, part, QString::fromUtf8(parsed.description())));
    root_ = document_.document_element();
    const std::string rootQName = root_.name();
    const auto colon = rootQName.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : rootQName.substr(0, colon);
    const std::string local = colon == std::string::npos ? rootQName : rootQName.substr(colon + 1);
    const std::string xmlns = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    if (local != rootName || std::strcmp(root_.attribute(xmlns.c_str()).value(), ns) != 0)
        throw Error(QStringLiteral("ОШИБКА! Книга Excel %1 не читается: часть «%2» не того вида, что ожидался "
                                   "(файл не является книгой Excel .xlsx).")
                        .arg(file, part));
    prefix_ = prefix.empty() ? std::string() : prefix + ":";
}

std::vector<pugi::xml_node> XmlPart::children(pugi::xml_node parent, const char* local) const
{
    const std::string name = qualified(local);
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node node : parent.children(name.c_str()))
        found.push_back(node);
    return found;
}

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
    document_.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.out);
}

std::string NodeText(const pugi::xml_node node)
{
    StringWriter writer;
    node.print(writer, "", pugi::format_raw);
    return std::move(writer.out);
}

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
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += (out.empty() ? "" : "/") + segment;
    return out;
}

} // namespace tallomir
