#include "app_shell/dialogkit.h"

#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QWidget>

namespace DialogKit {

void placeOverMainWindow(QWidget* dialog)
{
    MainWindowServices* services = Windows::existingMainwindowIfAny();
    const QWidget* mw = services ? services->widget() : nullptr;
    if (!mw || !dialog)
        return;
    const double left = mw->x() + (services->clientWidth() - dialog->width()) / 2.0;
    QPoint target(static_cast<int>(left), mw->y());
    // Both positions are outer-frame positions. A dialog whose platform window exists but whose
    // frame the window manager has not reported yet would be moved by its content instead:
    // it takes the main window's decorations as the estimate of its own.
    if (dialog->testAttribute(Qt::WA_WState_Created) && dialog->frameGeometry() == dialog->geometry())
        target += mw->geometry().topLeft() - mw->frameGeometry().topLeft();
    dialog->move(target);
}

void undoMinimise(QWidget* dialog, const QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange || !dialog->isMinimized())
        return;
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isMinimized()) {
            dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
            bringUp(dialog);
        }
    });
}

QString keyText(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return escapeKey;
    return event->text();
}

namespace {

QString longDate(const QDateTime& now)
{
    return QLocale().toString(now.date(), QLocale::LongFormat);
}

QString shortTime(const QDateTime& now)
{
    return QLocale().toString(now.time(), QLocale::ShortFormat);
}

} // namespace

QString longDateAndShortTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return longDate(now) + QStringLiteral(" : ") + shortTime(now);
}

QString timeOfReading(int32_t dateformat)
{
    if (dateformat == 0)
        return longDateAndShortTime();
    if (dateformat == 1)
        return longDate(QDateTime::currentDateTime());
    return QString();
}

} // namespace DialogKit
