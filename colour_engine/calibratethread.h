// The calibration worker: calls the instrument's calibration off the user-interface thread
// and hands the result code to statusHook. One worker per calibration; never reused.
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
    // Running (0) or NotRunning (4). Once it answers 4 the worker has been joined, so what
    // its statusHook call stored is visible to the caller.
    int32_t State();
    // Lets the event loop run (no user input) until the worker has ended, then joins it.
    void waitWhileYielding();

    // The worker's body: calls statusHook with the result of the calibration.
    void Event_Run();

    // Receives each worker's result code, on the worker's thread, just before its body ends.
    // Set by the application (it stores the code for the calibration window); the engine
    // itself keeps no status.
    static inline void (*statusHook)(int32_t code) = nullptr;

    // True while a worker's body runs and has not been abandoned: the user-interface polls of
    // the instrument skip their tick then, instead of waiting for the instrument lock.
    static bool calibrating();
    // True while any worker, abandoned or not, is still inside its body: no new calibration
    // can use the instrument then.
    static bool stillRunning();

    // Gives the worker up (its calibration did not answer in time): it no longer counts as
    // calibrating and no longer holds the instrument lock, so the polls and the menus carry
    // on; it ends in its own time, and nothing waits for it.
    void abandon();
    bool abandoned() const { return abandoned_.load(); }

protected:
    void run() override;

private:
    static inline std::atomic<int> running_{0};   // counted workers
    static inline std::atomic<int> alive_{0};     // every started worker until its body ends
    std::atomic<bool> abandoned_{false};
    bool counted_ = false;               // under stateMutex()
    Qt::HANDLE threadId_ = nullptr;      // under stateMutex()
};
