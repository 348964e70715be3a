// The README's walk-through as pictures: a new user with only the demo accounting tree
// and no tallomir.cfg sets up a store in the settings window, hides a group, sees the
// stock list, searches it, jumps to a group, looks at the list's print preview, sees both
// views at the size the program first opens with and opens the user's guide. Run under
// xvfb-run (scripts/screens.sh); writes the PNGs into the directory given.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "DemoTree.h"
#include "stocklist/StockGridModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using namespace tallomir;
using tallomir::testing::Child;
using tallomir::testing::MainWindow;

namespace {

// Generates a demo tree, opens the real main window on it and plays the user's part with button
// clicks and mouse events, saving a picture after each stage. Each dialog's steps are queued with
// Later before the call that opens it, because they have to run while that call is still waiting.
// Shot lets pending events run before it grabs the screen, so a step queued ahead of a Shot would
// start too early. OutDir is set once in main, before the first picture.
QString OutDir;

// Processes events for the full 150 ms instead of stopping at the first idle moment, so repaints
// and short timers that follow one another also get their turn.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The windows as they stand on the screen, cut to the area they cover together.
void Shot(const char* name, const std::vector<const QWidget*>& windows)
{
    Settle();
    QRect area;
    // The first union is with an empty rectangle, which leaves the window's own frame.
    // frameGeometry counts the title bar and borders in.
    for (const QWidget* window : windows)
        area = area.united(window->frameGeometry());
    // Grabs the whole screen instead of rendering each widget, so overlapping windows appear as
    // they are stacked.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = OutDir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png");
    if (!screen.copy(area.adjusted(-1, -1, 1, 1)).save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// A zero timer fires when control next returns to an event loop, including the one a dialog runs.
// The step itself is copied, but what it captures by reference must still be alive then.
void Later(const std::function<void()>& step)
{
    QTimer::singleShot(0, step);
}

void Click(const QWidget& window, const char* name)
{
    // click() calls the connected slots directly, so if they open a modal dialog this returns only
    // after that dialog has closed.
    Child<QPushButton>(window, name)->click();
}

// The rectangle is in viewport coordinates, and the events go to the viewport, where item views
// take their mouse input. With twice set, the double-click event follows a complete press and
// release, in the order Qt delivers a real one.
void ClickItem(QAbstractItemView& view, const QRect& rect, bool twice = false)
{
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(), view.viewport()->mapToGlobal(rect.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, rect.center(), view.viewport()->mapToGlobal(rect.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    if (twice) {
        QMouseEvent again(QEvent::MouseButtonDblClick, rect.center(), view.viewport()->mapToGlobal(rect.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &again);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (argc < 2) {
        std::fputs("usage: tallomir-readme-screens OUTDIR (under xvfb-run)\n", stderr);
        return 2;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);

    // A fixed place, so the pictures show the same path each time they are taken.
    QDir work(QDir::tempPath() + QStringLiteral("/tallomir-screens"));
    work.removeRecursively();
    const QString programDir = work.path() + QStringLiteral("/tallomir/");
    const QString demoDir = work.path() + QStringLiteral("/finecko");
    QDir().mkpath(programDir);
    tallomir::testing::WriteTemplates(programDir);
    const demo::DemoTreeSummary demo = demo::GenerateDemoTree({demoDir, 400, 3, 1, QDate::currentDate()});

    // Nothing is asked that the walk-through does not answer itself.
    EventLog log(programDir + QStringLiteral("tallomir.log"));
    MainWindow program(ProgramPlaces::Beside(programDir), log);
    TMainForm& mainForm = program.form();
    ProgramWindows& windows = program.windows();
    MessageBoxes& messages = program.messages;
    FileDialogs& fileDialogs = program.fileDialogs;
    mainForm.resize(900, 620);
    mainForm.move(20, 20);
    mainForm.show();
    mainForm.activateWindow();
    Settle();
    Shot("setup-1-new-user", {&mainForm});

    TSetupForm& setup = windows.setupForm;
    THiddenGroupsForm& hidden = windows.hiddenGroupsForm;
    Later([&] {
        Click(setup, "AddButton");
        Child<QLineEdit>(setup, "EditName")->setText(QStringLiteral("Центральный склад"));
        fileDialogs.setNextAnswer(demoDir);
        Click(setup, "PathButton");
        auto* stores = Child<QTableWidget>(setup, "StoreList");
        const QString wanted = QString::number(demo.stores[0].number);
        for (int row = 0; row < stores->rowCount(); ++row)
            if (stores->item(row, 0)->text() == wanted)
                ClickItem(*stores, stores->visualItemRect(stores->item(row, 1)));
        Shot("setup-2-settings", {&setup});
        Later([&] {
            auto* tree = Child<QTreeWidget>(hidden, "TreeView1");
            QTreeWidgetItem* group = tree->topLevelItem(1);
            group->setExpanded(true);
            Settle();
            QTreeWidgetItem* subgroup = group->child(0);
            ClickItem(*tree, tree->visualItemRect(subgroup));
            messages.setNextAnswer(true);
            Click(hidden, "AddButton");
            tree->setCurrentItem(subgroup);
            Shot("setup-3-hidden-groups", {&hidden});
            Click(hidden, "OkButton");
        });
        Click(setup, "HiddenGroups");
        // A person spends more than the timer's first second in this window: the tick it
        // misses runs when the window closes, and the pictures show the list as the user
        // then sees it, whatever the speed of the machine that takes them.
        bool ticked = false;
        const QMetaObject::Connection tick =
            QObject::connect(Child<QTimer>(mainForm, "Timer1"), &QTimer::timeout, [&] { ticked = true; });
        while (!ticked)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(tick);
        Click(setup, "OKButton");
        Shot("setup-4-tasks", {&setup});
        Click(setup, "CloseButton");
    });
    mainForm.SetupBtnClick();
    Settle();
    Shot("setup-5-stock-list", {&mainForm});

    // The dialogs beside the main window, so the rows they select stay in sight.
    const QPoint beside = mainForm.geometry().topRight() + QPoint(20, 0);
    TSearchForm& search = windows.searchForm;
    search.move(beside);
    Later([&] {
        Child<QLineEdit>(search, "EditSearch")->setText(QStringLiteral("эмаль"));
        Click(search, "FindNextButton");
        Click(search, "FindNextButton");
        Shot("setup-6-search", {&mainForm, &search});
        search.reject();
    });
    mainForm.SearchBtnClick();

    TGroupForm& groups = windows.groupForm;
    groups.move(beside);
    Later([&] {
        auto* tree = Child<QTreeWidget>(groups, "TreeView1");
        QTreeWidgetItem* group = tree->topLevelItem(tree->topLevelItemCount() - 1);
        group->setExpanded(true);
        QTreeWidgetItem* subgroup = group->child(group->childCount() - 1);
        tree->setCurrentItem(subgroup);
        Shot("setup-7-group-tree", {&mainForm, &groups});
        ClickItem(*tree, tree->visualItemRect(subgroup), true);
    });
    mainForm.GroupBtnClick();
    mainForm.activateWindow();
    Shot("setup-8-after-jump", {&mainForm});

    // "Печать": the preview of the list as the grid shows it, in each view.
    const char* shot = "print-preview";
    mainForm.ShowPrintPreview = [&](QPrintPreviewDialog& preview) {
        preview.resize(900, 800);
        preview.move(20, 20);
        Later([&] {
            Shot(shot, {&preview});
            preview.reject();
        });
        preview.exec();
    };
    mainForm.PrintBtnClick();
    Child<QRadioButton>(mainForm, "RadioButton2")->click();
    Settle();
    shot = "print-preview-extended";
    mainForm.PrintBtnClick();

    // Both views from the top of the list, at the size the program first opens with on this
    // screen: the simple one, then the extended one with zero balances shown.
    mainForm.resize(mainForm.firstSize(mainForm.screen()->availableGeometry().size() * 0.95));
    const auto fromTop = [&] {
        Settle();
        auto* grid = Child<QTableView>(mainForm, "DataGrid");
        grid->selectRow(0);
        grid->scrollToTop();
    };
    Child<QRadioButton>(mainForm, "RadioButton1")->click();
    fromTop();
    Shot("main-window", {&mainForm});
    // The box takes effect at the next refresh, which choosing the view brings.
    Child<QCheckBox>(mainForm, "ShowZeroCheckBox")->setChecked(true);
    Child<QRadioButton>(mainForm, "RadioButton2")->click();
    fromTop();
    Shot("extended-view", {&mainForm});

    // F1: the user's guide as the build tree holds it beside the program, a word found.
    THelpForm& help = windows.helpForm;
    help.setGuideFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/guide/user-guide.md"));
    help.resize(900, 640);
    help.move(20, 20);
    help.showGuide();
    Settle();
    help.openFind();
    Child<QLineEdit>(help, "FindEdit")->setText(QStringLiteral("нулевые"));
    help.findNext();
    Shot("help-window", {&help});
    help.close();
    work.removeRecursively();
    return 0;
}
