#include "app_shell/app_startup.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/deferredicons.h"
#include "app_shell/savefailures.h"
#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "platform/endsignals.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "platform/singlecopy.h"

#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <vector>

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

// The modal dialogs in the order they were shown, the one in force last.
std::vector<QPointer<QWidget>>& modalsShown()
{
    static std::vector<QPointer<QWidget>> shown;
    return shown;
}

void noteShown(QWidget* w)
{
    auto& shown = modalsShown();
    std::erase_if(shown, [w](const QPointer<QWidget>& p) { return !p || p == w || !p->isVisible(); });
    shown.emplace_back(w);
}

// A later start's request: the main window comes to the front, out of its minimised state,
// and the modal dialogs open over it come in front of it again, in the order they were
// shown, the one in force on top and active.
void comeToFront()
{
    MainWindowServices* w = Windows::existingMainwindowIfAny();
    if (w && w->widget()->isVisible()) {
        QWidget* m = w->widget();
        m->setWindowState(m->windowState() & ~Qt::WindowMinimized);
        bringUp(m);
    }
    for (const QPointer<QWidget>& modal : modalsShown()) {
        if (modal && modal->isVisible())
            modal->raise();
    }
    if (QWidget* modal = QApplication::activeModalWidget())
        bringUp(modal);
}

// One copy of the program per user folder. False when this start ends at once: another copy
// runs for the folder and has come to the front (exit code 0), or does not answer (1), which
// the user is told in a message box. A lock that cannot be taken at all lets the program run,
// without the start-up clean-up.
bool claimUserFolder(int* exitCode)
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return true;
    QString why;
    switch (Platform::ClaimSingleCopy(App::userFolder(), comeToFront, Startup::answerWaitSeconds, &why)) {
    case Platform::CopyClaim::First:
        return true;
    case Platform::CopyClaim::Forwarded:
        *exitCode = 0;
        return false;
    case Platform::CopyClaim::Unreachable:
        qWarning("Quorvanel is already running and does not answer: %s", qPrintable(why));
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_alreadyrunning()));
        *exitCode = 1;
        return false;
    case Platform::CopyClaim::Unlocked:
        qWarning("Quorvanel cannot tell whether another copy runs: %s", qPrintable(why));
        return true;
    }
    return true;
}

} // namespace

QuorvanelApplication::QuorvanelApplication(int& argc, char** argv) : GuardedApplication(argc, argv)
{
    // Before any widget is made, so that every widget has it from the start.
    setStyle(new DeferredIconStyle);
    FontConfigWarmup::finish();
}

bool QuorvanelApplication::notify(QObject* receiver, QEvent* event)
{
    // The user acts: a save failure told before is told again when it happens once more. A
    // press that answers a message box is no such action.
    if (event->spontaneous() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        const auto* w = qobject_cast<QWidget*>(receiver);
        if (w && !qobject_cast<const QMessageBox*>(w->window()))
            SaveFailures::forget();
    }
    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* w = static_cast<QWidget*>(receiver);
        if (w->isWindow() && w->isModal())
            noteShown(w);
    }
    try {
        return GuardedApplication::notify(receiver, event);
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
    // The interface language first: a start that ends at once may have to tell the user why.
    Languages::loadActiveFolder();
    Languages::installQtTranslations();
    // Before the single-copy socket exists and until it is removed, an end signal ends the
    // program in order; one that comes before the event loop runs is taken when it starts.
    QString why;
    if (!takeSystemRequests(&why))
        qWarning("Quorvanel cannot take the system's end signals: %s", qPrintable(why));
    // Before any window is made and before the instrument is bound.
    int exitCode = 0;
    if (claimUserFolder(&exitCode)) {
        ColourManager::initialise();
        ColourManager::yieldHook = &App::yield;
        CalibrateThread::statusHook = &App::storeI1status;
        Startup();
        scheduleOpen();
        exitCode = app.exec();
        // A save put off until no handler let the event loop run is made also when the event
        // loop ended first.
        Platform::RunWorkAfterYields();
    }
    // The socket goes while the signals are still taken: a signal that comes now is part of
    // this end.
    Platform::ReleaseSingleCopy();
    const int signal = Platform::EndSignal();
    Platform::ReleaseEndSignals();
    if (signal != 0)
        Platform::EndBySignal(signal);
    return exitCode;
}

void endForSystem(int)
{
    // The windows learn from Platform::Quitting that they close because the program quits; a
    // calibration's window then closes too.
    Platform::MarkQuitting();
    // A window closes as the program asks; one that refuses is hidden, which ends the event
    // loop of a modal one all the same.
    const auto end = [](QWidget* w) {
        const QPointer<QWidget> alive(w);
        w->close();
        if (alive && alive->isVisible())
            alive->hide();
    };
    // The modal window in force first: its end ends the handler that waits for it, as Cancel
    // would.
    std::vector<QWidget*> ended;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (std::find(ended.begin(), ended.end(), modal) != ended.end())
            break;
        ended.push_back(modal);
        end(modal);
    }
    // Then the other windows, the main window last: its closing save stores what the others'
    // closing left.
    MainWindowServices* main = Windows::existingMainwindowIfAny();
    const QPointer<QWidget> mainWidget = main ? main->widget() : nullptr;
    QList<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != mainWidget)
            others << w;
    }
    for (const QPointer<QWidget>& w : others) {
        if (w && w->isVisible())
            end(w);
    }
    if (mainWidget && mainWidget->isVisible())
        end(mainWidget);
    quit(0);
}

bool takeSystemRequests(QString* why)
{
    static QMetaObject::Connection sessionSave;
    QObject::disconnect(sessionSave);
    sessionSave = QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                                   [](QSessionManager&) { App::SaveForSession(); });
    return Platform::CatchEndSignals(&endForSystem, why);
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

    // Temporaries of saves that a crash or kill interrupted are never read; they go now, but
    // only while this copy holds the user folder: another copy's save in progress is no leftover.
    if (Platform::SingleCopyHeld())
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
