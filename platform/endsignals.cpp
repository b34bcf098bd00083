#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int signalCount = sizeof(endSignals) / sizeof(endSignals[0]);

// Written by the signal handlers, read by the event loop. Threads may run a handler at the same
// time: the first signal claims the end with its number, then notes when it came.
std::atomic<int> taken {0};
std::atomic<long long> takenAtMs {0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "used by a signal handler");
int pipeRead = -1;
int pipeWrite = -1;

struct sigaction previous[signalCount];
bool caught[signalCount] = {};

QPointer<QSocketNotifier>& notifier()
{
    static QPointer<QSocketNotifier> n;
    return n;
}

std::function<void(int)>& endWork()
{
    static std::function<void(int)> work;
    return work;
}

long long monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1;   // never 0
}

// Gives the signal its default action again; async-signal-safe.
void restoreDefault(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
}

// Only async-signal-safe calls: the first signal is noted and announced through the pipe; one
// that follows is part of that end, unless the end has run for EndForcedAfterMs: then it takes
// its default action, which ends the process.
void onSignal(int signal)
{
    int none = 0;
    if (!taken.compare_exchange_strong(none, signal)) {
        const long long since = takenAtMs.load();
        if (since == 0 || monotonicMs() - since < EndForcedAfterMs)
            return;   // part of the end (whose first signal may still be being noted)
        restoreDefault(signal);
        raise(signal);   // delivered as the handler returns
        return;
    }
    takenAtMs.store(monotonicMs());
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(pipeWrite, &byte, 1);
    errno = saved;
}

void closePipe()
{
    if (pipeRead >= 0)
        close(pipeRead);
    if (pipeWrite >= 0)
        close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

QString reason(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool CatchEndSignals(std::function<void(int)> end, QString* why)
{
    ReleaseEndSignals();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (why)
            *why = reason("pipe");
        return false;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    endWork() = std::move(end);
    auto* n = new QSocketNotifier(pipeRead, QSocketNotifier::Read, QCoreApplication::instance());
    notifier() = n;
    QObject::connect(n, &QSocketNotifier::activated, n, [] {
        char bytes[16];
        while (read(pipeRead, bytes, sizeof bytes) > 0) {
        }
        // Once only: the signals that follow are part of this end.
        if (notifier())
            notifier()->setEnabled(false);
        if (endWork())
            endWork()(taken.load());
    });

    for (int i = 0; i < signalCount; ++i) {
        struct sigaction now {};
        if (sigaction(endSignals[i], nullptr, &now) != 0) {
            if (why)
                *why = reason("sigaction");
            ReleaseEndSignals();
            return false;
        }
        if (endSignals[i] != SIGTERM && now.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        for (int s : endSignals)
            sigaddset(&handler.sa_mask, s);
        // Calls the signal interrupts go on: no write of a save is cut short by it.
        handler.sa_flags = SA_RESTART;
        if (sigaction(endSignals[i], &handler, &previous[i]) != 0) {
            if (why)
                *why = reason("sigaction");
            ReleaseEndSignals();
            return false;
        }
        caught[i] = true;
    }
    return true;
}

int EndSignal()
{
    return taken.load();
}

void ReleaseEndSignals()
{
    for (int i = 0; i < signalCount; ++i) {
        if (caught[i])
            sigaction(endSignals[i], &previous[i], nullptr);
        caught[i] = false;
    }
    delete notifier().data();
    notifier() = nullptr;
    endWork() = nullptr;
    closePipe();
    taken.store(0);
    takenAtMs.store(0);
}

void EndBySignal(int signal)
{
    restoreDefault(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Not reached for the end signals, whose default action ends the process.
    std::_Exit(128 + signal);
}

} // namespace Platform
