/*
 * Edits the task table through two pages of one stacked widget: a grid that shows the table, and a
 * panel with the fields of a single task. Adding or changing a task fills the fields and turns to
 * the panel; its values go into the table on "OK", while "Отмена" just turns back. The grid's
 * current row links the two pages, so the bottom buttons are disabled while the panel is open. The
 * text of the path field drives the store list and the hidden-groups button, and each change to it
 * runs the path check. Table edits stay in memory until "Закрыть" calls the save callback of the
 * context.
 */
#include "config/gui/TSetupForm.h"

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
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace tallomir {

namespace {

// Ties a radio button to the text that stands for it in the table. Caption and text are kept apart
// because they differ: the button "Средняя цена" is stored as "Средняя".
struct Choice {
    const char16_t* objectName;
    const char16_t* caption;   // on the radio button
    const char16_t* text;      // in the task table
};

// The position in the array is the button's id in its group, which ChoiceGroup, ChosenText and
// Choose all rely on. Changing a `text` here means that rows holding the old text no longer match
// a button.
const std::array<Choice, 3> PriceChoices{{
    {u"PriceList", u"Прейскурантская цена", u"Прейскурантская"},
    {u"PriceManufacturer", u"Цена изготовителя", u"Изготовителя"},
    {u"PriceAverage", u"Средняя цена", u"Средняя"},
}};
// The panel is built with index 1, "Свободный остаток", checked, so reordering these entries
// changes the initial choice.
const std::array<Choice, 2> BalanceChoices{{
    {u"BalanceCurrent", u"Текущее кол-во", u"Текущее"},
    {u"BalanceFree", u"Свободный остаток", u"Свободное"},
}};

// Indexed by table column, as Captions is; a column added to TaskTable needs an entry in both.
const std::array<int, TaskTable::ColumnCount> ColumnWidths{22, 111, 149, 210, 72, 45, 64, 64, 64};
// Column 0 has no caption, and FormActivate starts at column 1.
const std::array<const char16_t*, TaskTable::ColumnCount> Captions{
    u"", u"Наименование", u"Путь к БД", u"Файл Excel", u"Обновление", u"Склад", u"Цена", u"Остатки",
    u"Скрытые группы"};

// The store number is taken from this column whichever cell of the row was clicked.
constexpr int StoreNumberColumn = 0;

// Builds the framed radio buttons and hands their button group back through `buttons`. The group
// is a child of the box, so the pointer is valid as long as the box lives.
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
        // The explicit id is the array index. Without it QButtonGroup would give out negative ids,
        // which ChosenText takes for "nothing chosen".
        buttons->addButton(radio, int(i));
        layout->addWidget(radio);
    }
    // `initial` must be an index of the array, because button() returns null for an unknown id.
    // The group is exclusive, so from here on one button stays checked.
    buttons->button(initial)->setChecked(true);
    return box;
}

// Turns the checked button into its table text: id 2 of PriceChoices gives "Средняя". checkedId()
// is -1 when no button is checked, and the result is then an empty string.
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
    // Compares with the stored text, not the caption: "Свободное" checks button 1 of
    // BalanceChoices, and the exclusive group unchecks the other one.
    for (std::size_t i = 0; i < N; ++i)
        if (text == QString::fromUtf16(choices[i].text))
            buttons.button(int(i))->setChecked(true);
}

QLineEdit* Field(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

// The table, the message and question services and the file dialogs are held by reference and must
// outlive the window. The body has to read context_, since the parameter has been moved from.
TSetupForm::TSetupForm(SetupFormContext context, QWidget* parent) : QDialog(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Настройка программы"));
    // Must come before sizeHint(), which is worked out from the layout built here.
    buildControls();
    // Room for the fields at any font, never less than the size the window was drawn for.
    setFixedSize(sizeHint().expandedTo(QSize(622, 413)));
}

TSetupForm::~TSetupForm() = default;

// Builds both pages, the bottom buttons and their connections. The grid and the panel have to
// exist before they go into the stack, and the current row is set once everything is in place.
void TSetupForm::buildControls()
{
    QLabel* heading = MakeHeadingLabel(QStringLiteral("Настройка программы просмотра"), this);

    gridModel_ = new TaskGridModel(context_.tasks, this);
    TaskGrid = new QTableView(this);
    TaskGrid->setObjectName(QStringLiteral("TaskGrid"));
    TaskGrid->setModel(gridModel_);
    SetUpRowGrid(*TaskGrid);
    // Set after SetUpRowGrid so that this mode holds: the widths given below apply, and the user
    // can still drag the column borders.
    TaskGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The header has sections to size only once the model is set.
    for (int column = 0; column < TaskTable::ColumnCount; ++column)
        TaskGrid->setColumnWidth(column, ColumnWidths[std::size_t(column)]);
    // A model reset loses the current row; the grid always has one, as the table has row 1.
    connect(gridModel_, &QAbstractItemModel::modelReset, this, [this] { setCurrentTaskRow(1); });
    // Works on the grid's current row, like the "Изменить" button, and not on the index the signal
    // carries.
    connect(TaskGrid, &QAbstractItemView::doubleClicked, this, [this] { BitBtn2Click(); });

    // Building the panel must not change the text of EditPath: the path check would call
    // editorOpen(), which reads middle_, and that is created only afterwards.
    EditPanel = buildEditPanel();
    middle_ = new QStackedWidget(this);
    // The first page added becomes the current one, so the window starts with the grid.
    middle_->addWidget(TaskGrid);
    middle_->addWidget(EditPanel);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    AddButton = DialogButton(QStringLiteral("Добавить"), QStringLiteral("AddButton"), BottomPanel);
    EditButton = DialogButton(QStringLiteral("Изменить"), QStringLiteral("EditButton"), BottomPanel);
    DeleteButton = DialogButton(QStringLiteral("Удалить"), QStringLiteral("DeleteButton"), BottomPanel);
    CloseButton = DialogButton(QStringLiteral("Закрыть"), QStringLiteral("CloseButton"), BottomPanel);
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
    layout->addWidget(middle_, 1);
    layout->addWidget(BottomPanel);
    // The modelReset connection covers later resets only; the first current row has to be set
    // here.
    setCurrentTaskRow(1);
}

// Creates the editor's fields and connections and returns the panel without showing it. The fields
// are filled later, by BitBtn1Click or BitBtn2Click, before the panel is opened.
QWidget* TSetupForm::buildEditPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("EditPanel"));

    auto* directories = new QGroupBox(QStringLiteral(" Настройка каталогов: "), panel);
    EditName = Field(QStringLiteral("EditName"), directories);
    EditPath = Field(QStringLiteral("EditPath"), directories);
    EditExcelFileName = Field(QStringLiteral("EditExcelFileName"), directories);
    PathButton = DialogButton(QStringLiteral("..."), QStringLiteral("PathButton"), directories);
    PathButton->setToolTip(QStringLiteral("Выбрать каталог базы данных"));
    ExcelFileButton = DialogButton(QStringLiteral("..."), QStringLiteral("ExcelFileButton"), directories);
    ExcelFileButton->setToolTip(QStringLiteral("Выбрать файл Excel"));
    auto* directoriesLayout = new QGridLayout(directories);
    directoriesLayout->addWidget(new QLabel(QStringLiteral("Название склада:"), directories), 0, 0);
    directoriesLayout->addWidget(EditName, 0, 1, 1, 2);
    directoriesLayout->addWidget(new QLabel(QStringLiteral("Путь к базе данных:"), directories), 1, 0);
    directoriesLayout->addWidget(EditPath, 1, 1);
    directoriesLayout->addWidget(PathButton, 1, 2);
    directoriesLayout->addWidget(new QLabel(QStringLiteral("Имя файла Excel для выгрузки данных:"), directories), 2, 0);
    directoriesLayout->addWidget(EditExcelFileName, 2, 1);
    directoriesLayout->addWidget(ExcelFileButton, 2, 2);
    directoriesLayout->setColumnStretch(1, 1);

    auto* store = new QGroupBox(QStringLiteral(" Параметры склада: "), panel);
    EditStore = Field(QStringLiteral("EditStore"), store);
    EditStore->setMaximumWidth(60);
    // Starts empty; EditPathExit fills it with the number and name of each store found under the
    // path.
    StoreList = new QTableWidget(0, 2, store);
    StoreList->setObjectName(QStringLiteral("StoreList"));
    StoreList->setHorizontalHeaderLabels({QStringLiteral("N"), QStringLiteral("Склад")});
    QFont bold = StoreList->horizontalHeader()->font();
    bold.setBold(true);
    StoreList->horizontalHeader()->setFont(bold);
    StoreList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    StoreList->horizontalHeader()->setStretchLastSection(true);
    SetUpRowGrid(*StoreList);
    StoreList->setColumnWidth(0, 22);
    StoreList->setColumnWidth(1, 119);
    StoreList->setMinimumWidth(170);
    connect(StoreList, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1CellClick(row); });
    // Enter on a store chooses it as a click does.
    connect(StoreList, &QTableWidget::cellActivated, this, [this](int row, int) { DBGrid1CellClick(row); });
    auto* storeLayout = new QGridLayout(store);
    storeLayout->addWidget(new QLabel(QStringLiteral("Склад:"), store), 0, 0, Qt::AlignTop);
    storeLayout->addWidget(EditStore, 1, 0, Qt::AlignTop);
    storeLayout->addWidget(StoreList, 0, 1, 3, 1);
    // Row 2 holds nothing but the lower part of the list. Giving it the stretch keeps the label
    // and the field together at the top.
    storeLayout->setRowStretch(2, 1);

    // The numbers 0 and 1 are the indexes checked at first: "Прейскурантская цена" and "Свободный
    // остаток".
    QGroupBox* price = ChoiceGroup(QStringLiteral(" Параметры цены: "), PriceChoices, priceChoices_, 0, panel);
    QGroupBox* balance = ChoiceGroup(QStringLiteral(" Остаток: "), BalanceChoices, balanceChoices_, 1, panel);

    auto* interval = new QGroupBox(QStringLiteral(" Обновление: "), panel);
    EditInterval = Field(QStringLiteral("EditInterval"), interval);
    // Whole minutes only: what cannot be typed cannot stop a refresh later.
    EditInterval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditInterval));
    EditInterval->setMaximumWidth(60);
    auto* intervalLayout = new QGridLayout(interval);
    intervalLayout->addWidget(new QLabel(QStringLiteral("Интервал обновления:"), interval), 0, 0, 1, 2);
    intervalLayout->addWidget(EditInterval, 1, 0);
    intervalLayout->addWidget(new QLabel(QStringLiteral("(в минутах)"), interval), 1, 1);

    HiddenGroups = DialogButton(QStringLiteral("Скрытые группы"), QStringLiteral("HiddenGroups"), panel);
    // Stays disabled until EditPathExit finds a store table under the path.
    HiddenGroups->setEnabled(false);
    OKButton = DialogButton(QStringLiteral("OK"), QStringLiteral("OKButton"), panel);
    CancelButton = DialogButton(QStringLiteral("Отмена"), QStringLiteral("CancelButton"), panel);
    connect(PathButton, &QPushButton::clicked, this, &TSetupForm::BitBtn5Click);
    connect(ExcelFileButton, &QPushButton::clicked, this, &TSetupForm::BitBtn7Click);
    connect(HiddenGroups, &QPushButton::clicked, this, &TSetupForm::HiddenGroupsClick);
    connect(OKButton, &QPushButton::clicked, this, &TSetupForm::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSetupForm::BitBtn6Click);

    // Every change checks the path without a word; leaving the field says what is wrong.
    connect(EditPath, &QLineEdit::textChanged, this, [this] { EditPathExit(false); });
    // textChanged says nothing about leaving the field, so eventFilter watches for the focus-out.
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
    return panel;
}

// Read from the stack itself, so there is no separate flag to keep in step with the page shown.
bool TSetupForm::editorOpen() const
{
    return middle_->currentWidget() == EditPanel;
}

// Translates the view's row into a table row. Row 0 of the table carries the captions, so tasks
// start at row 1.
int TSetupForm::currentTaskRow() const
{
    const QModelIndex current = TaskGrid->currentIndex();
    return current.isValid() ? TaskGridModel::taskRow(current.row()) : 1;
}

// Forces the row into the task rows: in a table of 4 rows, 9 becomes 3 and 0 becomes 1. The table
// must have at least 2 rows, because std::clamp needs its lower bound not to exceed the upper one.
void TSetupForm::setCurrentTaskRow(int row)
{
    const int viewRow = TaskGridModel::viewRow(std::clamp(row, 1, context_.tasks.rows() - 1));
    TaskGrid->setCurrentIndex(gridModel_->index(viewRow, TaskTable::ColName));
    TaskGrid->selectRow(viewRow);
}

// Runs at every showing, so the captions are written into the table again each time.
void TSetupForm::showEvent(QShowEvent* event)
{
    CentreOnScreen(*this);
    FormActivate();
    QDialog::showEvent(event);
}

// Row 0 of the table is the caption row. setCell takes the column first, then the row.
void TSetupForm::FormActivate()
{
    for (int column = 1; column < TaskTable::ColumnCount; ++column)
        context_.tasks.setCell(column, 0, QString::fromUtf16(Captions[std::size_t(column)]));
}

// Only observes the field: the event goes on to the base class, so EditPath still handles its own
// loss of focus.
bool TSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditPath && event->type() == QEvent::FocusOut)
        EditPathExit(true);
    return QDialog::eventFilter(watched, event);
}

void TSetupForm::keyPressEvent(QKeyEvent* event)
{
    // Escape in the editor is its "Отмена", not the end of the whole window.
    if (event->key() == Qt::Key_Escape && editorOpen()) {
        // Returning here keeps the key from QDialog, which would reject the whole window on
        // Escape.
        BitBtn6Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// With the bottom buttons disabled, no row can be added or deleted during editing, so the current
// row that OKClick reads is still the one whose values were loaded. Callers fill the fields first,
// while editorOpen() is still false.
void TSetupForm::openEditor()
{
    middle_->setCurrentWidget(EditPanel);
    BottomPanel->setEnabled(false);
}

// The common end of "OK" and "Отмена". Clearing pathToldAbout_ lets the next editing report the
// same bad path again.
void TSetupForm::closeEditor()
{
    middle_->setCurrentWidget(TaskGrid);
    BottomPanel->setEnabled(true);
    pathToldAbout_.clear();
}

// Prepares an empty editor with an interval of 60 minutes. The table gets no new row until
// OKClick, so cancelling leaves nothing behind. The price and balance buttons keep what they last
// showed.
void TSetupForm::BitBtn1Click()
{
    EditName->clear();
    EditPath->clear();
    EditExcelFileName->clear();
    EditStore->clear();
    EditInterval->setText(QStringLiteral("60"));
    // Clearing a field that is already empty emits no textChanged, so the check is called directly
    // to bring the store list and the hidden-groups button in line.
    EditPathExit(false);
    editorHiddenList_.clear();
    addingTask_ = true;
    openEditor();
    EditName->setFocus();
}

// Loads the current row into the fields. The values are copies, and the table keeps its own until
// OKClick writes them back.
void TSetupForm::BitBtn2Click()
{
    const int row = currentTaskRow();
    const TaskTable& tasks = context_.tasks;
    // Deleting the last task leaves a blank row 1, which has no name and so is not opened.
    if (tasks.cell(TaskTable::ColName, row).isEmpty())
        return;
    EditName->setText(tasks.cell(TaskTable::ColName, row));
    EditPath->setText(tasks.cell(TaskTable::ColPath, row));
    // Setting the same path as before emits no textChanged; the direct call makes sure the store
    // list is read again when a task is reopened.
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

// The store is checked before anything is written, so a refusal leaves the table unchanged and the
// editor open. The trimmed text goes back into the field, so what is shown is what gets stored.
void TSetupForm::OKClick()
{
    const QString store = EditStore->text().trimmed();
    EditStore->setText(store);
    if (store.isEmpty()) {
        context_.messages.showMessage(QStringLiteral("ВНИМАНИЕ! НЕОБХОДИМО выбрать СКЛАД!"));
        return;
    }

    TaskTable& tasks = context_.tasks;
    // Read before the table grows: a model reset moves the grid's current row to 1.
    int row = currentTaskRow();
    if (addingTask_) {
        // Adding to an empty table fills row 1.
        row = 1;
        // Otherwise the task is appended: a table of 4 rows grows to 5, and the new task goes into
        // row 4.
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
    // The field's validator accepts an empty text, which is stored as "0" so that the cell always
    // holds a number.
    tasks.setCell(TaskTable::ColInterval, row, interval.isEmpty() ? QStringLiteral("0") : interval);
    tasks.setCell(TaskTable::ColStore, row, store);
    tasks.setCell(TaskTable::ColPriceKind, row, ChosenText(*priceChoices_, PriceChoices));
    tasks.setCell(TaskTable::ColBalanceKind, row, ChosenText(*balanceChoices_, BalanceChoices));
    tasks.setCell(TaskTable::ColHiddenGroups, row, editorHiddenList_);
    closeEditor();
    // Selects the task just written, also when the grid's current row moved while the table
    // changed.
    setCurrentTaskRow(row);
    TaskGrid->setFocus();
}

// Needs no undo, as the fields and the hidden list were never written to the table.
void TSetupForm::BitBtn6Click()
{
    closeEditor();
    TaskGrid->setFocus();
}

// Deletes by moving each lower row up by one and cutting off the last. With tasks in rows 1 to 4,
// deleting row 2 copies 3 to 2 and 4 to 3, then drops row 4. For the bottom row the loop copies
// nothing.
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
    // The only task is blanked instead of removed, because the grid and setCurrentTaskRow need row
    // 1 to exist.
    if (tasks.taskCount() == 1) {
        for (int column = 1; column < TaskTable::ColumnCount; ++column)
            tasks.setCell(column, 1, QString());
    } else {
        tasks.setRows(tasks.rows() - 1);
    }
    // The row number now names the task that followed. If the bottom row was deleted, the clamp
    // selects the new bottom one.
    setCurrentTaskRow(row);
    // Called last, when the table already has its final rows, so the callback sees the state after
    // the deletion.
    if (context_.taskDeleted)
        context_.taskDeleted();
}

// Accepts the window only after the save callback has returned without an Error. With no callback
// set, it simply closes.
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
    // A chosen folder "D:/base" becomes "D:/base/", while a drive root such as "D:/" already ends
    // with the slash and is left as it is.
    QString path = *chosen;
    if (!path.endsWith(u'/'))
        path += u'/';
    // A different path already runs the silent check through textChanged; the call that follows is
    // the one allowed to report a missing store table.
    EditPath->setText(path);
    // A folder chosen on purpose is told about at once.
    EditPathExit(true);
}

// Starts in the directory from the context, not in that of the file already entered. Cancelling
// leaves the field unchanged.
void TSetupForm::BitBtn7Click()
{
    const std::optional<QString> chosen = context_.fileDialogs.chooseFile(
        this, QStringLiteral("Имя файла Excel для выгрузки данных"), context_.fileChooserDir, QStringLiteral("xlsx"));
    if (chosen)
        EditExcelFileName->setText(*chosen);
}

// Brings the store list and the hidden-groups button in line with the path. `tell` governs only
// the message about a missing store table; a table that is found but cannot be read is reported
// either way, once per path.
void TSetupForm::EditPathExit(bool tell)
{
    // Emptied first, so that stores of an earlier path never stand beside a new one, whichever way
    // the method ends.
    StoreList->setRowCount(0);
    const QString path = EditPath->text();
    const std::optional<QString> table = FindStoreTable(path);
    // Depends on the table being found, not on its being read: the button stays enabled when
    // ReadStoreList throws.
    HiddenGroups->setEnabled(table.has_value());
    // Once per path: a message box takes the focus from the field, and its return must
    // not bring the same message back.
    const bool mayTell = editorOpen() && pathToldAbout_ != path;
    if (!table) {
        if (tell && mayTell) {
            // Recorded before the box opens, because the focus change it causes can enter this
            // method again while the message is still showing.
            pathToldAbout_ = path;
            context_.messages.showMessage(QStringLiteral("ОШИБКА! В указанном каталоге ") + path
                                          + QStringLiteral(" нет информации о складах!"));
        }
        return;
    }
    try {
        const std::vector<StoreListEntry> stores = ReadStoreList(*table);
        // The rows must exist before setItem, which ignores cells outside the table.
        StoreList->setRowCount(int(stores.size()));
        for (int row = 0; row < int(stores.size()); ++row) {
            StoreList->setItem(row, StoreNumberColumn, new QTableWidgetItem(stores[std::size_t(row)].number));
            StoreList->setItem(row, 1, new QTableWidgetItem(stores[std::size_t(row)].name));
        }
    } catch (const Error& error) {
        // Tested without mayTell, so the error also shows while BitBtn2Click is still filling the
        // fields. Its second check of the same path then stays quiet.
        if (pathToldAbout_ != path) {
            pathToldAbout_ = path;
            context_.messages.showMessage(error.text());
        }
    }
}

// Puts the number of the chosen store into EditStore. A cell without an item leaves the field as
// it was.
void TSetupForm::DBGrid1CellClick(int row)
{
    if (const QTableWidgetItem* number = StoreList->item(row, StoreNumberColumn))
        EditStore->setText(number->text());
}

// Passes the path as it now stands in the field, so an unsaved change of directory counts. The
// returned list stays in the editor until OKClick stores it; nullopt keeps the previous one.
void TSetupForm::HiddenGroupsClick()
{
    if (!context_.hiddenGroups)
        return;
    // A task being added has no row yet and goes as 0; otherwise the table row is the task number.
    const int taskNumber = addingTask_ ? 0 : currentTaskRow();
    // The editor's own list: what an earlier "Ok" in this editing chose, not the table's.
    if (const std::optional<QString> list =
            context_.hiddenGroups->edit(taskNumber, EditPath->text(), editorHiddenList_))
        editorHiddenList_ = *list;
}

} // namespace tallomir
