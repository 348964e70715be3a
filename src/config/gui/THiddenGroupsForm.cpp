/*
 * Lets the user pick the groups to hide for one task and hands the result back as a list text.
 * edit() stores the task's data and runs the dialog; showing it calls FormActivate, which loads
 * the group directory, fills the tree and turns the list text into rows_. A mouse press or a
 * keyboard move in the tree sets PressedNode, from which the choice label and the add button both
 * work. Adding and removing change rows_ and redraw the grid from it, and "Ok" turns rows_ back
 * into the text that edit() returns.
 */
#include "config/gui/THiddenGroupsForm.h"

#include "common/gui/AltShortcut.h"
#include "common/gui/HeadingLabel.h"
#include "common/Error.h"
#include "common/UserMessages.h"
#include "common/UserQuestions.h"
#include "common/gui/CentreOnScreen.h"
#include "common/gui/DialogButton.h"
#include "common/gui/RowGrid.h"
#include "source/WholeGroupDirectory.h"
#include "source/gui/GroupTreeView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace tallomir {

namespace {

// The order must match the header labels and the widths given to HiddenGroupsGrid in the
// constructor.
enum GridColumn { GroupColumn, SubgroupColumn, NameColumn };

const QString NotChosen = QStringLiteral("не выбрана");

// Copying the month's tables of a large store takes a moment.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack in Qt; a copy's destructor would take off one more than the
    // constructor put on.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

THiddenGroupsForm::THiddenGroupsForm(HiddenGroupsFormContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("HiddenGroupsForm"));
    setWindowTitle(QStringLiteral("Выбор скрытых групп"));

    QLabel* heading = MakeHeadingLabel(QStringLiteral("Выбор скрытых групп"), this);
    auto* note = new QLabel(QStringLiteral("Выбранные группы могут быть скрыты при просмотре для удобства."), this);
    note->setContentsMargins(10, 0, 10, 0);

    TreeView1 = MakeGroupTreeView(this);
    TreeView1->setAccessibleName(QStringLiteral("Группы и подгруппы базы данных"));
    // Mouse presses in a scrolling view go to its viewport, so a filter on the tree itself would
    // not see them.
    TreeView1->viewport()->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1DblClick(); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    // The keyboard chooses as the mouse does: the node moved to is the one pressed.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // With a button down the change comes from the mouse, and eventFilter has already recorded
        // the node under the pointer.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        PressedNode = current;
        TreeView1DblClick();
    });

    auto* chosenCaption = new QLabel(QStringLiteral("Выбрана группа:"), this);
    QFont bold = chosenCaption->font();
    bold.setBold(true);
    chosenCaption->setFont(bold);
    ChoiceLabel = new QLabel(NotChosen, this);
    ChoiceLabel->setObjectName(QStringLiteral("ChoiceLabel"));
    ChoiceLabel->setWordWrap(true);

    BitBtn1 = DialogButton(QString(), QStringLiteral("AddButton"), this);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    GiveAltShortcut(*BitBtn1, u'П', QStringLiteral("Поместить в скрытые группы"));
    BitBtn2 = DialogButton(QString(), QStringLiteral("RemoveButton"), this);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    GiveAltShortcut(*BitBtn2, u'У', QStringLiteral("Убрать из скрытых групп"));
    BitBtn3 = DialogButton(QStringLiteral("&Ok"), QStringLiteral("OkButton"), this);
    BitBtn3->setDefault(true);
    BitBtn4 = DialogButton(QStringLiteral("&Отмена"), QStringLiteral("CancelButton"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &THiddenGroupsForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &THiddenGroupsForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &THiddenGroupsForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &THiddenGroupsForm::BitBtn4Click);

    HiddenGroupsGrid = new QTableWidget(0, 3, this);
    HiddenGroupsGrid->setObjectName(QStringLiteral("HiddenGroupsGrid"));
    HiddenGroupsGrid->setAccessibleName(QStringLiteral("Скрытые группы и подгруппы"));
    HiddenGroupsGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Гр"), QStringLiteral("ПГр"), QStringLiteral("Наименование")});
    SetUpRowGrid(*HiddenGroupsGrid);
    // By GridColumn; the names, last, take what is left.
    FitColumnsToTexts(*HiddenGroupsGrid, {25, 27, 166}, true);

    auto* left = new QVBoxLayout;
    left->addWidget(TreeView1, 1);
    left->addWidget(chosenCaption);
    left->addWidget(ChoiceLabel);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BitBtn1);
    middle->addWidget(BitBtn2);
    middle->addStretch();
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch();
    okCancel->addWidget(BitBtn3);
    okCancel->addWidget(BitBtn4);
    auto* right = new QVBoxLayout;
    right->addWidget(HiddenGroupsGrid, 1);
    right->addLayout(okCancel);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 8);
    body->addLayout(left, 1);
    body->addLayout(middle);
    body->addLayout(right, 1);
    // The tree and the list scroll on a screen too small for them (the window never is larger).
    auto* content = new QWidget(this);
    content->setLayout(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addWidget(MakeScrollArea(content, this), 1);
    setFixedSize(sizeHint().expandedTo(QSize(521, 341)));
}

THiddenGroupsForm::~THiddenGroupsForm() = default;

// The three fields are set before exec() because showing the dialog loads from them. After
// "Отмена" HiddenList still holds the text handed in, and the caller gets nullopt.
std::optional<QString> THiddenGroupsForm::edit(int taskNumber, const QString& basePath, const QString& hiddenList)
{
    TaskNumber = taskNumber;
    BasePath = basePath;
    HiddenList = hiddenList;
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return HiddenList;
}

void THiddenGroupsForm::showEvent(QShowEvent* event)
{
    CentreOnScreen(*this);
    FormActivate();
    QDialog::showEvent(event);
}

// Begins each opening empty and sets loaded_ as its last step, so an early return leaves an empty
// grid that BitBtn3Click will not take for the user's list.
void THiddenGroupsForm::FormActivate()
{
    ChoiceLabel->setText(NotChosen);
    rows_.clear();
    showRows();
    TreeView1->clear();
    // clear() has deleted the tree's items, so a node kept from before would dangle.
    PressedNode = nullptr;
    loaded_ = false;

    // Checked before the snapshot is made, since the running refresh works in the same
    // directories. An empty refreshRunning counts as nothing running.
    if (context_.refreshRunning && context_.refreshRunning()) {
        context_.messages.showMessage(RefreshUnderWayMessage());
        return;
    }
    try {
        // Lives in the try block, so unwinding has restored the cursor before a handler below
        // shows its message.
        const WaitCursor wait;
        const WholeGroupDirectoryRequest request{context_.snapshotBase, context_.templateDir, TaskNumber, BasePath,
                                                 context_.today ? context_.today() : QDate::currentDate()};
        if (!LoadWholeGroupDirectory(request, context_.log, context_.messages, directory_))
            return;
    } catch (const Error& error) {
        context_.messages.showMessage(error.text());
        return;
    } catch (const std::exception& error) {
        context_.messages.showMessage(QString::fromUtf8(error.what()));
        return;
    }

    FillGroupTreeView(*TreeView1, directory_.tree());
    // Needs directory_ loaded: the rows are made from the list text together with the directory.
    rows_ = HiddenGroupsRowsOf(HiddenList, directory_);
    showRows();
    loaded_ = true;
}

// Rebuilds the grid so that grid row n is rows_[n], which BitBtn2Click relies on when it removes
// by grid row.
void THiddenGroupsForm::showRows()
{
    // The count goes first, since setItem works on existing cells. The table owns the items and
    // deletes those that are replaced or cut off.
    HiddenGroupsGrid->setRowCount(int(rows_.size()));
    for (int row = 0; row < int(rows_.size()); ++row) {
        const HiddenGroupsRow& item = rows_[std::size_t(row)];
        HiddenGroupsGrid->setItem(row, GroupColumn, new QTableWidgetItem(item.group));
        HiddenGroupsGrid->setItem(row, SubgroupColumn, new QTableWidgetItem(item.subgroup));
        HiddenGroupsGrid->setItem(row, NameColumn, new QTableWidgetItem(item.name));
    }
}

bool THiddenGroupsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress)
        TreeView1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The press is noted but not swallowed: the tree still selects and expands, and its click
    // signal then finds PressedNode already set.
    return QDialog::eventFilter(watched, event);
}

// itemAt expects viewport coordinates, which is what a press caught on the viewport carries. Empty
// space gives null, and the add button then does nothing.
void THiddenGroupsForm::TreeView1MouseDown(const QPoint& position)
{
    PressedNode = TreeView1->itemAt(position);
}

// The depth in the tree tells the kind: a node with a parent is a subgroup and is looked up by the
// parent's text and its own, a top node is a whole group and passes nullopt for the subgroup.
HiddenGroupsRow THiddenGroupsForm::rowOfNode(const QTreeWidgetItem& node) const
{
    if (const QTreeWidgetItem* group = node.parent())
        return HiddenGroupsRowOfNode(directory_, group->text(0), node.text(0));
    return HiddenGroupsRowOfNode(directory_, node.text(0), std::nullopt);
}

void THiddenGroupsForm::TreeView1DblClick()
{
    // No node under the press (empty space, or no press since the tree was filled): the
    // choice stays as it is.
    if (!PressedNode || IsNoSubgroupNode(PressedNode))
        return;
    ChoiceLabel->setText(rowOfNode(*PressedNode).name);
}

// Adds the pressed node after three tests: no node ends silently, a node without a defined
// subgroup gets a message, and an item already in the list ends before the question, so rows_
// takes no duplicate here.
void THiddenGroupsForm::BitBtn1Click()
{
    if (!PressedNode)
        return;
    if (IsNoSubgroupNode(PressedNode)) {
        context_.messages.showMessage(QStringLiteral("Невозможно выбирать не определенную группу!"));
        return;
    }
    const HiddenGroupsRow item = rowOfNode(*PressedNode);
    if (HoldsHiddenGroupsItem(rows_, item))
        return;
    if (!context_.questions.askYesNo(QStringLiteral("Вы уверены, что хотите поместить \"") + item.name
                                     + QStringLiteral("\" в скрытые группы?")))
        return;
    rows_.push_back(item);
    showRows();
    // The new row becomes the current one, so the remove button would act on it next.
    HiddenGroupsGrid->selectRow(int(rows_.size()) - 1);
}

void THiddenGroupsForm::BitBtn2Click()
{
    if (rows_.empty())
        return;
    const int current = HiddenGroupsGrid->currentRow();
    // With no usable current row the first one is offered; the question names it, so the user sees
    // which item would go.
    const int row = current >= 0 && current < int(rows_.size()) ? current : 0;
    if (!context_.questions.askYesNo(QStringLiteral("Убрать \"") + rows_[std::size_t(row)].name
                                     + QStringLiteral("\" из скрытых групп?")))
        return;
    rows_.erase(rows_.begin() + row);
    showRows();
    // The row that moved up into the gap is selected, or the new last one. Removing row 2 of rows
    // 0 to 2 leaves two, and min(2, 1) selects row 1.
    if (!rows_.empty())
        HiddenGroupsGrid->selectRow(std::min(row, int(rows_.size()) - 1));
}

void THiddenGroupsForm::BitBtn3Click()
{
    // HiddenList changes here and in edit() alone; without a finished load the text handed in goes
    // back unchanged.
    if (loaded_)
        HiddenList = HiddenGroupsListOf(rows_);
    accept();
}

void THiddenGroupsForm::BitBtn4Click()
{
    reject();
}

} // namespace tallomir
