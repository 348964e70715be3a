#pragma once
// The targets that hold the list as the window shows it (CSV, PDF): the grid's own writer
// builds the rows in the columns of the job's view, and when the pass is done they become
// the file's bytes, which go through ReplaceFile into place in one piece. A failed pass
// or a failed write leaves the file the target names as it was.

#include "stocklist/GridRowWriter.h"
#include "stocklist/OutputTarget.h"
#include "stocklist/RowWriter.h"
#include "stocklist/StockListDocument.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tallomir {

// The bytes of a file of the list.
using ListRenderer = std::function<QByteArray(const StockListDocument& list)>;

class ListFileRowWriter : public RowWriter {
public:
    // Takes part in the passes whose job's Output is a file of `format`; `taskName`
    // heads the pages.
    ListFileRowWriter(OutputFormat format, ListRenderer render, QString taskName);

    bool begin(const PassStart& start) override;
    bool Shows(StockValue value) const override { return grid_.Shows(value); }
    void WriteReportHeader() override { grid_.WriteReportHeader(); }
    void WriteGroupHeader(const QString& groupName) override { grid_.WriteGroupHeader(groupName); }
    void WriteSubgroupHeader(const QString& subgroupName) override { grid_.WriteSubgroupHeader(subgroupName); }
    void WriteItemRow(bool shaded, const ItemTexts& item) override { grid_.WriteItemRow(shaded, item); }
    void WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums) override
    {
        grid_.WriteSubgroupTotal(subgroupName, sums);
    }
    void WriteGroupTotal(const QString& groupName, const RunningSums& sums) override
    {
        grid_.WriteGroupTotal(groupName, sums);
    }
    // Renders the list and writes the file; throws Error naming the file and the cause.
    void finish() override;
    void abandon() override { grid_.abandon(); }

    // The file written, set from begin() on.
    const QString& path() const { return path_; }

private:
    OutputFormat format_;
    ListRenderer render_;
    StockListDocument list_;
    GridRowWriter grid_;
    QString path_;
};

// Writes `bytes`, a whole file of the list in `format`, to `path` through ReplaceFile,
// first removing what an export killed while it wrote that file left beside it. Throws
// Error naming the file and the cause; the old file then stays as it was.
void WriteListFile(const QString& path, OutputFormat format, const QByteArray& bytes);

// The file a list of `format` goes to when only a workbook's name is known (the task's,
// or the default one): that name with the format's extension in place of its own.
QString ListFileNameOf(const QString& workbookName, OutputFormat format);

} // namespace tallomir
