/*
 * Test fixture for measuring tests that drives a simulated instrument library loaded at run time.
 * SetUp loads the simulator, links it into the package where the instrument module looks for it,
 * initialises the module and opens the main window with its poll timer stopped. TearDown releases
 * the simulator clock, waits for calibration workers and undoes the hooks before the base
 * teardown. Tests steer the simulator by writing a script file into the user folder and calling
 * its exported reload, and read its call log or drive its holdable clock through other exported
 * symbols. loadChart writes a chart file and selects it through the main window's own list
 * handling.
 */
#include "measuring_fixture.h"
#include "support/chart_bytes.h"
#include "support/test_support.h"

#include "colour_engine/calibratethread.h"
#include "colour_engine/i1cmodul.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <stdexcept>

namespace MeasuringTest {

using TestSupport::symbol;

// Builds one "scan lab" script line, printing each value with up to 10 significant digits; for
// {50, 1.5, -2} it gives "scan lab 50 1.5 -2" and a newline.
QString scanLine(const std::vector<Lab>& values)
{
    QString line = QStringLiteral("scan lab");
    for (const Lab& v : values)
        line += QStringLiteral(" %1 %2 %3").arg(v.L, 0, 'g', 10).arg(v.a, 0, 'g', 10).arg(v.b, 0, 'g', 10);
    return line + QLatin1Char('\n');
}

// processEvents lets deletions and events queued by the dialogs run before the next test builds
// new ones.
void destroyDialogs()
{
    delete calibratewindowIfExists();
    delete measurewindowIfExists();
    delete newmeasurementwindowIfExists();
    QApplication::processEvents();
}

// Dialogs are destroyed before the base SetUp, which only clears the main window's group of
// windows.
void Test::SetUp()
{
    destroyDialogs();
    MainWindowFixture::Test::SetUp();
    simulator_.setFileName(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY));
    if (!simulator_.load())
        throw std::runtime_error("simulator library not found");
    // The link must exist before i1initialise below, which looks for libi1C.so inside this
    // framework folder of the package.
    const QString framework = env.package() + QStringLiteral("/Frameworks/i1C.framework");
    QDir().mkpath(framework);
    QFile::link(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY), framework + QStringLiteral("/libi1C.so"));
    QDir().mkpath(env.userFolder() + QStringLiteral("/Charts"));
    ASSERT_TRUE(I1CModul::i1initialise());
    ColourManager::yieldHook = &App::yield;
    CalibrateThread::statusHook = &App::storeI1status;
    Platform::beepHandler = [this] { ++beeps; };
    // Drops any script left over so the simulator starts from its default behaviour.
    removeScript();
    mw = openedMainWindow();
    // Tests run the poll by hand.
    control<QTimer>(mw, "Timer1")->stop();
    // Cleared after opening so the log holds only the calls a test itself causes.
    clearLog();
}

void Test::TearDown()
{
    // No calibration worker may outlive the test's instrument; none waits on a held clock.
    holdClock(false);
    // Waiting comes before the hooks and timeout are reset, since a running worker may still use
    // them.
    calibratewindow::waitForWorkers();
    QApplication::processEvents();
    destroyDialogs();
    // Restores the default a test may have shortened.
    calibratewindow::calibrationTimeoutMs = 120000;
    Platform::beepHandler = nullptr;
    ColourManager::yieldHook = nullptr;
    CalibrateThread::statusHook = nullptr;
    removeScript();
    MainWindowFixture::Test::TearDown();
}

// Truncates and rewrites the script, then has the simulator reload it; a non-empty script error
// means the simulator refused the text, reported as an exception.
void Test::setScript(const QString& text)
{
    QFile f(env.userFolder() + QStringLiteral("/instrument-simulator.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the script");
    f.close();
    symbol<void (*)()>(simulator_, "I1SIM_Reload")();
    const QString error = QString::fromUtf8(symbol<const char* (*)()>(simulator_, "I1SIM_ScriptError")());
    if (!error.isEmpty())
        throw std::runtime_error("script refused: " + error.toStdString());
}

// Reloading after removal makes the simulator forget the previous script rather than keep it
// loaded.
void Test::removeScript()
{
    QFile::remove(env.userFolder() + QStringLiteral("/instrument-simulator.txt"));
    symbol<void (*)()>(simulator_, "I1SIM_Reload")();
}

// The simulator's log is one call per line; empty lines are dropped so a trailing newline adds no
// entry.
QStringList Test::callLog()
{
    return QString::fromUtf8(symbol<const char* (*)()>(simulator_, "I1SIM_CallLog")())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void Test::clearLog()
{
    symbol<void (*)()>(simulator_, "I1SIM_ResetStatistics")();
}

void Test::holdClock(bool hold)
{
    symbol<void (*)(int32_t)>(simulator_, "I1SIM_HoldClock")(hold ? 1 : 0);
}

void Test::advanceClock(double seconds)
{
    symbol<void (*)(double)>(simulator_, "I1SIM_AdvanceClock")(seconds);
}

// Holds the simulator clock so the calibration worker blocks inside I1_Calibrate, then a 1 ms
// timer watches the log until the count of I1_Calibrate calls rises above its value before the
// press. At that moment it runs during once and advances the clock by the given seconds, letting
// calibration finish. Returns whether during ran.
bool Test::calibrateWhile(class calibratewindow* w, double seconds, const std::function<void()>& during)
{
    holdClock();
    // Counting first keeps calibrations made earlier in the test from triggering the watch.
    const int before = count(QStringLiteral("I1_Calibrate"));
    bool ran = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The log shows the call once the worker waits on the held clock inside it.
        if (ran || count(QStringLiteral("I1_Calibrate")) == before)
            return;
        ran = true;
        watch.stop();
        during();
        advanceClock(seconds);
    });
    watch.start();
    {
        // A press that never lets the event loop run must not hang the test.
        TestSupport::Watchdog guard(60000, [this, seconds] { advanceClock(seconds); });
        // The watch timer only fires if the click handler runs the event loop; otherwise the
        // watchdog advances the clock after 60000 ms so the worker ends.
        w->calibratebutton->click();
        EXPECT_FALSE(guard.fired()) << "the press did not run the event loop while it calibrated";
    }
    watch.stop();
    // The clock is released even when during never ran.
    holdClock(false);
    return ran;
}

// Counts log lines beginning with the prefix, so a prefix also matches any longer call name that
// starts with it.
int Test::count(const QString& callPrefix)
{
    int n = 0;
    for (const QString& line : callLog())
        n += line.startsWith(callPrefix) ? 1 : 0;
    return n;
}

// labs needs at least perRow x rows entries, since at() throws on a shorter vector. Each patch
// takes only the given Lab values, with its first four values zero.
void Test::loadChart(int perRow, int rows, const std::vector<Lab>& labs)
{
    TestSupport::ChartBytes c = TestSupport::ChartBytes::stepped(QStringLiteral("Test strip"), perRow, rows, 0.0);
    // Special patch numbers are clamped to the patch count; on a 2 x 1 strip any number above 2
    // becomes 2.
    for (int& number : c.special)
        number = std::min(number, perRow * rows);
    for (int i = 0; i < perRow * rows; ++i) {
        const Lab& v = labs.at(static_cast<size_t>(i));
        c.patches.at(static_cast<size_t>(i)) = {0.0, 0.0, 0.0, 0.0, v.L, v.a, v.b};
    }
    const QString file = QStringLiteral("Test strip.vqk");
    ASSERT_TRUE(c.writer().saveTo(App::chartsFolder() + QLatin1Char('/') + file));
    TestSupport::setChartList({{QStringLiteral("Test strip"), file}});
    TestSupport::setProoferList({QStringLiteral("Proofer A")});
    ColourManager::currenttarget = file;
    ColourManager::currentprinter = QStringLiteral("Proofer A");
    // updatelists selects the new entries, and updatemainwindow applies them, loading the chart;
    // the asserts confirm it was loaded with the requested size.
    mw->updatelists();
    mw->updatemainwindow();
    ASSERT_EQ(ColourManager::targetnumpatches, perRow);
    ASSERT_EQ(ColourManager::targetnumrows, rows);
}

// Reads the loaded chart's reference values; at() throws for an index outside the slots.
Lab Test::reference(int i) const
{
    const colourvalues& t = *ColourManager::targetcolours;
    return {t.L.at(i), t.a.at(i), t.b.at(i)};
}

// Calibrates through the module directly and expects 0, then marks the main window connected
// without waiting for its poll; the log is cleared so tests see only later calls.
void Test::attachCalibrated(const QString& scans, double pressAfter)
{
    setScript(QStringLiteral("serial QV1234567\npress-after %1\n").arg(pressAfter) + scans);
    ASSERT_EQ(I1CModul::I1Calibrate(), 0);
    mw->ali1Connected = true;
    clearLog();
}

} // namespace MeasuringTest
