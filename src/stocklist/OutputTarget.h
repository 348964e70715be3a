#pragma once
// Where an export writes the stock list besides (or instead of) the grid: a file of an
// output format, or a new file of that format shown to the user. A new format is a value
// of OutputFormat, a row writer that writes it, and its case where the export makes the
// writer of a target (app/StockExport.cpp).

#include "common/ViewMode.h"

#include <QString>

namespace tallomir {

enum class OutputFormat {
    Workbook,   // .xlsx: a sheet of the balance date added to the file, or a new workbook
    Csv,        // the list as the window shows it, one line per grid row
    Pdf         // the list as the window shows it, on pages as it prints
};

// The list the window shows: its view and its two check boxes. The formats that hold the
// list as shown (CSV, PDF) are laid out by it; the workbook keeps its own layout.
struct ListView {
    ViewMode view = ViewMode::Simple;
    bool showHidden = false;   // ShowHiddenCheckBox
    bool showZero = false;     // ShowZeroCheckBox
    bool operator==(const ListView&) const = default;
};

struct OutputTarget {
    OutputFormat format = OutputFormat::Workbook;
    // A new file of its own beside the task's snapshot, opened for the user in the
    // desktop's program for the format; otherwise `fileName` is written.
    bool shown = false;
    QString fileName;
    ListView list;

    static OutputTarget File(OutputFormat format, QString fileName, ListView list = {})
    {
        return {format, false, std::move(fileName), list};
    }
    static OutputTarget Shown(OutputFormat format) { return {format, true, {}, {}}; }
    // Whether the target holds the list as the window shows it rather than a workbook's layout.
    bool holdsShownList() const { return format != OutputFormat::Workbook; }
    bool operator==(const OutputTarget&) const = default;
};

} // namespace tallomir
