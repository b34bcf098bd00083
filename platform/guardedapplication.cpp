#include "platform/guardedapplication.h"

#include "platform/platform.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace Platform {

namespace {

// A window that was closed and has not been shown since carries this property.
constexpr char closedProperty[] = "qv_closedSinceShown";

// How many yield scopes are held.
int yields = 0;

// Widgets whose destruction waits for the yields to end.
QList<QPointer<QObject>>& postponed()
{
    static QList<QPointer<QObject>> widgets;
    return widgets;
}

// Asks again for the destruction of every postponed widget: it is carried out by the next
// run of the event loop outside every yield, or put off once more by one inside a yield.
void releasePostponed()
{
    const QList<QPointer<QObject>> widgets = std::exchange(postponed(), {});
    for (const QPointer<QObject>& w : widgets) {
        if (w)
            w->deleteLater();
    }
}

} // namespace

YieldScope::YieldScope()
{
    ++yields;
}

YieldScope::~YieldScope()
{
    if (--yields == 0 && !postponed().isEmpty())
        releasePostponed();
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication()
{
    postponed().clear();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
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
