#include "colour_engine/calibratethread.h"

#include "colour_engine/i1cmodul.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <exception>

namespace {

constexpr int32_t exceptionCode = 9; // "Exception"

// Guards the hand-over between a worker's start and end and its abandonment.
QMutex& stateMutex()
{
    static QMutex m;
    return m;
}

} // namespace

CalibrateThread::~CalibrateThread()
{
    wait();
}

void CalibrateThread::Run()
{
    ++alive_;
    start();
}

int32_t CalibrateThread::State()
{
    if (isRunning())
        return Running;
    wait();
    return NotRunning;
}

void CalibrateThread::waitWhileYielding()
{
    if (isRunning()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        connect(this, &QThread::finished, &loop, &QEventLoop::quit);
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!isRunning())
                loop.quit();
        });
        poll.start();
        if (isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    wait();
}

bool CalibrateThread::calibrating()
{
    return running_.load() > 0;
}

bool CalibrateThread::stillRunning()
{
    return alive_.load() > 0;
}

void CalibrateThread::abandon()
{
    QMutexLocker guard(&stateMutex());
    abandoned_ = true;
    if (counted_) {
        counted_ = false;
        --running_;
    }
    if (threadId_)
        I1CModul::kitMutex().release(threadId_);
}

void CalibrateThread::run()
{
    bool givenUp = false;
    {
        QMutexLocker guard(&stateMutex());
        threadId_ = QThread::currentThreadId();
        givenUp = abandoned_;
        if (!givenUp) {
            counted_ = true;
            ++running_;
        }
    }
    // A worker given up before it began never calls the instrument: its result would be
    // ignored, and it holds no claim on the instrument lock any more.
    if (!givenUp)
        Event_Run();
    {
        QMutexLocker guard(&stateMutex());
        if (counted_) {
            counted_ = false;
            --running_;
        }
        I1CModul::kitMutex().forget(threadId_);
    }
    --alive_;
}

void CalibrateThread::Event_Run()
{
    int32_t code = exceptionCode;
    try {
        // Test and calibration under one hold of the lock, so the instrument cannot be seen
        // attached and then calibrate as "not attached". Without an instrument the guarded
        // calibration would answer 0, which must not be taken for a successful calibration.
        QMutexLocker lock(&I1CModul::kitMutex());
        code = I1CModul::I1IsConnected() ? I1CModul::I1Calibrate() : deviceNotConnected;
    } catch (const std::exception&) {
        // No kit object: reported through the result code, never out of the worker.
    }
    if (statusHook)
        statusHook(code);
}
