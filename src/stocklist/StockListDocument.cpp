/*
 * Makes the texts that the list's cells, title and view caption are shown with, from the stored
 * rows and the document's fields.
 */
#include "stocklist/StockListDocument.h"

#include "stocklist/RowKind.h"

namespace tallomir {

QString ShownCellText(const ColumnTable& table, const StockGridModel::Row& row, int gridRow, int column)
{
    if (column < 0 || column >= static_cast<int>(row.size()))
        return {};
    const QString& text = row[static_cast<std::size_t>(column)];
    // The first character goes only if RowKindOf recognises it; captions in row 0 stay whole.
    if (gridRow > 0 && column == table.nameColumn() && RowKindOf(text))
        return text.mid(1);
    return text;
}

QString DocumentTitle(const StockListDocument& list)
{
    return list.taskName + QStringLiteral(": остатки на ") + list.balanceDate;
}

QString ViewCaption(ViewMode view)
{
    return view == ViewMode::Extended ? QStringLiteral("Режим просмотра: расширенный")
                                      : QStringLiteral("Режим просмотра: простой");
}

} // namespace tallomir
