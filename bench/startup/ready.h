// How each start-up child says it is up: once shown() holds, checked on every pass of the
// event loop, it prints "ready" and ends the event loop.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <functional>

inline void sayReadyWhen(QTimer& poll, std::function<bool()> shown)
{
    QObject::connect(&poll, &QTimer::timeout, [shown = std::move(shown)] {
        if (shown()) {
            std::printf("ready\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    poll.start(0);
}
