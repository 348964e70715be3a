#include "workbook/Workbook.h"

#include "common/Error.h"
#include "workbook/Package.h"
#include "workbook/SheetName.h"
#include "workbook/Skeleton.h"
#include "workbook/StylesPart.h"
#include "workbook/WorkbookParts.h"

namespace tallomir {

struct Workbook::Parts {
    explicit Parts(Package opened) : package(std::move(opened)), structure(package) {}

    Package package;
    WorkbookParts structure;
    FormatTable formats;
    struct Added {
        std::string partName;
        Worksheet sheet;
    };
    std::deque<Added> added;   // deque: references handed out stay valid
    bool startedEmpty = false;
};

Workbook::Workbook(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Workbook Workbook::createNew()
{
    auto parts = std::make_unique<Parts>(Package::fromParts(EmptyWorkbookParts()));
    parts->startedEmpty = true;
    return Workbook(std::move(parts));
}

Workbook Workbook::open(const QString& path)
{
    auto parts = std::make_unique<Parts>(Package::open(path));
    parts->startedEmpty = parts->structure.sheetNames().isEmpty();
    // Every part a save rewrites is read now, so that one we cannot read stops the export
    // before anything is done to the file.
    StylesPart(parts->package, parts->structure.stylesPartName());
    return Workbook(std::move(parts));
}

QStringList Workbook::sheetNames() const
{
    return parts_->structure.sheetNames();
}

Worksheet& Workbook::addFirstSheet(const QString& name)
{
    CheckNewSheetName(name, sheetNames());
    std::string partName = parts_->structure.addFirstSheet(name);
    parts_->added.push_back({std::move(partName), Worksheet(name, parts_->formats)});
    return parts_->added.back().sheet;
}

void Workbook::saveAs(const QString& path)
{
    if (sheetNames().isEmpty())   // spreadsheet programs refuse a workbook without sheets
        throw Error(QStringLiteral("ОШИБКА! Книга Excel «%1» не сохранена: в ней нет ни одного листа.").arg(path));
    Package& package = parts_->package;
    StylesPart styles(package, parts_->structure.stylesPartName());
    const std::vector<std::uint32_t> styleOfFormat = styles.resolve(parts_->formats);
    if (!parts_->added.empty())
        package.put(styles.name(), styles.text());
    parts_->structure.store(package);
    for (std::size_t i = 0; i < parts_->added.size(); ++i) {
        const auto& [partName, sheet] = parts_->added[i];
        // The tab shown on opening: a new workbook's only sheet; otherwise the one the
        // user had, whose part we do not rewrite.
        const bool selected = parts_->startedEmpty && i == 0;
        DeflateStream stream;
        sheet.writeXml(styleOfFormat, selected, stream);
        package.putDeflated(partName, stream.finish());
    }
    package.saveAs(path);
}

} // namespace tallomir
