// The application object's promise to event handlers: no widget is destroyed while a handler
// lets the event loop run.
//
// A handler may let the event loop run (App::yield, a wait, a modal dialog), and a close or a
// quit delivered there would destroy its window under it. Every place that lets the event
// loop run inside a handler holds a YieldScope; while one is held, the destruction of a widget
// asked for with deleteLater (as closing a window that is deleted on close does) is put off,
// and carried out once no scope is held any more, when the handlers have returned to the
// event loop. The handler learns from ClosedOrQuitting that it is to end without touching its
// window further.
#pragma once

#include <QApplication>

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

// True when a handler of window is to end at once: the window was closed since it was last
// shown, or the program is quitting (Platform::Quitting). The window itself is still there
// while the handler runs; nullptr counts as closed.
bool ClosedOrQuitting(const QWidget* window);

} // namespace Platform
