// Start-up: the application class with its last-chance error handler, the start-up
// routine and the quit request that start-up code uses.
#pragma once

#include "platform/fontwarmup.h"
#include "platform/guardedapplication.h"

// The GUI library's application object. An exception that escapes an event handler ends
// here: the instrument is reset, the error's own message is shown and the program runs on.
// The font configuration base comes first, so its loading starts before the GUI library's
// and runs beside it.
class QuorvanelApplication : private Platform::FontConfigWarmup, public Platform::GuardedApplication {
public:
    QuorvanelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace Startup {

// The start-up routine: file types, the menu bar installed for the main window, the menu
// handlers bound, the main window created. Runs once, before the event loop.
void Startup();

// Arranges the application's Open event (App::Event_Open) to run first thing inside the
// event loop, then shows the main window unless start-up asked to quit, and connects the
// application's Close event. Call after Startup and before the event loop.
void scheduleOpen();

// True once the application's Open event has run and the main window is up (or start-up
// has asked to quit).
bool opened();

// The whole program after the installers: the system's end signals taken, the interface
// language, the claim of the user folder, Startup, scheduleOpen, the event loop, and the
// socket of the single copy removed. When another copy runs for the same user folder, it is
// brought to the front instead and run returns at once: 0, or 1 when that copy did not answer
// within answerWaitSeconds (the user is told so in a message box). When an end signal ended
// the program, run does not return: once the program's end is done, the process ends by that
// signal (Platform::EndBySignal).
int run(QApplication& app);

// How long a start asks the copy already running for the user folder to come to the front.
// Tests shorten it.
inline double answerWaitSeconds = 5.0;

// The system ends the program (see Platform::CatchEndSignals): as the File menu's Quit, but
// nothing refuses it. The modal windows end first, each as if cancelled, which ends the
// handler waiting for it; then every window closes, the main window last with its closing
// save, and the program ends once no handler lets the event loop run.
void endForSystem(int signal);

// From now on the system's requests are taken: its end signals end the program as
// endForSystem does, and a session manager's request to save makes App::SaveForSession's
// writes. False, with the reason in *why, when the signals could not be caught.
bool takeSystemRequests(QString* why = nullptr);

// Asks the application to quit with code and remembers it; start-up steps check it.
void quit(int code = 0);
bool quitRequested();
// Forgets an earlier quit request (tests that run start-up more than once).
void resetQuitRequest();

// Text shown for an exception that carries no message of its own.
inline const char* const unknownErrorText = "An unexpected error occurred.";

} // namespace Startup
