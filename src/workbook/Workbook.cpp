#include "workbook/Workbook.h"

#include "common/Error.h"
#include "workbook/Package.h"
#include "workbook/SheetName.h"
#include "workbook/SheetSelection.h"
#include "workbook/Skeleton.h"
#include "workbook/StylesPart.h"
#include "workbook/WorkbookParts.h"

#include <algorithm>
#include <future>

namespace tallomir {

namespace {

// How much of a sheet part is looked at for its views: they come before its data.
constexpr std::size_t SheetHeadBytes = 64 << 10;

using DeflatedNamed = std::pair<std::string, DeflatedPart>;

// The sheets of `parts` (the ones the workbook had) whose views are selected, each made
// unselected and compressed on a thread of its own while the new sheet is filled. A part
// that cannot be read is copied as stored, as it always was: it keeps its flag.
std::vector<std::future<DeflatedNamed>> UnselectSheets(const Package& package, const std::vector<std::string>& parts)
{
    std::vector<std::future<DeflatedNamed>> unselected;
    for (const std::string& part : parts) {
        std::optional<std::string> changed;
        try {
            bool whole = false;
            std::string head = package.readHead(part, SheetHeadBytes, &whole);
            if (SelectedInHead(head, whole) == SheetSelected::No)
                continue;
            changed = WithoutSelectedViews(whole ? std::move(head) : package.read(part));
        } catch (const Error&) {
            continue;
        }
        if (!changed)
            continue;
        unselected.push_back(std::async(std::launch::async, [part, text = std::move(*changed)] {
            DeflateStream stream;
            stream.append(text);
            return DeflatedNamed{part, stream.finish()};
        }));
    }
    return unselected;
}

} // namespace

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
    // The sheets the workbook had whose views were selected, made unselected and
    // compressed on threads of their own while the new sheet is filled.
    std::vector<std::future<DeflatedNamed>> unselected;
};

Workbook::Workbook(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Workbook Workbook::createNew()
{
    return Workbook(std::make_unique<Parts>(Package::fromParts(EmptyWorkbookParts())));
}

Workbook Workbook::open(const QString& path)
{
    return Workbook(std::make_unique<Parts>(Package::open(path)));
}

QStringList Workbook::sheetNames() const
{
    return parts_->structure.sheetNames();
}

Worksheet& Workbook::addFirstSheet(const QString& name)
{
    CheckNewSheetName(name, sheetNames());
    // The new sheet will be the one selected: the others' selection is taken now, while
    // the package holds only them, and compressed again behind the filling of the new one.
    if (parts_->added.empty())
        parts_->unselected = UnselectSheets(parts_->package, parts_->structure.sheetPartNames());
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
        const bool selected = i + 1 == parts_->added.size();
        DeflateStream stream;
        sheet.writeXml(styleOfFormat, selected, stream);
        package.putDeflated(partName, stream.finish());
    }
    // The sheet added last is the first and the one the workbook opens on: no other
    // stays selected with it.
    for (std::future<DeflatedNamed>& part : parts_->unselected) {
        DeflatedNamed done = part.get();
        package.putDeflated(done.first, std::move(done.second));
    }
    parts_->unselected.clear();
    package.saveAs(path);
}

} // namespace tallomir
