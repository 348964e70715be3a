/*
 * Edits the task table in one window with two pages: the grid of tasks with its buttons, and an
 * editor for a single task. Adding or changing fills the editor's fields and opens it, OKClick
 * writes them into the table, and BitBtn4Click has the configuration saved and closes the window.
 * showEvent keeps a copy of the tasks, which changed() compares with and reject() can put back.
 * Each change of the path field refreshes the store list and the hidden-groups button, while the
 * message about a path without stores waits until the field is left and the mouse button is up.
 */
#include "config/gui/TSetupForm.h"

#include "common/gui/AltShortcut.h"
#include "common/gui/HeadingLabel.h"
#include "common/Error.h"
#include "common/UserMessages.h"
#include "common/UserQuestions.h"
#include "common/gui/CentreOnScreen.h"
#include "common/gui/DialogButton.h"
#include "common/gui/FileDialogs.h"
#include "common/gui/RowGrid.h"
#include "config/TaskGridModel.h"
#include "config/TaskTable.h"
#include "config/gui/THiddenGroupsForm.h"
#include "source/StoreList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace tallomir {

namespace {

// One radio button. Its position in the array is its button id, which ties ChoiceGroup, ChosenText
// and Choose together. The table text is matched exactly, so unlike the caption it cannot be
// reworded freely: cells holding the old word would no longer select the button.
struct Choice {
    const char16_t* objectName;
    const char16_t* caption;   // on the radio button
    const char16_t* text;      // in the task table
};

// Every control of the window has a letter of its own for Alt (the bottom panel's and
// the editor's together, though never both are enabled).
const std::array<Choice, 3> PriceChoices{{
    {u"PriceList", u"П&рейскурантская цена", u"Прейскурантская"},
    {u"PriceManufacturer", u"Цена из&готовителя", u"Изготовителя"},
    {u"PriceAverage", u"Ср&едняя цена", u"Средняя"},
}};
const std::array<Choice, 2> BalanceChoices{{
    {u"BalanceCurrent", u"&Текущее кол-во", u"Текущее"},
    {u"BalanceFree", u"Сво&бодный остаток", u"Свободное"},
}};

// Both arrays are indexed by the task table's column, column 0 included. A new column needs an
// entry in each; a missing one still compiles and gives width 0 and a null caption.
const std::array<int, TaskTable::ColumnCount> ColumnWidths{22, 111, 149, 210, 72, 45, 64, 64, 64};
const std::array<const char16_t*, TaskTable::ColumnCount> Captions{
    u"", u"Наименование", u"Путь к БД", u"Файл Excel", u"Обновление", u"Склад", u"Цена", u"Остатки",
    u"Скрытые группы"};

constexpr int StoreNumberColumn = 0;

// Builds a box of radio buttons whose ids are their array positions. The group is returned through
// the reference and belongs to the box. It is exclusive by Qt's default, so once the initial
// button is checked one stays checked; initial must be a valid position, as its button is used
// without a test.
template <std::size_t N>
QGroupBox* ChoiceGroup(const QString& title, const std::array<Choice, N>& choices, QButtonGroup*& buttons,
                       int initial, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    buttons = new QButtonGroup(box);
    for (std::size_t i = 0; i < N; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf16(choices[i].caption), box);
        radio->setObjectName(QString::fromUtf16(choices[i].objectName));
        buttons->addButton(radio, int(i));
        layout->addWidget(radio);
    }
    buttons->button(initial)->setChecked(true);
    return box;
}

// The table word of the checked button: id 1 among PriceChoices gives "Изготовителя". checkedId()
// is -1 when nothing is checked, which gives the empty text.
template <std::size_t N>
QString ChosenText(const QButtonGroup& buttons, const std::array<Choice, N>& choices)
{
    const int chosen = buttons.checkedId();
    return chosen < 0 || chosen >= int(N) ? QString() : QString::fromUtf16(choices[std::size_t(chosen)].text);
}

// A text that names no choice leaves the group as it is.
template <std::size_t N>
void Choose(QButtonGroup& buttons, const std::array<Choice, N>& choices, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == QString::fromUtf16(choices[i].text))
            buttons.button(int(i))->setChecked(true);
}

// The letter after "&" in the caption moves the focus to the buddy, which has no caption of its
// own to carry it.
QLabel* BuddyLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// Return and the keypad's Enter both count. The keypad key comes with KeypadModifier set, so that
// bit is masked out before asking for no modifiers; Ctrl+Enter or Shift+Enter is refused.
bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A copy of the tasks for comparing and putting back. The caption row and the empty column 0 are
// left out, so table column c stands at index c - 1 and rewritten captions do not count as a
// change.
std::vector<QStringList> TasksOf(const TaskTable& tasks)
{
    std::vector<QStringList> rows;
    for (int row = 1; row < tasks.rows(); ++row) {
        QStringList cells;
        for (int column = 1; column < TaskTable::ColumnCount; ++column)
            cells << tasks.cell(column, row);
        rows.push_back(cells);
    }
    return rows;
}

// The reverse of TasksOf: two saved tasks give setRows(3), and saved row 0 returns to table row 1.
// The rows must come from TasksOf, which yields at least one; the table does not shrink below two
// rows, so an empty vector would be read past its end.
void PutTasksBack(TaskTable& tasks, const std::vector<QStringList>& rows)
{
    tasks.setRows(int(rows.size()) + 1);
    for (int row = 1; row < tasks.rows(); ++row)
        for (int column = 1; column < TaskTable::ColumnCount; ++column)
            tasks.setCell(column, row, rows[std::size_t(row - 1)].value(column - 1));
}

QLineEdit* Field(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

TSetupForm::TSetupForm(SetupFormContext context, QWidget* parent) : QDialog(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Настройка программы"));
    buildControls();
    // Room for the fields at any font, never less than the size the window was drawn for.
    setFixedSize(sizeHint().expandedTo(QSize(622, 413)));
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::buildControls()
{
    QLabel* heading = MakeHeadingLabel(QStringLiteral("Настройка программы просмотра"), this);

    gridModel_ = new TaskGridModel(context_.tasks, this);
    TaskGrid = new QTableView(this);
    TaskGrid->setObjectName(QStringLiteral("TaskGrid"));
    TaskGrid->setModel(gridModel_);
    SetUpRowGrid(*TaskGrid);
    TaskGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FitColumnsToTexts(*TaskGrid, std::vector<int>(ColumnWidths.begin(), ColumnWidths.end()));
    TaskGrid->setAccessibleName(QStringLiteral("Задания: склады и их настройки"));
    // A model reset loses the current row; the grid always has one, as the table has row 1.
    connect(gridModel_, &QAbstractItemModel::modelReset, this, [this] { setCurrentTaskRow(1); });
    // A double click or Enter on a task opens it in the editor.
    connect(TaskGrid, &QAbstractItemView::doubleClicked, this, [this] { BitBtn2Click(); });
    TaskGrid->installEventFilter(this);

    EditPanel = buildEditPanel();
    // Both pages stay alive whichever is shown, so the editor's fields can be read while the grid
    // is up; the page on top is also what editorOpen() goes by.
    middle_ = new QStackedWidget(this);
    middle_->addWidget(TaskGrid);
    middle_->addWidget(EditPanel);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    AddButton = DialogButton(QStringLiteral("&Добавить"), QStringLiteral("AddButton"), BottomPanel);
    EditButton = DialogButton(QStringLiteral("&Изменить"), QStringLiteral("EditButton"), BottomPanel);
    DeleteButton = DialogButton(QStringLiteral("&Удалить"), QStringLiteral("DeleteButton"), BottomPanel);
    CloseButton = DialogButton(QStringLiteral("&Закрыть"), QStringLiteral("CloseButton"), BottomPanel);
    CloseButton->setDefault(true);
    connect(AddButton, &QPushButton::clicked, this, &TSetupForm::BitBtn1Click);
    connect(EditButton, &QPushButton::clicked, this, &TSetupForm::BitBtn2Click);
    connect(DeleteButton, &QPushButton::clicked, this, &TSetupForm::BitBtn3Click);
    connect(CloseButton, &QPushButton::clicked, this, &TSetupForm::BitBtn4Click);
    auto* buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(AddButton);
    buttons->addWidget(EditButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(heading);
    // The editor scrolls on a screen too small for it (the window never is larger).
    QScrollArea* middleArea = MakeScrollArea(middle_, this);
    middleArea->setObjectName(QStringLiteral("MiddleArea"));
    layout->addWidget(middleArea, 1);
    layout->addWidget(BottomPanel);
    setCurrentTaskRow(1);

    // Tab goes through the controls as they stand on screen, the grid first.
    QWidget::setTabOrder(TaskGrid, AddButton);
    QWidget::setTabOrder(AddButton, EditButton);
    QWidget::setTabOrder(EditButton, DeleteButton);
    QWidget::setTabOrder(DeleteButton, CloseButton);

    pathTellTimer_ = new QTimer(this);
    // Repeats rather than firing once: while a mouse button is held each tick does nothing, and
    // the first tick after the release stops the timer and speaks.
    pathTellTimer_->setInterval(10);
    connect(pathTellTimer_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        pathTellTimer_->stop();
        // The release has been handled by now, and with it the click it ended.
        tellAboutPath();
    });
}

QWidget* TSetupForm::buildEditPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("EditPanel"));

    auto* directories = new QGroupBox(QStringLiteral(" Настройка каталогов: "), panel);
    EditName = Field(QStringLiteral("EditName"), directories);
    EditPath = Field(QStringLiteral("EditPath"), directories);
    EditExcelFileName = Field(QStringLiteral("EditExcelFileName"), directories);
    PathButton = DialogButton(QStringLiteral("..."), QStringLiteral("PathButton"), directories);
    GiveAltShortcut(*PathButton, u'А', QStringLiteral("Выбрать каталог базы данных"));
    ExcelFileButton = DialogButton(QStringLiteral("..."), QStringLiteral("ExcelFileButton"), directories);
    GiveAltShortcut(*ExcelFileButton, u'Л', QStringLiteral("Выбрать файл Excel"));
    auto* directoriesLayout = new QGridLayout(directories);
    directoriesLayout->addWidget(BuddyLabel(QStringLiteral("&Название склада:"), EditName, directories), 0, 0);
    directoriesLayout->addWidget(EditName, 0, 1, 1, 2);
    directoriesLayout->addWidget(BuddyLabel(QStringLiteral("&Путь к базе данных:"), EditPath, directories), 1, 0);
    directoriesLayout->addWidget(EditPath, 1, 1);
    directoriesLayout->addWidget(PathButton, 1, 2);
    directoriesLayout->addWidget(
        BuddyLabel(QStringLiteral("Имя &файла Excel для выгрузки данных:"), EditExcelFileName, directories), 2, 0);
    directoriesLayout->addWidget(EditExcelFileName, 2, 1);
    directoriesLayout->addWidget(ExcelFileButton, 2, 2);
    directoriesLayout->setColumnStretch(1, 1);

    auto* store = new QGroupBox(QStringLiteral(" Параметры склада: "), panel);
    EditStore = Field(QStringLiteral("EditStore"), store);
    EditStore->setMaximumWidth(60);
    StoreList = new QTableWidget(0, 2, store);
    StoreList->setObjectName(QStringLiteral("StoreList"));
    StoreList->setHorizontalHeaderLabels({QStringLiteral("N"), QStringLiteral("Склад")});
    QFont bold = StoreList->horizontalHeader()->font();
    bold.setBold(true);
    StoreList->horizontalHeader()->setFont(bold);
    StoreList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    SetUpRowGrid(*StoreList);
    FitColumnsToTexts(*StoreList, {22, 119}, true);
    StoreList->setMinimumWidth(170);
    StoreList->setAccessibleName(QStringLiteral("Список складов базы данных"));
    // A click, a double click and Enter on a store choose it alike.
    connect(StoreList, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1CellClick(row); });
    connect(StoreList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DBGrid1CellClick(row); });
    StoreList->installEventFilter(this);
    auto* storeLayout = new QGridLayout(store);
    storeLayout->addWidget(BuddyLabel(QStringLiteral("&Склад:"), EditStore, store), 0, 0, Qt::AlignTop);
    storeLayout->addWidget(EditStore, 1, 0, Qt::AlignTop);
    storeLayout->addWidget(StoreList, 0, 1, 3, 1);
    storeLayout->setRowStretch(2, 1);

    // The numbers are array positions: a new window starts with the list price and the free
    // balance checked.
    QGroupBox* price = ChoiceGroup(QStringLiteral(" Параметры цены: "), PriceChoices, priceChoices_, 0, panel);
    QGroupBox* balance = ChoiceGroup(QStringLiteral(" Остаток: "), BalanceChoices, balanceChoices_, 1, panel);

    auto* interval = new QGroupBox(QStringLiteral(" Обновление: "), panel);
    EditInterval = Field(QStringLiteral("EditInterval"), interval);
    // Whole minutes only: what cannot be typed cannot stop a refresh later.
    EditInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditInterval));
    EditInterval->setMaximumWidth(60);
    auto* intervalLayout = new QGridLayout(interval);
    intervalLayout->addWidget(BuddyLabel(QStringLiteral("Интер&вал обновления:"), EditInterval, interval), 0, 0, 1, 2);
    intervalLayout->addWidget(EditInterval, 1, 0);
    intervalLayout->addWidget(new QLabel(QStringLiteral("(в минутах)"), interval), 1, 1);

    HiddenGroups = DialogButton(QStringLiteral("С&крытые группы"), QStringLiteral("HiddenGroups"), panel);
    // Stays off until EditPathExit finds a store table under the path.
    HiddenGroups->setEnabled(false);
    OKButton = DialogButton(QStringLiteral("&OK"), QStringLiteral("OKButton"), panel);
    CancelButton = DialogButton(QStringLiteral("&Отмена"), QStringLiteral("CancelButton"), panel);
    connect(PathButton, &QPushButton::clicked, this, &TSetupForm::BitBtn5Click);
    connect(ExcelFileButton, &QPushButton::clicked, this, &TSetupForm::BitBtn7Click);
    connect(HiddenGroups, &QPushButton::clicked, this, &TSetupForm::HiddenGroupsClick);
    connect(OKButton, &QPushButton::clicked, this, &TSetupForm::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSetupForm::BitBtn6Click);

    // Every change checks the path without a word; leaving the field says what is wrong.
    connect(EditPath, &QLineEdit::textChanged, this, [this] { EditPathExit(false); });
    EditPath->installEventFilter(this);

    auto* choices = new QVBoxLayout;
    choices->addWidget(price);
    choices->addWidget(balance);
    choices->addStretch();
    auto* commands = new QVBoxLayout;
    commands->addWidget(interval);
    commands->addStretch();
    commands->addWidget(HiddenGroups);
    commands->addWidget(OKButton);
    commands->addWidget(CancelButton);
    auto* lower = new QHBoxLayout;
    lower->addWidget(store, 1);
    lower->addLayout(choices);
    lower->addLayout(commands);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(directories);
    layout->addLayout(lower, 1);

    // Top to bottom, left to right, each chooser after its field.
    QWidget* order[] = {EditName, EditPath, PathButton, EditExcelFileName, ExcelFileButton, EditStore, StoreList,
                        priceChoices_->button(0), priceChoices_->button(1), priceChoices_->button(2),
                        balanceChoices_->button(0), balanceChoices_->button(1), EditInterval, HiddenGroups,
                        OKButton, CancelButton};
    // Each call places one control right after the one before it, so the pairs must be linked from
    // first to last.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    return panel;
}

bool TSetupForm::editorOpen() const
{
    return middle_->currentWidget() == EditPanel;
}

// The editor's state as plain texts for changed() to compare. The fields are taken untrimmed, so
// even an added blank counts as a change, and the hidden list is included although no field shows
// it.
QStringList TSetupForm::editorFields() const
{
    return {EditName->text(),
            EditPath->text(),
            EditExcelFileName->text(),
            EditInterval->text(),
            EditStore->text(),
            ChosenText(*priceChoices_, PriceChoices),
            ChosenText(*balanceChoices_, BalanceChoices),
            editorHiddenList_};
}

// Compares values and keeps no flag: a task edited and then edited back is no change. The table
// part finds what OKClick and deletion did since the window opened, the editor part finds typing
// not yet confirmed, and a closed editor's leftover texts are ignored.
bool TSetupForm::changed() const
{
    return TasksOf(context_.tasks) != tasksAtOpening_ || (editorOpen() && editorFields() != editorAtOpening_);
}

// QDialog comes here for Escape and for the window's close button, so this is where unsaved
// changes are asked about. Saving ends in accept() and does not pass through here.
void TSetupForm::reject()
{
    if (!changed()) {
        // The window object can be shown again, so it is left on the grid page.
        if (editorOpen())
            closeEditor();
        QDialog::reject();
        return;
    }
    switch (context_.questions.askYesNoCancel(QStringLiteral("Сохранить изменения?"))) {
    case UserQuestions::Answer::Yes:
        // OKClick reports a missing store by leaving the editor open, hence the second look. Going
        // on regardless would save the table without the task being edited.
        if (editorOpen()) {
            OKClick();
            if (editorOpen())
                return;   // the editor said what it lacks
        }
        BitBtn4Click();
        return;
    case UserQuestions::Answer::No:
        if (editorOpen())
            closeEditor();
        // Undoes additions, edits and deletions together, since the editor and the buttons work on
        // the live table and not on a copy.
        PutTasksBack(context_.tasks, tasksAtOpening_);
        setCurrentTaskRow(1);
        QDialog::reject();
        return;
    case UserQuestions::Answer::Cancel:
        return;
    }
}

// View row 0 is task row 1. With no current cell the answer is row 1, which exists because the
// table keeps at least two rows.
int TSetupForm::currentTaskRow() const
{
    const QModelIndex current = TaskGrid->currentIndex();
    return current.isValid() ? TaskGridModel::taskRow(current.row()) : 1;
}

// Takes a row beyond the end and moves it to the nearest task: with three table rows, asking for 5
// gives task row 2, view row 1. The upper bound is at least 1, as std::clamp needs.
void TSetupForm::setCurrentTaskRow(int row)
{
    const int viewRow = TaskGridModel::viewRow(std::clamp(row, 1, context_.tasks.rows() - 1));
    TaskGrid->setCurrentIndex(gridModel_->index(viewRow, TaskTable::ColName));
    TaskGrid->selectRow(viewRow);
}

void TSetupForm::showEvent(QShowEvent* event)
{
    CentreOnScreen(*this);
    FormActivate();
    // Taken at each showing, so "changed" is measured from this opening and "No" returns to it.
    tasksAtOpening_ = TasksOf(context_.tasks);
    editorAtOpening_ = editorFields();
    QDialog::showEvent(event);
}

// Writes the captions into table row 0, which the grid shows as its header; column 0 keeps no
// caption.
void TSetupForm::FormActivate()
{
    for (int column = 1; column < TaskTable::ColumnCount; ++column)
        context_.tasks.setCell(column, 0, QString::fromUtf16(Captions[std::size_t(column)]));
}

bool TSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditPath && event->type() == QEvent::FocusOut) {
        // Not swallowed: the field goes on to handle its own loss of focus.
        tellAboutPathOnLeaving();
    } else if (watched == TaskGrid && IsEnter(event)) {
        BitBtn2Click();
        // Keeps the key from the dialog, where Enter would press the default button, "Закрыть",
        // and so save and close the window.
        return true;
    } else if (watched == StoreList && IsEnter(event)) {
        // Enter takes the store; it does not also press "OK".
        if (StoreList->currentRow() >= 0)
            DBGrid1CellClick(StoreList->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetupForm::keyPressEvent(QKeyEvent* event)
{
    // Escape in the editor is its "Отмена", not the end of the whole window.
    if (event->key() == Qt::Key_Escape && editorOpen()) {
        BitBtn6Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Call it after the fields are filled, since their texts at this moment become what changed()
// compares with. Disabling the bottom panel also silences its Alt letters, and Enter now belongs
// to "OK" instead of "Закрыть".
void TSetupForm::openEditor()
{
    middle_->setCurrentWidget(EditPanel);
    BottomPanel->setEnabled(false);
    OKButton->setDefault(true);
    editorAtOpening_ = editorFields();
}

// Undoes openEditor for confirming, cancelling and closing alike. Forgetting the path told about
// lets the next editing report it again, and stopping the timer drops a message still waiting for
// the mouse button.
void TSetupForm::closeEditor()
{
    middle_->setCurrentWidget(TaskGrid);
    BottomPanel->setEnabled(true);
    CloseButton->setDefault(true);
    pathToldAbout_.clear();
    pathTellTimer_->stop();
}

void TSetupForm::BitBtn1Click()
{
    EditName->clear();
    EditPath->clear();
    EditExcelFileName->clear();
    EditStore->clear();
    EditInterval->setText(QStringLiteral("60"));
    // Called directly because clearing a field that is already empty emits no textChanged; the
    // store list and the hidden-groups button must be reset either way.
    EditPathExit(false);
    editorHiddenList_.clear();
    // Read by OKClick, which then writes a new row instead of the current one, and by
    // HiddenGroupsClick, which passes task number 0.
    addingTask_ = true;
    openEditor();
    EditName->setFocus();
}

void TSetupForm::BitBtn2Click()
{
    const int row = currentTaskRow();
    const TaskTable& tasks = context_.tasks;
    // An empty name marks a row without a task, such as row 1 of an empty table, so there is
    // nothing to open.
    if (tasks.cell(TaskTable::ColName, row).isEmpty())
        return;
    EditName->setText(tasks.cell(TaskTable::ColName, row));
    EditPath->setText(tasks.cell(TaskTable::ColPath, row));
    // setText with the path already in the field emits no textChanged, so the stores are read
    // again here. If the signal did come and reading failed, the second call stays silent, as the
    // path is already recorded as told about.
    EditPathExit(false);
    EditExcelFileName->setText(tasks.cell(TaskTable::ColExcelFileName, row));
    EditInterval->setText(tasks.cell(TaskTable::ColInterval, row));
    EditStore->setText(tasks.cell(TaskTable::ColStore, row));
    Choose(*priceChoices_, PriceChoices, tasks.cell(TaskTable::ColPriceKind, row));
    Choose(*balanceChoices_, BalanceChoices, tasks.cell(TaskTable::ColBalanceKind, row));
    editorHiddenList_ = tasks.cell(TaskTable::ColHiddenGroups, row);
    addingTask_ = false;
    openEditor();
    EditName->setFocus();
}

// Moves the editor's texts into the table. A missing store number is the one thing that keeps the
// editor open, and reject() depends on that sign.
void TSetupForm::OKClick()
{
    const QString store = EditStore->text().trimmed();
    EditStore->setText(store);
    if (store.isEmpty()) {
        context_.messages.showMessage(QStringLiteral("ВНИМАНИЕ! НЕОБХОДИМО выбрать СКЛАД!"));
        return;
    }

    TaskTable& tasks = context_.tasks;
    // Held in a local because a model reset on the way would make row 1 current; the row is
    // selected again at the end.
    int row = currentTaskRow();
    if (addingTask_) {
        // Adding to an empty table fills row 1.
        row = 1;
        // With two tasks rows() is 3: the table grows to 4 and the new task takes row 3. In an
        // empty table the blank row 1 is used, so no gap is left in front of the new task.
        if (tasks.holdsTasks()) {
            tasks.setRows(tasks.rows() + 1);
            row = tasks.rows() - 1;
        }
    }
    const QString interval = EditInterval->text().trimmed();
    EditInterval->setText(interval);
    tasks.setCell(TaskTable::ColName, row, EditName->text().trimmed());
    tasks.setCell(TaskTable::ColPath, row, EditPath->text().trimmed());
    tasks.setCell(TaskTable::ColExcelFileName, row, EditExcelFileName->text().trimmed());
    tasks.setCell(TaskTable::ColInterval, row, interval.isEmpty() ? QStringLiteral("0") : interval);
    tasks.setCell(TaskTable::ColStore, row, store);
    tasks.setCell(TaskTable::ColPriceKind, row, ChosenText(*priceChoices_, PriceChoices));
    tasks.setCell(TaskTable::ColBalanceKind, row, ChosenText(*balanceChoices_, BalanceChoices));
    tasks.setCell(TaskTable::ColHiddenGroups, row, editorHiddenList_);
    closeEditor();
    setCurrentTaskRow(row);
    TaskGrid->setFocus();
}

// Nothing is written to the table. The texts left in the fields do no harm, as both ways into the
// editor fill them anew.
void TSetupForm::BitBtn6Click()
{
    closeEditor();
    TaskGrid->setFocus();
}

// Deletes by moving the rows below up by one and dropping the last. With tasks 1 to 3, deleting 2
// copies row 3 into row 2 and cuts the table from 4 rows to 3; deleting row 3 copies nothing and
// just cuts.
void TSetupForm::BitBtn3Click()
{
    TaskTable& tasks = context_.tasks;
    if (!tasks.holdsTasks())
        return;
    const int row = currentTaskRow();
    if (!context_.questions.askYesNo(QStringLiteral("Вы уверены, что хотите удалить задание: ")
                                     + tasks.cell(TaskTable::ColName, row) + u'?'))
        return;
    const int last = tasks.rows() - 1;
    for (int below = row; below < last; ++below)
        for (int column = 1; column < TaskTable::ColumnCount; ++column)
            tasks.setCell(column, below, tasks.cell(column, below + 1));
    // The last task cannot be cut off, because setRows does not go below two rows. Emptying row 1
    // clears its name, and holdsTasks() is then false.
    if (tasks.taskCount() == 1) {
        for (int column = 1; column < TaskTable::ColumnCount; ++column)
            tasks.setCell(column, 1, QString());
    } else {
        tasks.setRows(tasks.rows() - 1);
    }
    // After deleting the bottom task this row is gone, and the clamping selects the one above it.
    setCurrentTaskRow(row);
    // Told after the table has its final shape; the callback may be empty.
    if (context_.taskDeleted)
        context_.taskDeleted();
}

// Closes by accept(), so the question in reject() is not asked. Without a saveConfiguration
// callback the window simply closes. Errors of type Error are shown here; other exceptions pass on
// to the caller.
void TSetupForm::BitBtn4Click()
{
    try {
        if (context_.saveConfiguration)
            context_.saveConfiguration();
    } catch (const Error& error) {
        // The old file is still in place; the window stays open with the changes in it.
        context_.messages.showMessage(error.text());
        return;
    }
    accept();
}

void TSetupForm::BitBtn5Click()
{
    const std::optional<QString> chosen = context_.fileDialogs.chooseDirectory(
        this, QStringLiteral("Укажите путь куда выкладывать файл"), EditPath->text());
    if (!chosen)
        return;
    QString path = *chosen;
    // Stored paths end with a separator: "/data/base" becomes "/data/base/", and a path that has
    // one is kept.
    if (!path.endsWith(u'/'))
        path += u'/';
    EditPath->setText(path);
    // A folder chosen on purpose is told about at once.
    EditPathExit(true);
}

void TSetupForm::BitBtn7Click()
{
    const std::optional<QString> chosen = context_.fileDialogs.chooseFile(
        this, QStringLiteral("Имя файла Excel для выгрузки данных"), context_.fileChooserDir, QStringLiteral("xlsx"));
    if (chosen)
        EditExcelFileName->setText(*chosen);
}

void TSetupForm::tellAboutPathOnLeaving()
{
    // A message box opened while the button is down would take the release, and the
    // control the user clicked would never see its click ("OK" pressed twice).
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        pathTellTimer_->start();
    else
        tellAboutPath();
}

void TSetupForm::tellAboutPath()
{
    const QString path = EditPath->text();
    // A click on the folder button has its chooser up by now; what it brings back is checked then.
    const QWidget* modal = QApplication::activeModalWidget();
    // Four reasons to stay silent: the editor is closed, this path was already told about, another
    // modal window is up, or the path does have a store table. The search for the table stands
    // last, so it is skipped when an earlier test settles the matter.
    if (!editorOpen() || pathToldAbout_ == path || (modal && modal != this) || FindStoreTable(path))
        return;
    // Recorded before the box opens: the box can take the focus from the field, and that FocusOut
    // leads back here while the message is still up.
    pathToldAbout_ = path;
    context_.messages.showMessage(QStringLiteral("ОШИБКА! В указанном каталоге ") + path
                                  + QStringLiteral(" нет информации о складах!"));
}

// Brings the store list and the hidden-groups button in line with the path. It runs on each
// keystroke, so a half-typed path just empties the list; tell asks for the message as well.
void TSetupForm::EditPathExit(bool tell)
{
    // Emptied before the search, so stores of an earlier path cannot stay on offer beside a new
    // one.
    StoreList->setRowCount(0);
    const QString path = EditPath->text();
    const std::optional<QString> table = FindStoreTable(path);
    HiddenGroups->setEnabled(table.has_value());
    if (!table) {
        // Once per path: a message box takes the focus from the field, and its return
        // must not bring the same message back.
        if (tell)
            tellAboutPath();
        return;
    }
    try {
        const std::vector<StoreListEntry> stores = ReadStoreList(*table);
        StoreList->setRowCount(int(stores.size()));
        for (int row = 0; row < int(stores.size()); ++row) {
            StoreList->setItem(row, StoreNumberColumn, new QTableWidgetItem(stores[std::size_t(row)].number));
            StoreList->setItem(row, 1, new QTableWidgetItem(stores[std::size_t(row)].name));
        }
    } catch (const Error& error) {
        // A table that is found but cannot be read is reported even when tell is false, because
        // tellAboutPath stays silent once a table exists. The record of the path keeps repeated
        // checks of it from repeating the message.
        if (pathToldAbout_ != path) {
            pathToldAbout_ = path;
            context_.messages.showMessage(error.text());
        }
    }
}

// The number is taken from its own column whichever cell of the row was clicked. A double click
// comes here after the click as well and sets the same text again. A cell without an item leaves
// the field alone.
void TSetupForm::DBGrid1CellClick(int row)
{
    if (const QTableWidgetItem* number = StoreList->item(row, StoreNumberColumn))
        EditStore->setText(number->text());
}

void TSetupForm::HiddenGroupsClick()
{
    if (!context_.hiddenGroups)
        return;
    // A task being added has no row yet, so the current row would name a different task.
    const int taskNumber = addingTask_ ? 0 : currentTaskRow();
    // The editor's own list: what an earlier "Ok" in this editing chose, not the table's.
    if (const std::optional<QString> list =
            context_.hiddenGroups->edit(taskNumber, EditPath->text(), editorHiddenList_))
        editorHiddenList_ = *list;
}

} // namespace tallomir
