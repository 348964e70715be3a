// Program entry: the eight windows, created once in this order, live for the whole run.

#include "common/gui/CentreOnScreen.h"
#include "common/ErrorText.h"
#include "common/EventLog.h"
#include "common/gui/FileDialogs.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/TMainForm.h"
#include "common/ProgramPlaces.h"
#include "config/Configuration.h"
#include "config/TaskTable.h"
#include "stocklist/ExportSession.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <exception>

namespace {

// An empty DISPLAY or WAYLAND_DISPLAY counts as missing, while QT_QPA_PLATFORM only has to be set:
// with QT_QPA_PLATFORM=offscreen the program starts without either of them.
bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// Room for every caption of both views where the screen has it, never below the minimum.
void StartSize(tallomir::TMainForm& window)
{
    QSize available(4096, 4096);
    // A 1920x1080 work area gives 1824x1026, which leaves room for the window frame that resize()
    // does not count. Without a screen the 4096x4096 above stays the limit.
    if (const QScreen* screen = window.screen())
        available = screen->availableGeometry().size() * 0.95;
    window.resize(window.firstSize(available));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, whose constructor aborts the process when no platform
    // plugin can start.
    if (!DisplayAvailable()) {
        std::fputs("tallomir: не найден графический дисплей (не заданы DISPLAY и WAYLAND_DISPLAY), "
                   "окно программы открыть невозможно.\n"
                   "Запустите программу в графическом сеансе, под виртуальным дисплеем "
                   "(например: xvfb-run -a tallomir)\n"
                   "или посмотрите остатки из командной строки: tallomir-cli show\n",
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QStringLiteral("tallomir"));
    // Must live as long as the event loop, since installTranslator takes no ownership. If the
    // catalogue does not load, Qt's own texts stay untranslated and the program goes on.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    using namespace tallomir;
    // The order of these locals matters, as they are destroyed in reverse: the log's callback
    // captures messages by reference, and mainForm keeps references to tasks, log and messages.
    MessageBoxes messages;
    const ProgramPlaces places = PlacesOfThisProgram();
    // Kept until the main window is up, and shown then.
    const QString placesError = CreateUserDirectories(places);
    EventLog log(places.logDir + QString::fromLatin1(LogFileName), {},
                 [&messages](const QString& text) { messages.showMessage(text); });
    TaskTable tasks;
    ExportSession session;

    TMainForm mainForm(places, tasks, log, messages);
    FileDialogs fileDialogs;
    ProgramWindows windows({mainForm, tasks, session, log, messages, fileDialogs});
    windows.aboutForm.setConfigFile(places.configDir + QString::fromLatin1(ConfigFileName));
    // Until this call the main window has no session, and a refresh would stop after its checks.
    mainForm.attachWindows(windows.handles());
    mainForm.FillLayoutTables();

    StartSize(mainForm);
    CentreOnScreen(mainForm);
    mainForm.show();
    if (!placesError.isEmpty())
        messages.showMessage(placesError);
    // Ask for the focus as well: without a window manager nobody else gives it, and the
    // activation is what reads the configuration.
    mainForm.activateWindow();
    // An exception caught here has already ended the event loop, so it is reported and the program
    // exits with 1 instead of resuming.
    try {
        return app.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Просмотр остатков"),
                              CurrentErrorText(QStringLiteral("ОШИБКА! Непредвиденная ошибка!")));
        return 1;
    }
}
