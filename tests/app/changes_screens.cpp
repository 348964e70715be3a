// The README's pictures of the changes since the previous list: the marks and the line
// under the grid after a few postings, and the changes window. Run under xvfb-run with a
// window manager (scripts/screens.sh); writes the PNGs into the directory given.

#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "DemoTree.h"
#include "stocklist/ChangeMarks.h"
#include "stocklist/StockColumns.h"
#include "stocklist/gui/TChangesForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

using namespace tallomir;
using tallomir::testing::Child;
using tallomir::testing::MainWindow;

namespace {

QString OutDir;

void Settle(int ms = 300)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shot(const char* name, const QWidget& window)
{
    Settle();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = OutDir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png");
    if (!screen.copy(window.frameGeometry().adjusted(-1, -1, 1, 1)).save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (argc < 2) {
        std::fputs("usage: tallomir-changes-screens OUTDIR (under xvfb-run)\n", stderr);
        return 2;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);

    QDir work(QDir::tempPath() + QStringLiteral("/tallomir-changes-screens"));
    work.removeRecursively();
    const QString programDir = work.path() + QStringLiteral("/tallomir/");
    const QString demoDir = work.path() + QStringLiteral("/finecko/");
    QDir().mkpath(programDir);
    tallomir::testing::WriteTemplates(programDir);
    const demo::DemoTreeSummary demo = demo::GenerateDemoTree({demoDir, 400, 3, 1, QDate::currentDate()});
    demo::WriteDemoConfiguration(programDir, demoDir, demo);

    EventLog log(programDir + QStringLiteral("tallomir.log"));
    {
        // The list of the evening before.
        MainWindow evening(ProgramPlaces::Beside(programDir), log);
        evening.form().resize(900, 620);
        evening.form().show();
        evening.form().activateWindow();
        Settle(800);
    }
    QProcess post;
    post.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(TALLOMIR_TEST_DATA_DIR "/post_balances.py"), demo.currentBalanceFile,
                QString::number(demo.stores[0].number)});
    if (!post.waitForFinished(60000) || post.exitCode() != 0) {
        std::fprintf(stderr, "posting failed: %s\n", post.readAllStandardError().constData());
        return 1;
    }

    // The morning: the first list compares with the evening's.
    MainWindow program(ProgramPlaces::Beside(programDir), log);
    TMainForm& mainForm = program.form();
    mainForm.resize(900, 620);
    mainForm.move(20, 20);
    mainForm.show();
    mainForm.activateWindow();
    Settle(800);

    // The first marked row in sight, its tool tip shown.
    auto* grid = Child<QTableView>(mainForm, "DataGrid");
    const StockGridModel& rows = mainForm.GridRows();
    const int balance = mainForm.GridMarks().markColumn(rows);
    for (int row = 1; row < rows.rows(); ++row)
        if (const GridMark* mark = mainForm.GridMarks().markOf(rows, row)) {
            const QModelIndex index = rows.index(row - 1, balance);
            // In sight, the current row a few rows above it, so the mark shows its colour.
            grid->scrollTo(index, QAbstractItemView::PositionAtCenter);
            grid->selectRow(std::max(0, row - 4));
            Settle();
            const QRect cell = grid->visualRect(index);
            QToolTip::showText(grid->viewport()->mapToGlobal(QPoint(grid->viewport()->width() / 2, cell.bottom() + 4)),
                               mark->tip, grid->viewport());
            break;
        }
    Shot("changes-1-marks", mainForm);
    QToolTip::hideText();

    TChangesForm& changes = program.windows().changesForm;
    QTimer::singleShot(0, &changes, [&] {
        changes.move(mainForm.geometry().topLeft() + QPoint(60, 60));
        Shot("changes-2-window", changes);
        changes.reject();
    });
    mainForm.ChangesBtnClick();
    work.removeRecursively();
    return 0;
}
