#pragma once
// The stock grid's side of the pass: builds the grid's rows (caption row first) as plain
// text rows, in the columns of the view's column table. Nothing reaches a model while
// the pass runs, so a failed pass leaves the grid on screen as it was, and the rows can
// be built on any thread.

#include "common/ViewMode.h"
#include "stocklist/RowKind.h"
#include "stocklist/RowWriter.h"
#include "stocklist/StockColumns.h"
#include "stocklist/StockGridModel.h"

#include <vector>

namespace tallomir {

// The caption row a pass writes for `view` and the two kinds.
StockGridModel::Row CaptionRow(ViewMode view, int priceKind, int balanceKind);

// The rows of `grid` laid out in the columns of `view` without asking the database: each
// column takes the cells of the grid's column that shows the same value for `kinds`
// (totals and headers included), and stays empty where the grid has none; the caption
// row is `view`'s own. From the extended view with zero rows shown this gives the simple
// view's list exactly.
std::vector<StockGridModel::Row> RowsInView(const StockGridModel& grid, ViewMode view, const StockKinds& kinds);

class GridRowWriter : public RowWriter {
public:
    bool begin(const PassStart& start) override;
    bool Shows(StockValue value) const override;
    void WriteReportHeader() override;
    void WriteGroupHeader(const QString& groupName) override;
    void WriteSubgroupHeader(const QString& subgroupName) override;
    void WriteItemRow(bool shaded, const ItemTexts& item) override;
    void WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums) override;
    void WriteGroupTotal(const QString& groupName, const RunningSums& sums) override;
    void finish() override {}
    void abandon() override;

    ViewMode view() const { return view_; }
    const std::vector<StockGridModel::Row>& rows() const { return rows_; }
    // The finished grid, for StockGridModel::replaceAll; leaves the writer empty.
    std::vector<StockGridModel::Row> takeRows();

private:
    StockGridModel::Row& newRow();
    void writeTotal(RowKind kind, const QString& caption, const RunningSums& sums);

    ViewMode view_ = ViewMode::Simple;
    // What each column shows in this pass, in grid order, and where the names go.
    std::vector<ColumnShows> shows_;
    int nameColumn_ = 0;
    std::vector<StockGridModel::Row> rows_;
};

} // namespace tallomir
