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

// A sheet the workbook had whose views are selected: its head as changed, and how much
// of the stored part that head stands for (npos: all of it).
struct Unselected {
    std::string part;
    std::string head;
    std::size_t headBytes = std::string::npos;
};

// The sheets of `parts` (the ones the workbook had) whose views are selected, made
// unselected and compressed again on a thread while the new sheet is filled: the head of
// each part as changed, then the rest of it as stored, a piece at a time, so that a large
// sheet is never held whole. libzip reads an archive from one thread at a time: every
// head is read here before the thread starts, and the thread takes the parts one after
// another. A part that cannot be read is left to be copied as stored, as it always was:
// it keeps its flag. Nothing else may use the package until the result is taken; no
// future when no sheet is selected.
std::future<std::vector<DeflatedNamed>> UnselectSheets(const Package& package, const std::vector<std::string>& parts)
{
    std::vector<Unselected> unselected;
    for (const std::string& part : parts) {
        try {
            bool whole = false;
            std::string start = package.readHead(part, SheetHeadBytes, &whole);
            SheetSelected selected = SelectedInHead(start, whole);
            if (selected == SheetSelected::ReadMore) {   // views longer than the head: rare
                start = package.read(part);
                whole = true;
                selected = SelectedInHead(start, true);
            }
            if (selected != SheetSelected::Yes)
                continue;
            if (std::optional<std::string> head = WithoutSelectedViews(std::move(start)))
                unselected.push_back({part, std::move(*head), whole ? std::string::npos : SheetHeadBytes});
        } catch (const Error&) {
        }
    }
    if (unselected.empty())
        return {};
    return std::async(std::launch::async, [&package, unselected = std::move(unselected)] {
        std::vector<DeflatedNamed> done;
        for (const Unselected& sheet : unselected) {
            try {
                DeflateStream stream;
                stream.append(sheet.head);
                if (sheet.headBytes != std::string::npos) {
                    std::size_t skipped = 0;
                    package.readInPieces(sheet.part, [&](std::string_view piece) {
                        const std::size_t skip = std::min(piece.size(), sheet.headBytes - skipped);
                        skipped += skip;
                        stream.append(piece.substr(skip));
                    });
                }
                done.emplace_back(sheet.part, stream.finish());
            } catch (const Error&) {
            }
        }
        return done;
    });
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
    // compressed on a thread of their own while the new sheet is filled.
    std::future<std::vector<DeflatedNamed>> unselected;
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
    auto parts = std::make_unique<Parts>(Package::open(path));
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
    // The sheet added last is the first and the one the workbook opens on: no other
    // stays selected with it. (Taken first: their thread reads the package.)
    if (parts_->unselected.valid())
        for (auto& [part, deflated] : parts_->unselected.get())
            package.putDeflated(part, std::move(deflated));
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
    package.saveAs(path);
}

} // namespace tallomir
