// The calibration worker: calls the instrument's calibration off the user-interface thread
// and stores the result code in App::i1status. One worker per calibration; never reused.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>

class CalibrateThread : public QThread {
    Q_OBJECT
public:
    // Values of State().
    static constexpr int32_t Running = 0;
    static constexpr int32_t NotRunning = 4;

    // Result code stored when no usable instrument is attached (the name "DeviceNotConnected").
    static constexpr int32_t deviceNotConnected = 2;

    using QThread::QThread;
    ~CalibrateThread() override;

    // Starts the worker.
    void Run();
    // Running (0) or NotRunning (4). Once it answers 4 the worker has been joined, so its
    // write of App::i1status is visible to the caller.
    int32_t State();
    // Lets the event loop run (no user input) until the worker has ended, then joins it.
    void waitWhileYielding();

    // The worker's body: App::i1status = result of the calibration.
    void Event_Run();

    // True while a worker's body runs: the user-interface polls of the instrument skip their
    // tick then, instead of waiting for the instrument lock.
    static bool calibrating();

protected:
    void run() override;

private:
    static inline std::atomic<int> running_{0};
};
