/*
 * Turns the calls of a pass into text rows and gathers them in rows_ until takeRows hands them
 * over or abandon drops them. begin must come first, since it fixes the columns and the name
 * column that the later rows are built with. Each row starts with one empty cell per column, and a
 * write fills just the cells it has text for. RowsInView builds no pass: it copies the cells of a
 * finished grid into another view's columns, matched by StockValue.
 */
#include "stocklist/GridRowWriter.h"

#include "common/TextHelpers.h"

#include <utility>

namespace tallomir {

namespace {

std::vector<ColumnShows> ShowsOf(ViewMode view, const StockKinds& kinds)
{
    std::vector<ColumnShows> shows;
    for (const StockColumn& column : ColumnTableOf(view).columns)
        shows.push_back(column.showsFor(kinds));
    return shows;
}

} // namespace

StockGridModel::Row CaptionRow(ViewMode view, int priceKind, int balanceKind)
{
    // Running the writer itself for one header keeps these captions the same as those of a real
    // pass.
    PassStart start;
    start.job.View = view;
    start.job.PriceKind = priceKind;
    start.job.BalanceKind = balanceKind;
    GridRowWriter writer;
    writer.begin(start);
    writer.WriteReportHeader();
    return writer.takeRows().front();
}

std::vector<StockGridModel::Row> RowsInView(const StockGridModel& grid, ViewMode view, const StockKinds& kinds)
{
    const std::vector<ColumnShows> from = ShowsOf(grid.view(), kinds);
    const std::vector<ColumnShows> to = ShowsOf(view, kinds);
    // grid.rows() counts the caption row too, so it must be at least 1 for front() to exist.
    std::vector<StockGridModel::Row> rows(static_cast<std::size_t>(grid.rows()), StockGridModel::Row(to.size()));
    rows.front() = CaptionRow(view, kinds.price, kinds.balance);
    for (std::size_t column = 0; column < to.size(); ++column) {
        // None is no value to match by: two such columns would otherwise be taken for the same
        // one.
        if (to[column].value == StockValue::None)
            continue;
        int source = -1;
        // The first column showing the value wins, as the loop ends once `source` is set.
        for (std::size_t other = 0; other < from.size() && source < 0; ++other)
            if (from[other].value == to[column].value)
                source = static_cast<int>(other);
        if (source < 0)
            continue;
        for (int row = 1; row < grid.rows(); ++row)
            rows[static_cast<std::size_t>(row)][column] = grid.cell(source, row);
    }
    return rows;
}

bool GridRowWriter::begin(const PassStart& start)
{
    view_ = start.job.View;
    shows_ = ShowsOf(view_, start.job.kinds());
    nameColumn_ = ColumnTableOf(view_).nameColumn();
    rows_.clear();
    // Captions, items, and room for a few header and total rows without regrowing.
    rows_.reserve(static_cast<std::size_t>(start.recordCount) + start.recordCount / 8 + 8);
    return true;
}

bool GridRowWriter::Shows(StockValue value) const
{
    // Answers for the view and kinds of the last begin; before it shows_ is empty and the answer
    // is false.
    for (const ColumnShows& shows : shows_)
        if (shows.value == value)
            return true;
    return false;
}

StockGridModel::Row& GridRowWriter::newRow()
{
    // The reference holds only until the next row is added, because the vector may then move its
    // rows. Callers finish one row before they ask for another.
    return rows_.emplace_back(shows_.size());
}

void GridRowWriter::WriteReportHeader()
{
    auto& row = newRow();
    for (std::size_t column = 0; column < shows_.size(); ++column)
        row[column] = shows_[column].gridCaption;
}

void GridRowWriter::WriteGroupHeader(const QString& groupName)
{
    newRow()[static_cast<std::size_t>(nameColumn_)] = KindText(RowKind::GroupHeader, groupName);
}

void GridRowWriter::WriteSubgroupHeader(const QString& subgroupName)
{
    newRow()[static_cast<std::size_t>(nameColumn_)] = KindText(RowKind::SubgroupHeader, subgroupName);
}

void GridRowWriter::WriteItemRow(bool /*shaded: the grid draws every item alike*/, const ItemTexts& item)
{
    auto& row = newRow();
    // The name column is left out here because its cell needs the row kind character in front,
    // added below.
    for (std::size_t column = 0; column < shows_.size(); ++column)
        if (column != static_cast<std::size_t>(nameColumn_))
            row[column] = ItemText(item, shows_[column].value);
    row[static_cast<std::size_t>(nameColumn_)] = KindText(RowKind::Item, item.name);
}

void GridRowWriter::writeTotal(RowKind kind, const QString& caption, const RunningSums& sums)
{
    auto& row = newRow();
    row[static_cast<std::size_t>(nameColumn_)] = KindText(kind, caption);
    // A column for which TotalOf gives nothing keeps its empty cell, so no zero is shown there.
    for (std::size_t column = 0; column < shows_.size(); ++column)
        if (const std::optional<double> total = TotalOf(sums, shows_[column].value))
            row[column] = FormatThreeDecimals(*total);
}

void GridRowWriter::WriteSubgroupTotal(const QString& subgroupName, const RunningSums& sums)
{
    writeTotal(RowKind::SubgroupTotal, SubgroupTotalCaption(subgroupName), sums);
}

void GridRowWriter::WriteGroupTotal(const QString& groupName, const RunningSums& sums)
{
    writeTotal(RowKind::GroupTotal, GroupTotalCaption(groupName), sums);
}

void GridRowWriter::abandon()
{
    rows_.clear();
}

std::vector<StockGridModel::Row> GridRowWriter::takeRows()
{
    // The exchange leaves an empty list behind, so a second call gives no rows. The columns stay
    // as begin set them.
    return std::exchange(rows_, {});
}

} // namespace tallomir
