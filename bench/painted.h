// Benchmarks stop their clocks at a painted frame, not when a widget says it is visible.
//
// PaintWatch sees every paint event of the application (it is an event filter on the
// application object, so it also finds a window made after it was installed). At the paint
// of a widget that isTarget accepts it starts a zero timer, and calls painted() when that
// timer fires. The widget repaint manager paints a window's dirty widgets and then flushes
// its backing store to the window (offscreen: to the screen image; xcb: put on the window and
// sent to the X server) in one pass, before control returns to the event loop; the timer can
// only fire after that pass, so painted() runs once the frame holding that paint is flushed.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <functional>
#include <utility>

class PaintWatch : public QObject {
public:
    PaintWatch(std::function<bool(QObject*)> isTarget, std::function<void()> painted)
        : isTarget_(std::move(isTarget)), painted_(std::move(painted))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !pending_ && isTarget_(watched)) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                painted_();
            });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> isTarget_;
    std::function<void()> painted_;
    bool pending_ = false;
};
