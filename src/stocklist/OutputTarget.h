#pragma once
// Where an export writes the stock list besides (or instead of) the grid: a file of an
// output format, or a new file of that format shown to the user. A new format is a value
// of OutputFormat, a row writer that writes it, and its case where the export makes the
// writer of a target (app/StockExport.cpp).

#include <QString>

namespace tallomir {

enum class OutputFormat {
    Workbook   // .xlsx: a sheet of the balance date added to the file, or a new workbook
};

struct OutputTarget {
    OutputFormat format = OutputFormat::Workbook;
    // A new file of its own beside the task's snapshot, opened for the user in the
    // desktop's program for the format; otherwise `fileName` is written.
    bool shown = false;
    QString fileName;

    static OutputTarget File(OutputFormat format, QString fileName) { return {format, false, std::move(fileName)}; }
    static OutputTarget Shown(OutputFormat format) { return {format, true, {}}; }
    bool operator==(const OutputTarget&) const = default;
};

} // namespace tallomir
