#include "app/gui/TMainForm.h"

#include "common/EventLog.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/TAboutForm.h"
#include "app/gui/THelpForm.h"
#include "common/gui/CentreOnScreen.h"
#include "common/Error.h"
#include "common/ErrorText.h"
#include "config/Configuration.h"
#include "config/gui/TSetupForm.h"
#include "config/TaskRow.h"
#include "config/TaskTable.h"
#include "stocklist/ChangeMarks.h"
#include "stocklist/gui/StockGridDelegate.h"
#include "stocklist/GridRowWriter.h"
#include "stocklist/StockGridModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace tallomir {

namespace {

// Line height of the 8-point Windows UI font the layout's pixel sizes were drawn for.
constexpr int EightPointFontHeight = 13;
// The nomenclature number field IN holds 13 characters.
constexpr int NomenclatureNumberLength = 13;

// The task table is read into a copy first, so that a view change made by the load runs
// against the table the window held before, as the settings are applied in file order.
void CopyTaskTable(const TaskTable& from, TaskTable& to)
{
    to.setRows(from.rows());
    for (int row = 1; row < from.rows(); ++row)
        for (int column = 0; column < TaskTable::ColumnCount; ++column)
            if (to.cell(column, row) != from.cell(column, row))
                to.setCell(column, row, from.cell(column, row));
}

// Window and tray icon: a stack of three boxes.
QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 76, 36), 1.5));
    p.setBrush(QColor(222, 178, 104));
    p.drawRect(QRectF(2.5, 16.5, 13, 13));
    p.drawRect(QRectF(16.5, 16.5, 13, 13));
    p.setBrush(QColor(90, 150, 215));
    p.drawRect(QRectF(9.5, 2.5, 13, 13));
    return QIcon(pixmap);
}

QPushButton* CommandButton(const QString& caption, QStyle::StandardPixmap glyph, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    button->setMinimumHeight(26);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

TMainForm::TMainForm(QString programDir, TaskTable& tasks, EventLog& log, MessageBoxes& messages, QWidget* parent)
    : TMainForm(ProgramPlaces::Beside(programDir), tasks, log, messages, parent)
{
}

TMainForm::TMainForm(const ProgramPlaces& places, TaskTable& tasks, EventLog& log, MessageBoxes& messages,
                     QWidget* parent)
    : QWidget(parent),
      Tasks(tasks),
      LogMemo(log),
      Messages(messages),
      Places(places),
      ProgramDir(places.configDir),
      ConfigFileName(QString::fromLatin1(tallomir::ConfigFileName)),
      LogFileName(QString::fromLatin1(tallomir::LogFileName)),
      TrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      OpenWorkbook([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      programDirOfExecutable_(places.configDir)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Программа просмотра информации по остаткам"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(620, 490);
    Messages.setParentWindow(this);
    buildControls();
    connectHandlers();
    UpdateCommandButtons();
    Timer1->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildControls()
{
    auto* heading = new QWidget(this);
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    auto* headingIcon = new QLabel(heading);
    headingIcon->setPixmap(ProgramIcon().pixmap(32, 32));
    HeadingLabel = new QLabel(QStringLiteral("Программа просмотра складской информации комплекса \"ФинЭко\""), heading);
    HeadingLabel->setObjectName(QStringLiteral("HeadingLabel"));
    QFont headingFont = HeadingLabel->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.1);
    HeadingLabel->setFont(headingFont);
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(10, 6, 10, 6);
    headingLayout->addWidget(headingIcon);
    headingLayout->addWidget(HeadingLabel, 1);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setAccessibleName(QStringLiteral("Склад"));
    Label2 = new QLabel(QStringLiteral("Дата актуальн. остатков"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    ViewModeGroup = new QGroupBox(QStringLiteral(" Режим просмотра: "), this);
    ViewModeGroup->setObjectName(QStringLiteral("ViewModeGroup"));
    // Each control has a letter of its own for Alt.
    RadioButton1 = new QRadioButton(QStringLiteral("&Простой"), ViewModeGroup);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("&Расширенный"), ViewModeGroup);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    auto* viewModeLayout = new QVBoxLayout(ViewModeGroup);
    viewModeLayout->setContentsMargins(8, 4, 8, 6);
    viewModeLayout->setSpacing(2);
    viewModeLayout->addWidget(RadioButton1);
    viewModeLayout->addWidget(RadioButton2);

    ShowHiddenCheckBox = new QCheckBox(QStringLiteral("Показывать с&крытые"), this);
    ShowHiddenCheckBox->setObjectName(QStringLiteral("ShowHiddenCheckBox"));
    ShowZeroCheckBox = new QCheckBox(QStringLiteral("Показывать ну&левые"), this);
    ShowZeroCheckBox->setObjectName(QStringLiteral("ShowZeroCheckBox"));

    RefreshBtn = CommandButton(QStringLiteral("&Обновить данные"), QStyle::SP_BrowserReload, this);
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    RefreshBtn->setToolTip(QStringLiteral("Обновить данные об остатках"));
    SearchBtn = CommandButton(QStringLiteral("По&иск"), QStyle::SP_FileDialogContentsView, this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setToolTip(QStringLiteral("Поиск"));
    GroupBtn = CommandButton(QStringLiteral("&Группы и подгруппы"), QStyle::SP_DirIcon, this);
    GroupBtn->setObjectName(QStringLiteral("GroupBtn"));
    ExportBtn = CommandButton(QStringLiteral("&Экспорт данных"), QStyle::SP_DialogSaveButton, this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    PrintBtn = CommandButton(QStringLiteral("Пе&чать"), QStyle::SP_FileDialogListView, this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), PrintBtn->icon()));
    PrintBtn->setToolTip(QStringLiteral("Печать списка остатков (Ctrl+P)"));
    SetupBtn = CommandButton(QStringLiteral("&Настройка"), QStyle::SP_FileDialogDetailedView, this);
    SetupBtn->setObjectName(QStringLiteral("SetupBtn"));
    SetupBtn->setToolTip(QStringLiteral("Настройка складов"));
    HelpBtn = CommandButton(QStringLiteral("Спра&вка"), QStyle::SP_DialogHelpButton, this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setToolTip(QStringLiteral("Руководство пользователя (F1)"));
    BitBtn2 = CommandButton(QStringLiteral("О програ&мме..."), QStyle::SP_MessageBoxInformation, this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = CommandButton(QStringLiteral("&Завершение работы"), QStyle::SP_DialogCloseButton, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Выход из программы"));

    DataGridModel = new StockGridModel(this);
    const auto contentsChanged = [this] { contentWidthsStale_ = true; };
    connect(DataGridModel, &QAbstractItemModel::modelReset, this, contentsChanged);
    connect(DataGridModel, &QAbstractItemModel::dataChanged, this, contentsChanged);
    DataGridModel->setObjectName(QStringLiteral("DataGridModel"));
    DataGrid = new QTableView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setHorizontalHeader(new StockGridHeader(*DataGridModel, DataGrid));
    DataGrid->setModel(DataGridModel);
    DataGridDelegate = new StockGridDelegate(*DataGridModel, DataGrid);
    DataGridDelegate->setObjectName(QStringLiteral("DataGridDelegate"));
    DataGrid->setItemDelegate(DataGridDelegate);
    DataGrid->verticalHeader()->hide();
    DataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DataGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DataGrid->horizontalHeader()->setHighlightSections(false);
    DataGrid->horizontalHeader()->setStretchLastSection(false);
    DataGrid->setWordWrap(false);
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows at once, for the copy to the clipboard.
    DataGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows, PageUp/PageDown and Home/End move inside the grid; Tab goes on to the selector.
    DataGrid->setTabKeyNavigation(false);
    DataGrid->setAccessibleName(QStringLiteral("Остатки товаров на складе"));
    // Columns are as wide as their numbers and captions: a window too narrow for them
    // scrolls sideways instead of cutting one.
    DataGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DataGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DataGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DataGrid->installEventFilter(this);
    buildGridCopy();
    buildGridPrint();
    // A hidden grid keeps its place, so the controls beside it do not jump about.
    QSizePolicy gridPolicy = DataGrid->sizePolicy();
    gridPolicy.setRetainSizeWhenHidden(true);
    DataGrid->setSizePolicy(gridPolicy);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer may fire 5 % early or late: three minutes of an hour's interval.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);

    TrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Просмотр остатков"));
    TrayIcon1->hide();

    // Left: the store, the view and the commands; right: the stock grid.
    auto* side = new QVBoxLayout;
    side->setSpacing(5);
    auto* storeLabel = new QLabel(QStringLiteral("&Склад:"), this);
    storeLabel->setBuddy(ComboBox1);
    side->addWidget(storeLabel);
    side->addWidget(ComboBox1);
    side->addWidget(Label2);
    side->addWidget(ViewModeGroup);
    side->addWidget(ShowHiddenCheckBox);
    side->addWidget(ShowZeroCheckBox);
    side->addSpacing(6);
    for (QPushButton* button : {RefreshBtn, SearchBtn, GroupBtn, ExportBtn, PrintBtn, SetupBtn})
        side->addWidget(button);
    side->addStretch(1);
    side->addWidget(HelpBtn);
    side->addWidget(BitBtn2);
    side->addWidget(BitBtn1);
    auto* sidePanel = new QWidget(this);
    sidePanel->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    sidePanel->setFixedWidth(190);
    // On a screen too low for every command (a large scale or font) the panel scrolls,
    // its scroll bar beside it, rather than its lower buttons being cut off.
    QScrollArea* sideArea = MakeScrollArea(sidePanel, this);
    sideArea->setObjectName(QStringLiteral("SidePanelArea"));
    sideArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideArea->setFixedWidth(190);
    connect(sideArea->verticalScrollBar(), &QScrollBar::rangeChanged, sideArea, [sideArea](int, int maximum) {
        sideArea->setFixedWidth(190 + (maximum > 0 ? sideArea->verticalScrollBar()->sizeHint().width() : 0));
    });

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    body->addWidget(sideArea);
    auto* gridColumn = new QVBoxLayout;
    gridColumn->setSpacing(4);
    gridColumn->addWidget(DataGrid, 1);
    gridColumn->addLayout(buildChangesLine());
    body->addLayout(gridColumn, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addLayout(body, 1);

    // Tab: the selector, the view, the check boxes, every command, then the grid.
    QWidget* order[] = {ComboBox1, RadioButton1, RadioButton2, ShowHiddenCheckBox, ShowZeroCheckBox, RefreshBtn,
                        SearchBtn, GroupBtn, ExportBtn, PrintBtn, SetupBtn, HelpBtn, BitBtn2, BitBtn1, DataGrid,
                        ChangesBtn};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    storeChoiceTimer_ = new QTimer(this);
    storeChoiceTimer_->setObjectName(QStringLiteral("StoreChoiceTimer"));
    storeChoiceTimer_->setSingleShot(true);
    connect(storeChoiceTimer_, &QTimer::timeout, this, [this] { RunCommand([this] { loadChosenStore(true); }); });
}

void TMainForm::connectHandlers()
{
    auto command = [this](auto handler) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(RefreshBtn, &QPushButton::clicked, this, command(&TMainForm::RefreshBtnClick));
    connect(SearchBtn, &QPushButton::clicked, this, command(&TMainForm::SearchBtnClick));
    connect(GroupBtn, &QPushButton::clicked, this, command(&TMainForm::GroupBtnClick));
    connect(ExportBtn, &QPushButton::clicked, this, command(&TMainForm::ExportBtnClick));
    connect(PrintBtn, &QPushButton::clicked, this, command(&TMainForm::PrintBtnClick));
    connect(SetupBtn, &QPushButton::clicked, this, command(&TMainForm::SetupBtnClick));
    connect(HelpBtn, &QPushButton::clicked, this, command(&TMainForm::HelpBtnClick));
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    connect(help, &QShortcut::activated, this, command(&TMainForm::HelpBtnClick));
    connect(BitBtn2, &QPushButton::clicked, this, command(&TMainForm::BitBtn2Click));
    connect(BitBtn1, &QPushButton::clicked, this, command(&TMainForm::BitBtn1Click));
    connect(Timer1, &QTimer::timeout, this, command(&TMainForm::Timer1Timer));
    // Only what the user does with the selector counts as a change of store. A store
    // chosen from the list (or by Enter) is loaded at once and hands the focus to the grid;
    // one reached by the arrow keys is loaded after a pause, the focus staying in the
    // selector, so that the next arrow moves on.
    connect(ComboBox1, &QComboBox::activated, this, [this] { RunCommand([this] { selectorActivated(); }); });
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    // While the user types a store's name the focus stays in the selector: moving it to
    // the grid after the first letter would send the rest of the name to the grid. The
    // text is followed as shown, after the inline completion has filled it in ("Ск"
    // shows "Склад 1"): textEdited comes before the completion, so it would see only
    // the typed prefix. Changes made while the user is not in the selector (the list
    // refilled, the configuration read) are not the user's choice.
    connect(ComboBox1->lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (ComboBox1->lineEdit()->hasFocus())
            RunCommand([this] {
                SelectStoreOfSelector();
                loadChosenStore(false);
            });
    });
    // A state change, by the user or by the loaded configuration, runs the handler.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RunCommand([this] { RadioButton1Click(); });
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RunCommand([this] { RadioButton2Click(); });
    });
    connect(ShowHiddenCheckBox, &QCheckBox::toggled, this, command(&TMainForm::ShowHiddenCheckBoxClick));
    connect(ShowZeroCheckBox, &QCheckBox::toggled, this, command(&TMainForm::ShowZeroCheckBoxClick));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });
    // The command buttons follow the task table whatever changes it.
    connect(&Tasks, &QAbstractItemModel::modelReset, this, &TMainForm::UpdateCommandButtons);
    connect(&Tasks, &QAbstractItemModel::dataChanged, this, &TMainForm::UpdateCommandButtons);
    connect(&Tasks, &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateCommandButtons);
    connect(&Tasks, &QAbstractItemModel::rowsRemoved, this, &TMainForm::UpdateCommandButtons);
}

void TMainForm::attachWindows(const MainFormWindows& windows)
{
    Windows = windows;
}

void TMainForm::FillLayoutTables()
{
    Layout.FillLayoutTables();
    applyFontScale();
    FormResize();
}

void TMainForm::applyFontScale()
{
    Layout.Scale = QFontMetrics(DataGrid->font()).height() / double(EightPointFontHeight);
    DataGrid->verticalHeader()->setDefaultSectionSize(Layout.RowHeight());
    // The caption row is a row like the others.
    DataGrid->horizontalHeader()->setFixedHeight(Layout.RowHeight());
}

QSize TMainForm::firstSize(const QSize& available) const
{
    // Cells are drawn bold in the caption row and the fixed column; a text fits when it leaves
    // the painter's margins free.
    QFont bold = DataGrid->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const auto drawnWidth = [&](const QString& text) { return metrics.horizontalAdvance(text) + StockCellMargins; };

    ColumnLayout layout = Layout;
    layout.NumberTextWidth = drawnWidth(QString(NomenclatureNumberLength, u'0'));
    int free = 0;
    for (const ViewMode view : {ViewMode::Simple, ViewMode::Extended}) {
        const ColumnTable& table = ColumnTableOf(view);
        for (int price = PriceList; price <= PriceAverage; ++price)
            for (int balance = BalanceCurrent; balance <= BalanceFree; ++balance) {
                const StockGridModel::Row captions = CaptionRow(view, price, balance);
                for (int column = 0; column < table.count(); ++column) {
                    if (table.at(column).fixed)
                        continue;   // the fixed column has its own width
                    const float share = table.at(column).gridShare;
                    const int needed = drawnWidth(captions[static_cast<std::size_t>(column)]);
                    while (ShareOf(free, share) < needed)
                        free += std::max(1, (needed - ShareOf(free, share)) / 2);
                }
            }
    }
    const int gridWidth = free + layout.NumberColumnPixels() + layout.Scaled(25);
    // What the window holds beside the grid, as its layout would place them at any width.
    const int besides = std::max(0, sizeHint().width() - DataGrid->sizeHint().width());
    QSize size(std::max(1100, gridWidth + besides), 700);
    return size.boundedTo(available).expandedTo(minimumSize());
}

void TMainForm::RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (...) {
        Messages.showMessage(CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка!")));
    }
}

ViewSettings TMainForm::currentViewSettings() const
{
    ViewSettings settings;
    settings.view = RadioButton1->isChecked() ? ViewMode::Simple : ViewMode::Extended;
    settings.showHidden = ShowHiddenCheckBox->isChecked();
    settings.showZero = ShowZeroCheckBox->isChecked();
    settings.currentStoreIndex = CurrentStoreIndex;
    return settings;
}

void TMainForm::applyLoadedSettings(const ViewSettings& settings, const TaskTable& loadedTasks)
{
    // In the order the file is read: the view mode (whose handler may refresh), the two
    // check boxes, the selected store, then the tasks.
    (settings.view == ViewMode::Extended ? RadioButton2 : RadioButton1)->setChecked(true);
    ShowHiddenCheckBox->setChecked(settings.showHidden);
    ShowZeroCheckBox->setChecked(settings.showZero);
    CurrentStoreIndex = settings.currentStoreIndex;
    CopyTaskTable(loadedTasks, Tasks);
}

void TMainForm::replaceGridRows(std::vector<StockGridModel::Row> rows, ViewMode view)
{
    // A row grid always has a current row: the one the user was on stays current over a
    // refresh (the timer's too), the first data row otherwise, as the grid is new.
    const QModelIndex before = DataGrid->currentIndex();
    const int gridRow = before.isValid() ? StockGridModel::gridRow(before) : 1;
    const int column = before.isValid() ? before.column() : 1;
    DataGridModel->replaceAll(std::move(rows), view);
    const int dataRows = DataGridModel->rowCount();
    if (dataRows == 0 || DataGridModel->columnCount() == 0)
        return;
    const QModelIndex current = DataGridModel->index(std::clamp(gridRow - 1, 0, dataRows - 1),
                                                     std::clamp(column, 0, DataGridModel->columnCount() - 1));
    DataGrid->selectionModel()->setCurrentIndex(current,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TMainForm::FormActivate()
{
    LogMemo.clear();
    // An extended grid on screen stays whole: when the saved view is the extended one
    // too, no handler would run to bring its columns back.
    if (RadioButton1->isChecked())
        DataGridModel->setView(ViewMode::Simple);
    ProgramDir = programDirOfExecutable_;
    LogFileName = QString::fromLatin1(tallomir::LogFileName);
    // Beside the program, not in the current directory: a desktop launch has none that means anything.
    LogMemo.setFilePath(Places.logDir + LogFileName);
    ConfigFileName = QString::fromLatin1(tallomir::ConfigFileName);

    TaskTable loadedTasks;
    CopyTaskTable(Tasks, loadedTasks);
    ViewSettings settings = currentViewSettings();
    LoadResult result = LoadResult::Missing;
    try {
        result = LoadConfiguration(ProgramDir, loadedTasks, settings, LogMemo);
    } catch (const Error& e) {
        // What was read before the bad key stays in force; the rest of the start-up waits
        // for a corrected file.
        applyLoadedSettings(settings, loadedTasks);
        DataGrid->hide();
        UpdateCommandButtons();
        Messages.showMessage(e.text());
        return;
    }
    if (result == LoadResult::Missing) {
        DataGrid->hide();
        UpdateCommandButtons();
        return;
    }
    applyLoadedSettings(settings, loadedTasks);
    UpdateCommandButtons();

    if (!Tasks.holdsTasks()) {
        LogMemo.WriteLog(QStringLiteral(
            "ВНИМАНИЕ! В настройках не введена информация о базах данных. Необходимо настроить программу!"));
        DataGrid->hide();
        Messages.showMessage(
            QStringLiteral("ВНИМАНИЕ! Нет информации о базах данных ФинЭко. Необходимо настроить программу!"));
        return;
    }

    FillStoreList();
    if (ComboBox1->currentText().isEmpty()) {
        CurrentStoreIndex = 0;
        {
            const QSignalBlocker blocker(ComboBox1);
            const QSignalBlocker editBlocker(ComboBox1->lineEdit());
            ComboBox1->setCurrentIndex(0);
            ComboBox1->setEditText(ComboBox1->itemText(0));
        }
        RefreshBtnClick();
    }
    FocusGrid();
}

void TMainForm::FormResize()
{
    if (Layout.NumberColumnWidth == 0)
        return;   // the layout tables are filled once all windows exist
    if (contentWidthsStale_) {
        // Measured once for new contents, a view or a font, not at every resize.
        Layout.ContentWidths = StockColumnTextWidths(*DataGridModel, DataGrid->font());
        Layout.NameLeastWidth = StockNameLeastWidth(DataGrid->font());
        const int fixed = ColumnTableOf(DataGridModel->view()).itemNumberColumn();
        Layout.NumberTextWidth = fixed >= 0 ? Layout.ContentWidths[std::size_t(fixed)] : 0;
        contentWidthsStale_ = false;
    }
    const std::vector<int> widths = ColumnWidths(Layout, DataGrid->width(), DataGridModel->view());
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        DataGrid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void TMainForm::RadioButton1Click()
{
    if (ShowZeroCheckBox->isChecked()) {
        if (DataGridModel->view() == ViewMode::Extended) {
            // The extended view already holds every row the simple one shows: its columns
            // are taken by what they show, instead of asking the database again.
            const StoreTask task = StoreTaskOf(Tasks, CurrentStoreIndex + 1);
            const StockKinds kinds{task.priceKind.value_or(PriceNone), task.balanceKind.value_or(BalanceNone)};
            replaceGridRows(RowsInView(*DataGridModel, ViewMode::Simple, kinds), ViewMode::Simple);
        }
        DataGridModel->setView(ViewMode::Simple);
        FormResize();
    } else {
        showViewAfterRefresh(ViewMode::Simple);
    }
    FocusGrid();
}

void TMainForm::RadioButton2Click()
{
    showViewAfterRefresh(ViewMode::Extended);
    FocusGrid();
}

void TMainForm::showViewAfterRefresh(ViewMode view)
{
    DataGridModel->setView(view);
    FormResize();
    // The rows on screen were laid out for the other view: unless the refresh brings
    // rows of this one, the grid is emptied rather than showing them in these columns.
    if (!RefreshBtnClick()) {
        DataGridModel->clear();
        shownStoreIndex_ = -1;
    }
}

void TMainForm::ShowHiddenCheckBoxClick()
{
    FocusGrid();
}

void TMainForm::ShowZeroCheckBoxClick()
{
    FocusGrid();
}

void TMainForm::DataGridKeyPress(QChar key)
{
    if (key.unicode() == 6)   // Ctrl+F
        SearchBtnClick();
}

void TMainForm::SetupBtnClick()
{
    if (Windows.SetupForm) {
        const QString selectorText = ComboBox1->currentText();
        const int storeIndex = CurrentStoreIndex;
        const bool gridShown = !DataGrid->isHidden();
        Windows.SetupForm->setWindowTitle(QStringLiteral("Настройка программы"));
        if (Windows.SetupForm->exec() == QDialog::Accepted) {
            // A new tallomir.cfg, written with the view and check boxes as they are on
            // screen: reading it back changes neither. The grid's rows may be those of a
            // task that has changed since.
            shownStoreIndex_ = -1;
            RunActivation();
        } else {
            // Nothing reached the file and the task table is back as it was; so is what a
            // deletion in the window took from the selector and the grid.
            FillStoreList();
            if (ComboBox1->currentText().isEmpty() && !selectorText.isEmpty()) {
                const QSignalBlocker blocker(ComboBox1);
                const QSignalBlocker editBlocker(ComboBox1->lineEdit());
                ComboBox1->setCurrentIndex(storeIndex);
                ComboBox1->setEditText(selectorText);
                CurrentStoreIndex = storeIndex;
            }
            if (gridShown && DataGrid->isHidden() && Tasks.holdsTasks())
                RefreshBtnClick();
        }
    }
    FillStoreList();
    FocusGrid();
    UpdateCommandButtons();
    if (tickMissed_) {
        tickMissed_ = false;
        Timer1Timer();
    }
}

void TMainForm::BitBtn1Click()
{
    try {
        SaveConfiguration(ProgramDir, Tasks, currentViewSettings());
    } catch (const Error& e) {
        Messages.showMessage(e.text());
        if (!Messages.askYesNo(QStringLiteral("Завершить работу без сохранения настроек?")))
            return;
    }
    close();
}

void TMainForm::BitBtn2Click()
{
    if (Windows.AboutForm)
        Windows.AboutForm->exec();
    FocusGrid();
}

void TMainForm::HelpBtnClick()
{
    if (Windows.HelpForm)
        Windows.HelpForm->showGuide();
}

void TMainForm::ApplicationEvents1Minimize()
{
    // Without a notification area the window would be lost: it stays minimised instead.
    if (TrayAvailable && TrayAvailable())
        TrayIcon1Minimize();
}

void TMainForm::TrayIcon1Minimize()
{
    TrayIcon1->show();
    hide();
}

void TMainForm::TrayIcon1Click()
{
    showNormal();
    raise();
    activateWindow();
    TrayIcon1Restore();
}

void TMainForm::TrayIcon1Restore()
{
    TrayIcon1->hide();
}

void TMainForm::FillStoreList()
{
    // The selector keeps its text: an emptied list must not look like a first start.
    const QSignalBlocker blocker(ComboBox1);
    const QSignalBlocker editBlocker(ComboBox1->lineEdit());
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    for (int row = 1; row < Tasks.rows(); ++row)
        ComboBox1->addItem(Tasks.cell(TaskTable::ColName, row));
    ComboBox1->setEditText(text);
}

void TMainForm::UpdateCommandButtons()
{
    const bool enabled = Tasks.holdsTasks();
    for (QPushButton* button : {RefreshBtn, SearchBtn, GroupBtn, ExportBtn})
        button->setEnabled(enabled);
    UpdatePrintBtn();
}

void TMainForm::FocusGrid()
{
    if (!DataGrid->isHidden())
        DataGrid->setFocus();
}

bool TMainForm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The configuration is read when the window first becomes active, and again when the
    // settings window closes (SetupBtnClick). Not on every return of the focus: coming
    // back from another program, a message box or the progress window would otherwise
    // put the view mode and check boxes back to their saved state behind the user's back
    // and, through the view mode's handler, start a refresh of its own.
    if (event->type() == QEvent::WindowActivate && !activatedOnce_) {
        activatedOnce_ = true;
        RunActivation();
    }
    return handled;
}

void TMainForm::RunActivation()
{
    if (activating_)
        return;
    activating_ = true;
    RunCommand([this] { FormActivate(); });
    activating_ = false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && event->type() == QEvent::KeyPress) {
        // The selector moves to the next or previous store on these keys and says so as
        // if the store had been chosen from its list.
        const auto* key = static_cast<QKeyEvent*>(event);
        static constexpr int moves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        if (std::find(std::begin(moves), std::end(moves), key->key()) != std::end(moves)
            && !key->modifiers().testFlag(Qt::AltModifier)) {
            selectorKeys_ = true;
            QTimer::singleShot(0, this, [this] { selectorKeys_ = false; });
        }
    }
    if (watched == DataGrid) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            UpdatePrintBtn();
        } else if (event->type() == QEvent::Resize) {
            FormResize();
        } else if (event->type() == QEvent::FontChange) {
            applyFontScale();
            contentWidthsStale_ = true;
            FormResize();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool ctrlF = key->text() == QString(QChar(6))
                || (key->key() == Qt::Key_F && key->modifiers().testFlag(Qt::ControlModifier));
            if (ctrlF) {
                RunCommand([this] { DataGridKeyPress(QChar(6)); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Hidden once the minimise is over, not in the middle of it.
        QMetaObject::invokeMethod(this, [this] {
            if (isMinimized())
                ApplicationEvents1Minimize();
        }, Qt::QueuedConnection);
    }
}

} // namespace tallomir
