// The calibration worker: result code through its status hook (the fixture installs the
// application's, which stores it in App::i1status), a responsive user interface while it
// runs, and no overlapping calls into the instrument library.
#include "instrument_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/i1cmodul.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>

using namespace InstrumentTest;

namespace {

struct TickStats {
    int ticks = 0;
    int kitPolls = 0;
    qint64 longestGapMs = 0;
    qint64 longestPollMs = 0;
};

// Runs one calibration on a worker while a 10 ms timer on this thread polls the instrument,
// as the measuring dialog's timer does. skipWhileCalibrating: the poll leaves the instrument
// alone while a calibration runs.
TickStats calibrateWhileTicking(bool skipWhileCalibrating, qint64* elapsedMs = nullptr)
{
    TickStats stats;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer ui;
    ui.setInterval(10);
    QObject::connect(&ui, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stats.longestGapMs = std::max(stats.longestGapMs, now - last);
        last = now;
        ++stats.ticks;
        if (skipWhileCalibrating && CalibrateThread::calibrating())
            return;
        QElapsedTimer poll;
        poll.start();
        I1CModul::I1IsConnected();
        ++stats.kitPolls;
        stats.longestPollMs = std::max(stats.longestPollMs, poll.elapsed());
    });
    ui.start();
    CalibrateThread worker;
    worker.Run();
    EXPECT_EQ(worker.State(), CalibrateThread::Running);
    worker.waitWhileYielding();
    EXPECT_EQ(worker.State(), CalibrateThread::NotRunning);
    ui.stop();
    stats.longestGapMs = std::max(stats.longestGapMs, clock.elapsed() - last);
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    return stats;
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
    qint64 elapsed = 0;
    const TickStats stats = calibrateWhileTicking(true, &elapsed);
    RecordProperty("elapsed_ms", static_cast<int>(elapsed));
    RecordProperty("ui_ticks", stats.ticks);
    RecordProperty("longest_tick_gap_ms", static_cast<int>(stats.longestGapMs));
    EXPECT_EQ(App::i1status, 0);
    EXPECT_GE(elapsed, 1000);
    // The 10 ms timer kept ticking through the whole second.
    EXPECT_GE(stats.ticks, 30);
    EXPECT_LT(stats.longestGapMs, 250);
    EXPECT_EQ(sim.maxConcurrentCalls(), 1);
    EXPECT_EQ(sim.callLog().count(QStringLiteral("I1_Calibrate")), 1);
}

// A poll that does not step aside waits for the instrument lock: it never enters the library
// while the calibration is inside it.
TEST(CalibrateThread, InstrumentCallsNeverOverlap)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 0 0.3\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    sim.clearLog();
    const TickStats stats = calibrateWhileTicking(false);
    EXPECT_EQ(App::i1status, 0);
    EXPECT_GE(stats.longestPollMs, 100); // a poll did meet the running calibration
    EXPECT_EQ(sim.maxConcurrentCalls(), 1);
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
