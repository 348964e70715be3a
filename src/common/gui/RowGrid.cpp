#include "common/gui/RowGrid.h"

#include <QHeaderView>
#include <QEvent>
#include <QMetaObject>
#include <QTableView>

#include <algorithm>

namespace tallomir {

namespace {

class ColumnFit : public QObject {
public:
    ColumnFit(QTableView& grid, std::vector<int> least, bool fillWidth)
        : QObject(&grid), grid_(grid), least_(std::move(least)), fillWidth_(fillWidth)
    {
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid.horizontalHeader()->setStretchLastSection(false);
        grid.installEventFilter(this);
        grid.horizontalHeader()->installEventFilter(this);
        QAbstractItemModel* model = grid.model();
        const auto later = [this] { fitLater(); };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FontChange || type == QEvent::Show || type == QEvent::StyleChange
            || (watched == &grid_ && type == QEvent::Resize))
            fitLater();
        return QObject::eventFilter(watched, event);
    }

private:
    // Once for a burst of changes (a table filled cell by cell), after the view took them.
    void fitLater()
    {
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
    }

    void fit()
    {
        pending_ = false;
        QHeaderView& header = *grid_.horizontalHeader();
        // The view's own measure of its cells (public as a QAbstractItemView's).
        const QAbstractItemView& cells = grid_;
        const int columns = grid_.model()->columnCount();
        int total = 0;
        for (int column = 0; column < columns; ++column) {
            const int least = column < int(least_.size()) ? least_[std::size_t(column)] : 0;
            int width = std::max({least, header.sectionSizeHint(column), cells.sizeHintForColumn(column)});
            if (fillWidth_ && column == columns - 1)
                width = std::max(width, grid_.viewport()->width() - total);
            total += width;
            if (header.sectionSize(column) != width)
                grid_.setColumnWidth(column, width);
        }
    }

    QTableView& grid_;
    std::vector<int> least_;
    bool fillWidth_;
    bool pending_ = false;
};

} // namespace

void SetUpRowGrid(QTableView& grid)
{
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(RowGridHeight);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setWordWrap(false);
    // Arrows, PageUp/PageDown and Home/End move inside; Tab goes on to the next control.
    grid.setTabKeyNavigation(false);
}

void FitColumnsToTexts(QTableView& grid, std::vector<int> least, bool fillWidth)
{
    new ColumnFit(grid, std::move(least), fillWidth);
}

} // namespace tallomir
