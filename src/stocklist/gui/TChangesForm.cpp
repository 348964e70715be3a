/*
 * Builds a modal window around a sortable table of balance changes and keeps two ways of sorting
 * it in step: the column captions and an order box. Both are translated through one numbering of
 * choices, and signals of the box are blocked while code updates it, so neither control sets off
 * the other in a loop. The caller fills the window with setChanges() and then runs showChanges().
 * Sorting acts on the model itself, so the row numbers used for copying are those on screen.
 */
#include "stocklist/gui/TChangesForm.h"

#include "common/gui/CentreOnScreen.h"
#include "common/gui/CopyKey.h"
#include "common/gui/DialogButton.h"
#include "stocklist/ChangesModel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tallomir {

namespace {

// The choices of "Порядок": the lists' own order, then each column up and down.
constexpr int ListOrder = 0;

// Choices after 0 come in pairs per column, ascending first: choice 6 gives (6 - 1) / 2 = column
// 2. The list's own order gives -1, the header's value for no sorted column.
int ColumnOfChoice(int choice)
{
    return choice == ListOrder ? -1 : (choice - 1) / 2;
}

// Odd choices ascend and even ones from 2 on descend: 5 is column 2 upwards, 6 the same column
// downwards.
Qt::SortOrder OrderOfChoice(int choice)
{
    return choice == ListOrder || (choice - 1) % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
}

// Inverse of the two functions above: column 2 descending gives 1 + 4 + 1 = 6. A negative column
// gives 0 whatever the order.
int ChoiceOf(int column, Qt::SortOrder order)
{
    return column < 0 ? ListOrder : 1 + column * 2 + (order == Qt::DescendingOrder ? 1 : 0);
}

} // namespace

TChangesForm::TChangesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangesForm"));
    setWindowTitle(QStringLiteral("Изменения остатков"));
    model_ = new ChangesModel(this);
    model_->setObjectName(QStringLiteral("ChangesModel"));

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    QFont bold = SummaryLabel->font();
    bold.setBold(true);
    SummaryLabel->setFont(bold);

    OrderBox = new QComboBox(this);
    OrderBox->setObjectName(QStringLiteral("OrderBox"));
    OrderBox->addItem(QStringLiteral("как в списке"));
    // The items must be added in exactly this order, since their index in the box is the choice
    // number the helpers decode.
    for (int column = 0; column < ChangeColumnCount; ++column) {
        const QString caption = ChangeCaption(ChangeColumn(column));
        OrderBox->addItem(caption + QStringLiteral(", по возрастанию"));
        OrderBox->addItem(caption + QStringLiteral(", по убыванию"));
    }
    auto* orderLabel = new QLabel(QStringLiteral("&Порядок:"), this);
    orderLabel->setBuddy(OrderBox);

    ChangesGrid = new QTableView(this);
    ChangesGrid->setObjectName(QStringLiteral("ChangesGrid"));
    ChangesGrid->setModel(model_);
    ChangesGrid->setAccessibleName(QStringLiteral("Изменения остатков"));
    ChangesGrid->verticalHeader()->hide();
    ChangesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChangesGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChangesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of walking through its cells.
    ChangesGrid->setTabKeyNavigation(false);
    ChangesGrid->setWordWrap(false);
    QHeaderView* header = ChangesGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Must follow the call for all sections, which would otherwise overwrite this mode. The name
    // takes the width left over, so it gets no width of its own below.
    header->setSectionResizeMode(int(ChangeColumn::Name), QHeaderView::Stretch);
    // Cleared before sorting is enabled, because enabling it sorts at once by the header's current
    // section.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    ChangesGrid->setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        // The view already sorts on a caption click; without the block the box would call
        // applyOrder() and sort again.
        const QSignalBlocker blocker(OrderBox);
        OrderBox->setCurrentIndex(ChoiceOf(column, order));
    });
    // Connected after the box is filled, as adding its first item changes the current index and
    // would already call applyOrder().
    connect(OrderBox, &QComboBox::currentIndexChanged, this, &TChangesForm::applyOrder);

    // Wide enough for a nomenclature number and any balance at the window's font.
    const QFontMetrics metrics(font());
    const int margin = 16;
    const auto widthFor = [&](ChangeColumn column, const QStringList& samples) {
        // The caption leaves room for the sort indicator.
        int width = metrics.horizontalAdvance(ChangeCaption(column)) + margin + 12;
        // The widest text wins: a caption of 60 pixels needs 60 + 16 + 12 = 88, a sample of 90
        // needs 106, so the column gets 106.
        for (const QString& sample : samples)
            width = std::max(width, metrics.horizontalAdvance(sample) + margin);
        return width;
    };
    ChangesGrid->setColumnWidth(int(ChangeColumn::Number), widthFor(ChangeColumn::Number, {QString(13, u'0')}));
    ChangesGrid->setColumnWidth(int(ChangeColumn::Unit), widthFor(ChangeColumn::Unit, {QStringLiteral("упак.")}));
    for (const ChangeColumn column : {ChangeColumn::Before, ChangeColumn::After, ChangeColumn::Difference})
        ChangesGrid->setColumnWidth(int(column),
                                    widthFor(column, {QStringLiteral("нет в списке"), QStringLiteral("-9999999,000")}));
    ChangesGrid->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    ChangesGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    AddCopyCommand(ChangesGrid, [this] { CopySelectedRows(); });

    CopyBtn = DialogButton(QStringLiteral("&Копировать"), QStringLiteral("CopyBtn"), this);
    // Keeps Copy from becoming the default button when it gets the focus; that role stays with
    // Close.
    CopyBtn->setAutoDefault(false);
    CopyBtn->setToolTip(QStringLiteral("Копировать выбранные строки (Ctrl+C)"));
    connect(CopyBtn, &QPushButton::clicked, this, &TChangesForm::CopySelectedRows);
    CloseBtn = DialogButton(QStringLiteral("&Закрыть"), QStringLiteral("CloseBtn"), this);
    CloseBtn->setDefault(true);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(SummaryLabel, 1);
    top->addWidget(orderLabel);
    top->addWidget(OrderBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ChangesGrid, 1);
    layout->addLayout(buttons);

    setTabOrder(ChangesGrid, OrderBox);
    setTabOrder(OrderBox, CopyBtn);
    setTabOrder(CopyBtn, CloseBtn);
    // Comes after the layout is filled, so that the size hint counts all controls; 760 is the
    // least width.
    resize(std::max(760, sizeHint().width()), 480);
}

void TChangesForm::setChanges(const ListChanges& changes, const QString& storeName, const QDateTime& now)
{
    setWindowTitle(QStringLiteral("Изменения остатков: ") + storeName);
    SummaryLabel->setText(ChangesLineText(changes, now));
    model_->setChanges(changes);
    // A new list comes in its own order; a column chosen before stays the order.
    const int choice = OrderBox->currentIndex();
    // Called directly, because setting the box to the index it already has emits no signal and the
    // new rows would stay unsorted.
    applyOrder(choice);
    // Makes the first row current for the keyboard without selecting it, so that copying with
    // nothing selected still takes the whole list.
    if (model_->rowCount() > 0)
        ChangesGrid->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TChangesForm::showChanges()
{
    exec();
}

void TChangesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    ChangesGrid->setFocus();
}

void TChangesForm::applyOrder(int choice)
{
    ChangesGrid->sortByColumn(ColumnOfChoice(choice), OrderOfChoice(choice));
    // The choice may also come from setChanges(), so the box is set here too, blocked to keep this
    // from calling itself.
    const QSignalBlocker blocker(OrderBox);
    OrderBox->setCurrentIndex(choice);
}

void TChangesForm::CopySelectedRows()
{
    std::vector<int> rows;
    for (const QModelIndex& index : ChangesGrid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // With no row selected the whole list is copied in its displayed order.
    if (rows.empty())
        for (int row = 0; row < model_->rowCount(); ++row)
            rows.push_back(row);
    QGuiApplication::clipboard()->setText(model_->rowsAsText(std::move(rows)));
}

} // namespace tallomir
