#pragma once
// A spreadsheet workbook (.xlsx) that gets new sheets: a new one, or a file the user
// keeps, of which everything but the added sheets is saved exactly as it was, but for
// the sheets' selection: the workbook opens on the sheet added last, which alone is
// selected, and the views of the others lose their selection flag (and nothing else).
//
//   Workbook book = Workbook::open(path);            // or Workbook::createNew()
//   Worksheet& sheet = book.addFirstSheet("15.03.2026");
//   sheet.setColumnWidth(3, 41);
//   sheet.setCellText(1, 3, u"Наименование");
//   CellRange band = sheet.range(u"A1:D1");
//   band.setFillColor(10040064);
//   band.setHorizontalAlignment(HorizontalAlignment::Center);
//   sheet.range(u"D2:D40").setNumberFormatLocal("0,000");
//   book.saveAs(path);
//
// Errors are tallomir::Error with a Russian text naming the file. The file a workbook was
// opened from is never written; saveAs replaces its target only with a complete file.

#include "workbook/Worksheet.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace tallomir {

class Workbook {
public:
    // A workbook without sheets.
    static Workbook createNew();
    // Reads `path`; throws Error when it is not a zip, a legacy .xls (or encrypted) file,
    // or a zip that is not a workbook.
    static Workbook open(const QString& path);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // Names in tab order, the added sheets included.
    QStringList sheetNames() const;
    // A new empty sheet in front of all others, the one the workbook opens on. Throws
    // Error for a name a spreadsheet program would refuse (CheckNewSheetName). The
    // reference lives as long as the workbook.
    Worksheet& addFirstSheet(const QString& name);

    // Writes the workbook to `path` (a temporary file in its directory, flushed, renamed
    // into place). May be called again after more changes. A workbook without sheets is
    // an error: no spreadsheet program opens one.
    void saveAs(const QString& path);

private:
    struct Parts;
    explicit Workbook(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

} // namespace tallomir
