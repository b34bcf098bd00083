#include "platform/guardedapplication.h"

#include "platform/platform.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <deque>

namespace Platform {

namespace {

// A window that was closed and has not been shown since carries this property.
constexpr char closedProperty[] = "qv_closedSinceShown";

// Posted to the application when the last yield scope ends: what was put off is carried out
// when it is delivered outside every yield.
const QEvent::Type releaseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How many yield scopes are held, and how many were entered.
int yields = 0;
long long entered = 0;

// Widgets whose destruction waits for the yields to end.
QList<QPointer<QObject>>& postponed()
{
    static QList<QPointer<QObject>> widgets;
    return widgets;
}

// Work that waits for the yields to end, in the order it was given.
std::deque<std::function<void()>>& waitingWork()
{
    static std::deque<std::function<void()>> work;
    return work;
}

bool releasePosted = false;

void postRelease()
{
    if (releasePosted || !QCoreApplication::instance())
        return;
    releasePosted = true;
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(releaseEvent));
}

// Destroys the postponed widgets and runs the waiting work. Called only outside every yield.
// The widgets are deleted here rather than asked for again with deleteLater: newer Qt
// versions ignore a second deleteLater on the same object.
void release()
{
    const QList<QPointer<QObject>> widgets = std::exchange(postponed(), {});
    for (const QPointer<QObject>& w : widgets)
        delete w.data();
    RunWorkAfterYields();
}

} // namespace

YieldScope::YieldScope()
{
    ++yields;
    ++entered;
}

YieldScope::~YieldScope()
{
    if (--yields == 0 && (!postponed().isEmpty() || !waitingWork().empty()))
        postRelease();
}

bool InsideYield()
{
    return yields > 0;
}

long long YieldsEntered()
{
    return entered;
}

void AfterYields(std::function<void()> work)
{
    if (yields == 0) {
        work();
        return;
    }
    waitingWork().push_back(std::move(work));
}

void RunWorkAfterYields()
{
    // Work run here may give more work (a save whose failure box lets the event loop run);
    // it joins the end of the line.
    while (yields == 0 && !waitingWork().empty()) {
        std::function<void()> work = std::move(waitingWork().front());
        waitingWork().pop_front();
        work();
    }
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication()
{
    postponed().clear();
    waitingWork().clear();
    releasePosted = false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == releaseEvent && receiver == this) {
        releasePosted = false;
        // Delivered inside a yield, it waits for that yield's end, which posts it again.
        if (yields == 0)
            release();
        return true;
    }
    switch (event->type()) {
    case QEvent::DeferredDelete:
        if (yields > 0 && receiver->isWidgetType()) {
            postponed().append(QPointer<QObject>(receiver));
            return true;
        }
        break;
    case QEvent::Show:
        if (receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow())
            receiver->setProperty(closedProperty, QVariant());
        break;
    case QEvent::Close: {
        const QPointer<QObject> alive(receiver);
        const bool result = QApplication::notify(receiver, event);
        if (alive && event->isAccepted() && receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow())
            receiver->setProperty(closedProperty, true);
        return result;
    }
    default:
        break;
    }
    return QApplication::notify(receiver, event);
}

bool ClosedOrQuitting(const QWidget* window)
{
    return Quitting() || !window || window->property(closedProperty).toBool();
}

} // namespace Platform
