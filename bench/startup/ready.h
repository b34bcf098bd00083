// How each start-up child says it is up: at the first frame of its main window painted and
// flushed (bench/painted.h) it prints "ready" and ends the event loop; for a program whose
// window paints before the rest of its start-up (ready()) is done, at the first pass of the
// event loop after that. All three children report the same way; only which widget is the
// main window and what else must hold differ.
#pragma once

#include "bench/painted.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

struct ReadyReport {
    std::function<QWidget*()> mainWindow;   // nullptr until it exists; asked at paint events only
    std::function<bool()> ready;
    std::unique_ptr<PaintWatch> watch;
    QTimer poll;
    bool said = false;

    bool sayIfReady()
    {
        QWidget* w = mainWindow();
        if (said || !w || !w->windowHandle() || !w->windowHandle()->isExposed() || !ready())
            return said;
        said = true;
        poll.stop();
        std::printf("ready\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
        return true;
    }
};

// Keep the returned report until the event loop ends.
inline std::unique_ptr<ReadyReport> sayReadyAtFirstPaint(std::function<QWidget*()> mainWindow,
                                                         std::function<bool()> ready = [] { return true; })
{
    auto r = std::make_unique<ReadyReport>();
    ReadyReport* report = r.get();
    report->mainWindow = std::move(mainWindow);
    report->ready = std::move(ready);
    QObject::connect(&report->poll, &QTimer::timeout, [report] { report->sayIfReady(); });
    // The paint of any widget of the main window: a window wholly covered by its own opaque
    // controls gets no paint event itself.
    report->watch = std::make_unique<PaintWatch>(
        [report](QObject* o) {
            const auto* w = qobject_cast<QWidget*>(o);
            return w && w->window() == report->mainWindow();
        },
                                                 [report] {
                                                     if (!report->sayIfReady() && !report->poll.isActive())
                                                         report->poll.start(0);
                                                 });
    return r;
}
