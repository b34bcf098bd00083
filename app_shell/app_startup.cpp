#include "app_shell/app_startup.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/deferredicons.h"
#include "app_shell/windows.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <QTimer>
#include <QWidget>
#include <exception>

namespace {

bool quitAsked = false;
constexpr int pageSetupDelayMs = 200;
bool openDone = false;

// The main window opens as the program's default window after the application's Open
// event, also when the preferences were not read (the first-run window then comes over
// it); not when start-up asked to quit.
void showDefaultView()
{
    openDone = true;
    if (quitAsked)
        return;
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        if (!w->widget()->isVisible())
            w->widget()->show();
        // The program's first window takes the activation, as a program just started does;
        // its activation opens the window start-up asked for (the first-run window). Without
        // this, a display with no window manager never activates it and that window never
        // opens.
        w->widget()->activateWindow();
    }
    // From now on closing the last window ends the program; during start-up a message box
    // closing before the main window is up must not.
    QApplication::setQuitOnLastWindowClosed(true);
    // The print system and the image-format plugins take a while to load: the page-setup
    // object is made and the window pictures are read a moment after the main window has
    // come up (and at once by whatever needs them earlier).
    QTimer::singleShot(pageSetupDelayMs, qApp, [] {
        Preferences::ensurePageSetupObject();
        App::ensureImagesLoaded();
    });
}

} // namespace

QuorvanelApplication::QuorvanelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Before any widget is made, so that every widget has it from the start.
    setStyle(new DeferredIconStyle);
    FontConfigWarmup::finish();
}

bool QuorvanelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        App::Event_UnhandledException(text.isEmpty() ? QString::fromLatin1(Startup::unknownErrorText) : text);
    } catch (...) {
        App::Event_UnhandledException(QString::fromLatin1(Startup::unknownErrorText));
    }
    return true;
}

namespace Startup {

void Startup()
{
    // InitFileTypes
    ChartTypes::Initialize();
    // NewAppInstance: the application object's menu bar, which the main window installs.
    Menu();
    Windows::menuBar = [] { return static_cast<QMenuBar*>(Menu()); };
    // ApplicationAddMenuHandlers
    MenuHandlers::ApplicationAddMenuHandlers();
    // MakeDefaultView: the main window is made now; it opens after the application's Open
    // event has read the preferences (showDefaultView), so it is not on screen before then.
    if (MainWindowServices* w = Windows::mainwindowIfAny())
        w->widget()->hide();
}

void scheduleOpen()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { App::Event_Close(); });
    QTimer::singleShot(0, qApp, [] {
        try {
            App::Event_Open();
        } catch (...) {
            showDefaultView();
            throw;   // on to the unhandled-error handler
        }
        showDefaultView();
    });
}

int run(QApplication& app)
{
    ColourManager::initialise();
    ColourManager::yieldHook = &App::yield;
    CalibrateThread::statusHook = &App::storeI1status;
    Languages::loadActiveFolder();
    Languages::installQtTranslations();
    Startup();
    scheduleOpen();
    return app.exec();
}

void quit(int code)
{
    quitAsked = true;
    Platform::Quit(code);
}

bool opened()
{
    return openDone;
}

bool quitRequested()
{
    return quitAsked;
}

void resetQuitRequest()
{
    quitAsked = false;
}

} // namespace Startup

void App::Event_Open()
{
    Initialise();
}

bool App::Initialise()
{
    ColourManager::colours = std::make_unique<colourvalues>();
    ColourManager::targetcolours = std::make_unique<colourvalues>();
    // The page-setup object is made once the main window is up (Startup, showDefaultView);
    // it then takes the page setup read below.
    PS.reset();

    if (!I1CModul::i1initialise()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorloadinglib()));
        Startup::quit(0);
        return false;
    }

    // Temporaries of saves that a crash or kill interrupted are never read; they go now.
    Preferences::removeSaveLeftovers();
    const bool read = SetPreferences(false);
    if (Startup::quitRequested())
        return false;   // the start-up language check switched the language

    // An installed main window that cannot be had is the missing object that cuts
    // initialising short.
    MainWindowServices* w = Windows::mainwindowIfAny();
    if (Windows::mainwindow && !w) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorinitialising()));
        return false;
    }
    if (w) {
        // The window was made before the preferences were read; it takes the stored place now.
        w->widget()->move(Windowpositions::mainwindowleft, Windowpositions::mainwindowtop);
        if (read) {
            w->setwidth();
            w->widget()->show();
        }
    }
    return true;
}

void App::Event_Close()
{
    I1CModul::I1Reset(QStringLiteral("All"));
}

bool App::Event_UnhandledException(const QString& message)
{
    I1CModul::I1Reset(QStringLiteral("All"));
    Platform::MsgBox(message);
    return true;
}
