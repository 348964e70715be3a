#pragma once
// The parts that name a workbook's sheets — content types, the workbook part and its
// relationships — and the few changes a new first sheet makes to them.

#include "workbook/XmlPart.h"

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace tallomir {

class WorkbookParts {
public:
    // Finds the workbook part through the package relationships; throws Error naming the
    // file when the package is not a spreadsheet workbook.
    explicit WorkbookParts(Package& package);

    QStringList sheetNames() const;
    const std::string& stylesPartName() const { return stylesPart_; }
    // The stored names of the parts of the sheets listed now, in tab order (a sheet
    // whose part cannot be found is left out).
    std::vector<std::string> sheetPartNames() const;

    // Adds the sheet `name` (already checked) in front of all others, as the sheet the
    // workbook opens on, and returns the name of its new part. The caller fills that part
    // and takes the selection from the other sheets' views (SheetSelection.h).
    std::string addFirstSheet(const QString& name);

    // Puts the changed parts back into the package.
    void store(Package& package) const;

private:
    std::string newSheetPartName() const;
    std::string newRelationshipId() const;

    Package& package_;
    std::optional<XmlPart> contentTypes_;
    std::optional<XmlPart> workbook_;
    std::optional<XmlPart> relationships_;
    std::string stylesPart_;
    bool changed_ = false;
};

} // namespace tallomir
