// The window during a refresh, on a display (Xvfb): the progress window is up at once,
// its bar moves, and the main window goes on repainting while the copy, the conversion,
// the query and the pass run, and while another process has the store's directory.

#include "DemoProgram.h"
#include "app/support/MainWindow.h"
#include "support/FindChild.h"

#include "source/SnapshotLock.h"
#include "source/SourceSnapshot.h"
#include "stocklist/gui/TExportForm.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tallomir;
using namespace tallomir::testing;

namespace {

// Milliseconds since the click at which the window was painted, the progress window seen
// and the bar's values.
class Watch : public QObject {
public:
    Watch(QWidget& window, TExportForm& progress) : window_(window), progress_(progress)
    {
        window.installEventFilter(this);
        clock_.start();
        // Asks for a repaint every 20 ms, as a window dragged over the main window would.
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (progress_.isVisible()) {
                if (firstVisible < 0)
                    firstVisible = clock_.elapsed();
                values.insert(Child<QProgressBar>(progress_, "ProgressBar1")->value());
                lastVisible = clock_.elapsed();
            }
            window_.update();
        });
        poll_.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && progress_.isVisible())
            paints.push_back(clock_.elapsed());
        return false;
    }

    // The longest time without a paint while the progress window was up.
    qint64 longestWithoutPaint() const
    {
        qint64 longest = 0, last = firstVisible;
        for (qint64 at : paints) {
            longest = std::max(longest, at - last);
            last = at;
        }
        return std::max(longest, lastVisible - last);
    }

    qint64 firstVisible = -1;
    qint64 lastVisible = -1;
    std::vector<qint64> paints;
    std::set<int> values;

private:
    QWidget& window_;
    TExportForm& progress_;
    QElapsedTimer clock_;
    QTimer poll_;
};

class MainFormProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTemplates(demo.programDir);
        window.show();
        form->activateWindow();
        // The activation loads tallomir.cfg and refreshes the first store.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && Child<StockGridModel>(*form, "DataGridModel")->rows() < 100)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_GT(Child<StockGridModel>(*form, "DataGridModel")->rows(), 100) << messages.recordedTexts().join(u'\n').toStdString();
        snapshot = SnapshotDirOf(demo.programDir, 0);
    }

    DemoProgram demo{40000, 3};
    EventLog log{demo.temp.path() + QStringLiteral("/window.log")};
    MainWindow window{ProgramPlaces::Beside(demo.programDir), log};
    TMainForm* form = &window.form();
    TExportForm* exportForm = &window.windows().exportForm;
    MessageBoxes& messages = window.messages;
    QString snapshot;
};

TEST_F(MainFormProgress, TheWholeRefreshRunsWithTheProgressWindowUpAndTheWindowRepainting)
{
    // The working tables are made again: copy, conversion, query and list all run.
    {
        SnapshotLock lock = SnapshotLock::Acquire(snapshot, std::chrono::seconds(10));
        ForgetWorkingTables(snapshot);
    }
    Watch watch(*form, *exportForm);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(form->RefreshBtnClick()) << messages.recordedTexts().join(u'\n').toStdString();
    const qint64 elapsed = took.elapsed();
    EXPECT_GE(watch.firstVisible, 0);
    EXPECT_LT(watch.firstVisible, 500) << "the progress window opens at the click";
    EXPECT_FALSE(watch.paints.empty()) << "refresh of " << elapsed << " ms";
    EXPECT_LT(watch.longestWithoutPaint(), 500) << "refresh of " << elapsed << " ms";
    // The bar went through more than one step of the way.
    EXPECT_GE(std::count_if(watch.values.begin(), watch.values.end(), [](int v) { return v > 0; }), 2)
        << "refresh of " << elapsed << " ms";
    EXPECT_FALSE(exportForm->isVisible());
    EXPECT_TRUE(messages.recordedTexts().isEmpty()) << messages.recordedTexts().join(u'\n').toStdString();

    // The replaced copies are freed behind the grid, soon after it.
    const auto leftOver = [&] {
        return QDir(snapshot).entryList({QStringLiteral(".*.dbf.??????")}, QDir::Files | QDir::Hidden);
    };
    for (int i = 0; i < 100 && !leftOver().isEmpty(); ++i)
        QThread::msleep(20);
    EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(MainFormProgress, AClickWaitsForAnotherProcessWithTheProgressWindowUpAndTheWindowRepainting)
{
    std::optional<SnapshotLock> other = SnapshotLock::Acquire(snapshot, std::chrono::seconds(10));
    QTimer::singleShot(700, [&] { other->release(); });
    // Meanwhile a timer tick and a second click start nothing and return at once.
    bool secondStarted = true;
    qint64 secondTook = -1;
    QTimer::singleShot(300, [&] {
        QElapsedTimer second;
        second.start();
        form->Timer1Timer();
        secondStarted = form->RefreshBtnClick();
        secondTook = second.elapsed();
    });
    Watch watch(*form, *exportForm);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(form->RefreshBtnClick()) << messages.recordedTexts().join(u'\n').toStdString();
    EXPECT_GE(took.elapsed(), 700) << "the click waited its turn";
    EXPECT_FALSE(secondStarted);
    EXPECT_GE(secondTook, 0);
    EXPECT_LT(secondTook, 100);
    EXPECT_GE(watch.firstVisible, 0);
    EXPECT_LT(watch.firstVisible, 500);
    EXPECT_GE(watch.paints.size(), 5u);
    EXPECT_LT(watch.longestWithoutPaint(), 500);
    EXPECT_GT(Child<StockGridModel>(*form, "DataGridModel")->rows(), 100);
}

// Boxes the work asks for are shown by the interface thread, one at a time and in order,
// while the work waits for them: a month warning, then (without the previous month
// either) the failure.
TEST_F(MainFormProgress, MessagesOfTheWorkAreBoxesOfTheWindowInOrder)
{
    struct Seen {
        QString text;
        bool progressUp = false;
    };
    std::vector<Seen> seen;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back({box->text(), exportForm->isVisible()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    messages.setRecording(false);

    ASSERT_TRUE(QFile::remove(demo.summary.currentBalanceFile));
    EXPECT_TRUE(form->RefreshBtnClick());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("ВНИМАНИЕ! Файл данных за "))) << seen[0].text.toStdString();
    EXPECT_TRUE(seen[0].progressUp) << "the work waited for the box";

    seen.clear();
    ASSERT_TRUE(QFile::remove(demo.summary.previousBalanceFile));
    EXPECT_FALSE(form->RefreshBtnClick());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("ВНИМАНИЕ! Файл данных за "))) << seen[0].text.toStdString();
    EXPECT_TRUE(seen[1].text.startsWith(QStringLiteral("ОШИБКА! Невозможно получить данные из каталога базы")))
        << seen[1].text.toStdString();
    EXPECT_TRUE(Child<QTableView>(*form, "DataGrid")->isHidden());
}

// The timer's tick while another process has the directory: nothing opens, nothing changes.
TEST_F(MainFormProgress, ATimerTickSkipsWhileAnotherProcessHasTheDirectory)
{
    SnapshotLock other = SnapshotLock::Acquire(snapshot, std::chrono::seconds(10));
    const int rows = Child<StockGridModel>(*form, "DataGridModel")->rows();
    Watch watch(*form, *exportForm);
    form->Timer1Timer();
    EXPECT_LT(watch.firstVisible, 0) << "no progress window";
    EXPECT_FALSE(Child<QTableView>(*form, "DataGrid")->isHidden());
    EXPECT_EQ(Child<StockGridModel>(*form, "DataGridModel")->rows(), rows);
    EXPECT_TRUE(messages.recordedTexts().isEmpty());
}

} // namespace
