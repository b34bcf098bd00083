// The calibration worker: result code through its status hook (the fixture installs the
// application's, which stores it in App::i1status), a responsive user interface while it
// runs, and no overlapping calls into the instrument library. The simulator's clock is held
// and moved by hand, so no test rests on how fast this machine runs.
#include "instrument_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/i1cmodul.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <functional>

using namespace InstrumentTest;

namespace {

// Runs one calibration on a worker while a 10 ms timer on this thread ticks, as the measuring
// dialog's timer does, and calls onTick on every tick. The simulator's clock is held, so the
// calibration ends only when a tick (or the test) moves it on.
void calibrateWhileTicking(SimEnvironment& sim, const std::function<void()>& onTick)
{
    sim.holdClock();
    QTimer ui;
    ui.setInterval(10);
    QObject::connect(&ui, &QTimer::timeout, onTick);
    ui.start();
    CalibrateThread worker;
    worker.Run();
    EXPECT_EQ(worker.State(), CalibrateThread::Running);
    worker.waitWhileYielding();
    EXPECT_EQ(worker.State(), CalibrateThread::NotRunning);
    ui.stop();
    sim.holdClock(false);
}

void runWorker()
{
    CalibrateThread worker;
    worker.Run();
    worker.waitWhileYielding();
    EXPECT_EQ(worker.State(), CalibrateThread::NotRunning);
}

} // namespace

TEST(CalibrateThread, OneSecondCalibrationKeepsTheInterfaceResponsive)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 0 1.0\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    App::i1status = -7;
    sim.clearLog();
    // The calibration's second passes only while the interface timer ticks: 30 ticks while
    // the worker is inside the calibration, then the second is over.
    int ticksWhileCalibrating = 0;
    {
        TestSupport::Watchdog guard(60000, [&sim] { sim.advanceClock(1.0); });
        calibrateWhileTicking(sim, [&] {
            if (CalibrateThread::calibrating() && ++ticksWhileCalibrating == 30)
                sim.advanceClock(1.0);
        });
        EXPECT_FALSE(guard.fired()) << "the interface timer stopped while the worker calibrated";
    }
    RecordProperty("ui_ticks_while_calibrating", ticksWhileCalibrating);
    EXPECT_EQ(App::i1status, 0);
    EXPECT_GE(ticksWhileCalibrating, 30);
    EXPECT_EQ(sim.maxConcurrentCalls(), 1);
    EXPECT_EQ(sim.callLog().count(QStringLiteral("I1_Calibrate")), 1);
}

// A poll that does not step aside waits for the instrument lock: it never enters the library
// while the calibration is inside it, and returns only once the calibration has ended.
TEST(CalibrateThread, InstrumentCallsNeverOverlap)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 0 0.3\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    sim.clearLog();
    bool released = false;
    bool polledDuringCalibration = false;
    bool pollWaited = false;
    TestSupport::Watchdog guard(60000, [&sim] { sim.advanceClock(0.3); });
    calibrateWhileTicking(sim, [&] {
        if (polledDuringCalibration || !sim.callLog().contains(QStringLiteral("I1_Calibrate")))
            return;   // the worker is not inside the calibration yet
        // The worker waits inside the calibration on the held clock. A poll that entered the
        // library now would overlap it; one that waits for the instrument lock ends the
        // calibration as it starts to wait, and gets the lock once the worker lets go.
        I1CModul::kitMutex().waitHook = [&] {
            if (!released) {
                released = true;
                sim.advanceClock(0.3);
            }
        };
        polledDuringCalibration = true;
        I1CModul::I1IsConnected();
        pollWaited = released;
        I1CModul::kitMutex().waitHook = nullptr;
        // A poll that did not wait has overlapped the calibration: end the calibration now,
        // so the fault shows at once rather than when the watchdog runs out.
        if (!released) {
            released = true;
            sim.advanceClock(0.3);
        }
    });
    EXPECT_FALSE(guard.fired());
    EXPECT_TRUE(polledDuringCalibration);
    EXPECT_TRUE(pollWaited);
    EXPECT_EQ(App::i1status, 0);
    EXPECT_EQ(sim.maxConcurrentCalls(), 1);
}

// The worker holds the instrument lock from its connection test to the end of its
// calibration. Whenever the worker lets the lock go, a call from the user-interface thread
// takes it there and then (the worker goes on once that call is done): such a call may only
// come after the calibration, never between its test and the calibration itself.
TEST(CalibrateThread, NoInterfaceCallFallsInsideACalibration)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 0 0\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    App::i1status = -7;
    sim.clearLog();
    CalibrateThread worker;
    std::atomic<int> interfaceCalls{0};
    I1CModul::kitMutex().freeHook = [&] {
        if (QThread::currentThread() != &worker)
            return;
        QMetaObject::invokeMethod(
            qApp, [&] {
                I1CModul::I1IsConnected();
                ++interfaceCalls;
            },
            Qt::BlockingQueuedConnection);
    };
    worker.Run();
    worker.waitWhileYielding();
    I1CModul::kitMutex().freeHook = nullptr;
    const QStringList connectionTest{"I1_IsConnected", "I1_GetOption AvailableMeasurementModes"};
    EXPECT_EQ(sim.callLog(), connectionTest + connectionTest + QStringList{"I1_Calibrate"} + connectionTest);
    EXPECT_EQ(interfaceCalls.load(), 1);
    EXPECT_EQ(App::i1status, 0);
}

TEST(CalibrateThread, FailedThenSuccessfulCalibrationUseTwoWorkers)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 5 0\ncalibrate 0 0\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    runWorker();
    EXPECT_EQ(App::i1status, 5);
    runWorker();
    EXPECT_EQ(App::i1status, 0);
}

// Without an instrument the guarded calibration answers 0; the worker must not report that
// as a successful calibration.
TEST(CalibrateThread, NoInstrumentIsAFailedCalibration)
{
    SimEnvironment sim;
    ASSERT_TRUE(I1CModul::i1initialise());
    App::i1status = 0;
    runWorker();
    EXPECT_EQ(App::i1status, CalibrateThread::deviceNotConnected);
    EXPECT_EQ(I1CModul::I1GetErrorType(App::i1status), QStringLiteral("DeviceNotConnected"));

    sim.setScript(QStringLiteral("modes SingleReflectance\n"));
    App::i1status = 0;
    runWorker();
    EXPECT_EQ(App::i1status, CalibrateThread::deviceNotConnected);
    EXPECT_EQ(sim.callLog().count(QStringLiteral("I1_Calibrate")), 0);

    // No kit object at all: reported by a code, not by ending the program.
    I1CModul::dropKit();
    runWorker();
    EXPECT_EQ(App::i1status, 9);
}

// The engine keeps no status of its own: the code goes to whichever hook is installed, and a
// worker without a hook still runs and ends.
TEST(CalibrateThread, ResultGoesToTheInstalledHook)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 5 0.0\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    static std::atomic<int32_t> received{-1};
    CalibrateThread::statusHook = [](int32_t code) { received = code; };
    App::i1status = -7;
    runWorker();
    EXPECT_EQ(received.load(), 5);
    EXPECT_EQ(App::i1status, -7);

    CalibrateThread::statusHook = nullptr;
    received = -1;
    runWorker();
    EXPECT_EQ(received.load(), -1);
    EXPECT_EQ(App::i1status, -7);
}
