// The application object's promise to event handlers: nothing a handler is in the middle of
// is destroyed or stored while it lets the event loop run.
//
// A handler may let the event loop run (App::yield, a wait, a modal dialog), and a close or a
// quit delivered there would destroy its window under it, or save what the handler has only
// half changed. Every place that lets the event loop run inside a handler holds a YieldScope.
// While one is held:
//  - the destruction of a widget asked for with deleteLater (as closing a window that is
//    deleted on close does) is put off;
//  - work handed to AfterYields (the saves and the end of the program that a close or a quit
//    causes) waits in order.
// Both are carried out once no scope is held any more and the event loop runs outside every
// handler. The handler learns from ClosedOrQuitting that it is to end without touching its
// window further.
#pragma once

#include <QApplication>

#include <functional>

namespace Platform {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Held for as long as a handler lets the event loop run.
class YieldScope {
public:
    YieldScope();
    ~YieldScope();
    YieldScope(const YieldScope&) = delete;
    YieldScope& operator=(const YieldScope&) = delete;
};

// True while a handler lets the event loop run.
bool InsideYield();

// How many yield scopes were entered in this run, for tests that act at a chosen yield.
long long YieldsEntered();

// Runs work now when no handler lets the event loop run; otherwise keeps it and runs it, in
// the order given, once no handler does. Work kept when the event loop has ended is run by
// RunWorkAfterYields.
void AfterYields(std::function<void()> work);

// Runs the work kept by AfterYields now; for the end of the program, once its event loop has
// returned, so that no save asked for is lost.
void RunWorkAfterYields();

// True when a handler of window is to end at once: the window was closed since it was last
// shown, or the program is quitting (Platform::Quitting). The window itself is still there
// while the handler runs; nullptr counts as closed.
bool ClosedOrQuitting(const QWidget* window);

} // namespace Platform
