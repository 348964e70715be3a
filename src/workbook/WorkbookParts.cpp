/*
 * Finds the parts that list a workbook's sheets and edits them as parsed XML when a sheet is added
 * in front. The constructor follows the package relationships to the workbook part, then that
 * part's own relationships to the styles, and throws when a link is missing, so the other methods
 * use the three optional parts without testing them. addFirstSheet changes the trees in memory and
 * sets changed_; the package receives them in store. Free part names and relationship ids are
 * looked for in these trees, so a sheet added but not yet stored already counts.
 */
#include "workbook/WorkbookParts.h"

#include "common/Error.h"
#include "workbook/Package.h"

#include <charconv>
#include <cstring>
#include <set>

namespace tallomir {

namespace {

// Text that does not start with a number, an absent attribute and a number too large for long long
// give the fallback, since from_chars then leaves value alone. Digits before other text count:
// "12a" gives 12.
long long NumberOf(const pugi::xml_attribute attribute, long long fallback)
{
    long long value = fallback;
    const char* text = attribute.value();
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// An absent attribute stays absent: a defined name without localSheetId belongs to the whole
// workbook and must not be tied to one sheet.
void Increment(pugi::xml_attribute attribute)
{
    if (attribute)
        attribute.set_value(NumberOf(attribute, 0) + 1);
}

[[noreturn]] void NotAWorkbook(const Package& package, const QString& reason)
{
    throw Error(QStringLiteral("ОШИБКА! Файл «%1» не является книгой Excel (.xlsx): %2.").arg(package.fileName(), reason));
}

} // namespace

WorkbookParts::WorkbookParts(Package& package) : package_(package)
{
    if (package.find("[Content_Types].xml").empty() || package.find("_rels/.rels").empty())
        NotAWorkbook(package, QStringLiteral("нет описания частей пакета"));
    contentTypes_.emplace(package, package.find("[Content_Types].xml"), "Types", ooxml::ContentTypesNs);
    const XmlPart packageRels(package, package.find("_rels/.rels"), "Relationships", ooxml::PackageRelsNs);
    std::string workbookName;
    // The package relationships name the workbook part, which need not be xl/workbook.xml. Targets
    // here are relative to the package root, hence the empty base directory.
    for (const pugi::xml_node rel : packageRels.children(packageRels.root(), "Relationship"))
        if (std::strcmp(rel.attribute("Type").value(), ooxml::OfficeDocumentRel) == 0)
            workbookName = package.find(ResolvePartName("", rel.attribute("Target").value()));
    if (workbookName.empty())
        NotAWorkbook(package, QStringLiteral("нет основной части документа"));
    workbook_.emplace(package, workbookName, "workbook", ooxml::MainNs);
    if (!workbook_->child(workbook_->root(), "sheets"))
        NotAWorkbook(package, QStringLiteral("нет списка листов"));

    // The relationships of xl/workbook.xml are in xl/_rels/workbook.xml.rels, but their targets
    // are relative to the directory of the workbook part, xl/, not to _rels.
    const std::string relsName = package.find(RelationshipsPartOf(workbookName));
    if (relsName.empty())
        NotAWorkbook(package, QStringLiteral("нет связей основной части"));
    relationships_.emplace(package, relsName, "Relationships", ooxml::PackageRelsNs);
    for (const pugi::xml_node rel : relationships_->children(relationships_->root(), "Relationship"))
        if (std::strcmp(rel.attribute("Type").value(), ooxml::StylesRel) == 0)
            stylesPart_ = package.find(ResolvePartName(DirectoryOf(workbookName), rel.attribute("Target").value()));
    if (stylesPart_.empty())
        NotAWorkbook(package, QStringLiteral("нет таблицы стилей"));
}

QStringList WorkbookParts::sheetNames() const
{
    QStringList names;
    const pugi::xml_node sheets = workbook_->child(workbook_->root(), "sheets");
    for (const pugi::xml_node sheet : workbook_->children(sheets, "sheet"))
        names << QString::fromUtf8(sheet.attribute("name").value());
    return names;
}

std::vector<std::string> WorkbookParts::sheetPartNames() const
{
    std::vector<std::pair<std::string, std::string>> targets;   // relationship id, part
    for (const pugi::xml_node rel : relationships_->children(relationships_->root(), "Relationship"))
        targets.emplace_back(rel.attribute("Id").value(),
                             ResolvePartName(DirectoryOf(workbook_->name()), rel.attribute("Target").value()));
    std::vector<std::string> parts;
    const pugi::xml_node sheets = workbook_->child(workbook_->root(), "sheets");
    for (const pugi::xml_node sheet : workbook_->children(sheets, "sheet")) {
        // r:id, whatever the prefix of the relationships' namespace is here.
        std::string id;
        for (const pugi::xml_attribute attribute : sheet.attributes()) {
            const std::string_view name = attribute.name();
            if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
                id = attribute.value();
        }
        for (const auto& [relId, part] : targets)
            if (relId == id)
                if (std::string stored = package_.find(part); !stored.empty())
                    parts.push_back(std::move(stored));
    }
    return parts;
}

// Takes the lowest number free in both the package and the content types: sheet1 and sheet3 give
// sheet2. An Override counts even without a stored part, because addFirstSheet writes it at once
// and the caller fills the part later; two sheets added in a row thus get different names.
// Overrides are compared in lower case, as part names do not differ by case.
std::string WorkbookParts::newSheetPartName() const
{
    const std::string dir = DirectoryOf(workbook_->name());
    std::set<std::string> overrides;
    for (const pugi::xml_node o : contentTypes_->children(contentTypes_->root(), "Override"))
        overrides.insert(QString::fromUtf8(o.attribute("PartName").value()).toLower().toStdString());
    for (int n = 1;; ++n) {
        const std::string name = dir + "worksheets/sheet" + std::to_string(n) + ".xml";
        if (package_.find(name).empty() && !overrides.count(QString::fromStdString("/" + name).toLower().toStdString()))
            return name;
    }
}

std::string WorkbookParts::newRelationshipId() const
{
    std::set<std::string> used;
    for (const pugi::xml_node rel : relationships_->children(relationships_->root(), "Relationship"))
        used.insert(rel.attribute("Id").value());
    // Starts after the count of ids in use: rId1, rId2 and rId3 give rId4. With rId1, rId2 and
    // rId4 the first try is taken and the loop goes on to rId5.
    for (std::size_t n = used.size() + 1;; ++n) {
        const std::string id = "rId" + std::to_string(n);
        if (!used.count(id))
            return id;
    }
}

std::string WorkbookParts::addFirstSheet(const QString& name)
{
    const std::string partName = newSheetPartName();
    const std::string relId = newRelationshipId();

    pugi::xml_node type = contentTypes_->root().append_child(contentTypes_->qualified("Override").c_str());
    type.append_attribute("PartName") = ("/" + partName).c_str();
    type.append_attribute("ContentType") = ooxml::WorksheetType;

    pugi::xml_node rel = relationships_->root().append_child(relationships_->qualified("Relationship").c_str());
    rel.append_attribute("Id") = relId.c_str();
    rel.append_attribute("Type") = ooxml::WorksheetRel;
    // Stored relative to the workbook's directory: xl/worksheets/sheet4.xml becomes
    // worksheets/sheet4.xml. partName was built from the same directory, so the cut is exact.
    rel.append_attribute("Target") = partName.substr(DirectoryOf(workbook_->name()).size()).c_str();

    const pugi::xml_node root = workbook_->root();
    pugi::xml_node sheets = workbook_->child(root, "sheets");
    const std::string sheetTag = workbook_->qualified("sheet");
    // Sheet ids may have gaps and need not follow tab order, so the new one goes above the
    // largest: 1, 7 and 3 give 8, no sheets give 1.
    long long maxId = 0;
    bool hadSheets = false;
    for (const pugi::xml_node sheet : sheets.children(sheetTag.c_str())) {
        maxId = std::max(maxId, NumberOf(sheet.attribute("sheetId"), 0));
        hadSheets = true;
    }
    pugi::xml_node sheet = sheets.prepend_child(sheetTag.c_str());
    sheet.append_attribute("name") = name.toUtf8().constData();
    sheet.append_attribute("sheetId") = maxId + 1;
    // An attribute without a prefix belongs to no namespace, so a default declaration ("-") is of
    // no use for the id and is treated like none. If the root already binds r, rel is declared
    // instead.
    std::string relPrefix = workbook_->prefixOf(ooxml::RelationshipAttrNs);
    if (relPrefix.empty() || relPrefix == "-") {
        // Not declared on the root (some writers declare it on each sheet): declare it here.
        relPrefix = root.attribute("xmlns:r") ? "rel" : "r";
        sheet.append_attribute(("xmlns:" + relPrefix).c_str()) = ooxml::RelationshipAttrNs;
    }
    sheet.append_attribute((relPrefix + ":id").c_str()) = relId.c_str();

    // Everything that counts sheets by position moves one place along with them.
    if (const pugi::xml_node names = workbook_->child(root, "definedNames"))
        for (const pugi::xml_node defined : workbook_->children(names, "definedName"))
            Increment(defined.attribute("localSheetId"));
    // The workbook opens on the new sheet, its tab in sight (0 is where both start when
    // they are not written).
    if (hadSheets)
        if (const pugi::xml_node views = workbook_->child(root, "bookViews"))
            for (pugi::xml_node view : workbook_->children(views, "workbookView"))
                for (const char* name : {"activeTab", "firstSheet"})
                    if (pugi::xml_attribute attribute = view.attribute(name); attribute && NumberOf(attribute, 0) != 0)
                        attribute.set_value(0);
    changed_ = true;
    return partName;
}

void WorkbookParts::store(Package& package) const
{
    // Without an added sheet the package keeps its own bytes; writing the parsed trees back could
    // alter spacing and quotes.
    if (!changed_)
        return;
    package.put(contentTypes_->name(), contentTypes_->text());
    package.put(workbook_->name(), workbook_->text());
    package.put(relationships_->name(), relationships_->text());
}

} // namespace tallomir
