// The simulated instrument's script: calibrations, button presses and scans, chart rows with
// offset and noise, and the refusal of a malformed script.
#include "instrument_fixture.h"

#include "platform/chartformat.h"

#include <gtest/gtest.h>

#include "colour_engine/i1cmodul.h"
#include "platform/instrument_kit/i1c_sdk.h"

#include <QFile>
#include <QLibrary>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

using namespace InstrumentTest;

namespace {

// A chart of 2 rows of 3 patches with easily told values.
std::vector<LabTriple> chartLabs()
{
    // Row 1 is entries 0 to 2 and row 2 is entries 3 to 5, as the chart scans below expect.
    return {{95.0, 0.5, -2.0}, {55.0, -37.0, -50.0}, {48.0, 74.0, -3.0},
            {89.0, -5.0, 93.0}, {16.0, 0.0, 0.0}, {47.0, 68.0, 48.0}};
}

std::vector<std::array<float, 3>> readScan()
{
    // Reads every available sample in index order, and each read must succeed; a count of zero or
    // less gives an empty list.
    std::vector<std::array<float, 3>> out;
    const int n = I1CModul::I1GetNumberOfAvailableSamples();
    for (int i = 0; i < n; ++i) {
        std::array<float, 3> v{};
        EXPECT_EQ(I1CModul::I1GetTriStimulus(v, i), 0);
        out.push_back(v);
    }
    return out;
}

std::array<float, 3> lab(const LabTriple& t, double dL = 0, double da = 0, double db = 0)
{
    // Adds the offsets in double and then narrows to float, in the same steps the simulator's
    // values take, so that equality holds.
    return {static_cast<float>(t.L + dL), static_cast<float>(t.a + da), static_cast<float>(t.b + db)};
}

// Captures what the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        file_.open();
        // Flushing first keeps output already buffered from going into the capture; the original
        // descriptor 2 is saved so that finish can put it back.
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(file_.handle(), 2);
    }
    QString finish()
    {
        // The second flush pushes buffered text into the file before descriptor 2 is restored;
        // finish is the only place that restores it.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

TEST(Simulator, DeliversCalibrationsPressesAndScansAsScripted)
{
    SimEnvironment sim;
    sim.writeChart(QStringLiteral("Small chart.vqk"), chartBytes(QStringLiteral("Quorvanel ISO - Small"), 3, 2, chartLabs()));
    // Lines starting with # are comments, calibrate lines are used in turn, keywords may be in
    // capitals, and a chart is named either inside the charts folder or by its full path.
    sim.setScript(QStringLiteral(
        "# two calibrations: the first fails\n"
        "serial SIM0000042\n"
        "option LastError NoError\n"
        "calibrate 5 0\n"
        "calibrate 0 0.01\n"
        "press-after 0\n"
        "scan lab 50 1 2, 60 3 4\n"
        "scan error 7\n"
        "scan chart \"Small chart.vqk\" row 2 offset 1 -1 0.5\n"
        "SCAN CHART \"Small chart.vqk\" ROW 1 patches 5\n"
        "scan chart \"%1\" row 1 reversed\n")
                      .arg(sim.chartsFolder() + QStringLiteral("/Small chart.vqk")));
    ASSERT_TRUE(I1CModul::i1initialise());
    ASSERT_TRUE(I1CModul::I1IsConnected());
    // Option keys are matched without regard to case.
    EXPECT_EQ(I1CModul::I1GetOption(QStringLiteral("lasterror")), QStringLiteral("NoError"));

    // Not calibrated yet: the scan is refused and stays queued.
    EXPECT_EQ(I1CModul::I1TriggerMeasurement(), 3);
    EXPECT_EQ(I1CModul::I1Calibrate(), 5);
    // A failed calibration leaves the instrument uncalibrated, so the trigger is still refused.
    EXPECT_EQ(I1CModul::I1TriggerMeasurement(), 3);
    EXPECT_EQ(I1CModul::I1Calibrate(), 0);

    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    // A comma splits one scan line into separate samples.
    EXPECT_EQ(readScan(), (std::vector<std::array<float, 3>>{{50, 1, 2}, {60, 3, 4}}));

    ASSERT_TRUE(I1CModul::I1KeyPressed());
    // The scripted error code comes back from the trigger, and that scan leaves no samples.
    EXPECT_EQ(I1CModul::I1TriggerMeasurement(), 7);
    EXPECT_EQ(I1CModul::I1GetNumberOfAvailableSamples(), 0);

    const auto labs = chartLabs();
    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    // Row 2 is chart entries 3 to 5, each shifted by the scripted offset of 1, -1 and 0.5.
    EXPECT_EQ(readScan(), (std::vector<std::array<float, 3>>{lab(labs[3], 1, -1, 0.5), lab(labs[4], 1, -1, 0.5),
                                                             lab(labs[5], 1, -1, 0.5)}));

    // A count that differs from the row: the row's patches again from its start.
    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    // Five patches over a row of three run 0, 1, 2 and then start again at 0, 1.
    EXPECT_EQ(readScan(), (std::vector<std::array<float, 3>>{lab(labs[0]), lab(labs[1]), lab(labs[2]), lab(labs[0]),
                                                             lab(labs[1])}));

    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    // Reversed gives the row's patches from last to first.
    EXPECT_EQ(readScan(), (std::vector<std::array<float, 3>>{lab(labs[2]), lab(labs[1]), lab(labs[0])}));

    // Every scan delivered: no more presses, and a trigger finds no data.
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    // Code 8 is "NoDataAvailable" in the error table.
    EXPECT_EQ(I1CModul::I1TriggerMeasurement(), 8);

    // Reset forgets the calibration.
    I1CModul::I1Reset(QStringLiteral("All"));
    // Code 3, "DeviceNotCalibrated", as before the first calibration.
    EXPECT_EQ(I1CModul::I1TriggerMeasurement(), 3);
}

TEST(Simulator, NoiseIsBoundedAndRepeatableBySeed)
{
    SimEnvironment sim;
    sim.writeChart(QStringLiteral("c.vqk"), chartBytes(QStringLiteral("C"), 3, 2, chartLabs()));
    // The order of noise and seed within a line does not matter: the same seed gives the same
    // values, and a different seed gives different ones.
    sim.setScript(QStringLiteral("calibrate 0\npress-after 0\n"
                                 "scan chart c.vqk row 1 noise 0.5 seed 3\n"
                                 "scan chart c.vqk row 1 seed 3 noise 0.5\n"
                                 "scan chart c.vqk row 1 noise 0.5 seed 4\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    ASSERT_EQ(I1CModul::I1Calibrate(), 0);
    std::vector<std::vector<std::array<float, 3>>> scans;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(I1CModul::I1KeyPressed());
        ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
        scans.push_back(readScan());
    }
    EXPECT_EQ(scans[0], scans[1]);
    EXPECT_NE(scans[0], scans[2]);
    const auto labs = chartLabs();
    bool moved = false;
    for (const auto& scan : scans) {
        ASSERT_EQ(scan.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const auto ref = lab(labs[k]);
            for (int c = 0; c < 3; ++c) {
                // Each value stays within 0.5 of the chart value, with a little slack for float
                // rounding.
                EXPECT_LE(std::fabs(scan[k][c] - ref[c]), 0.5f + 1e-4f);
                moved = moved || scan[k][c] != ref[c];
            }
        }
    }
    // At least one value moved, so the noise was really applied.
    EXPECT_TRUE(moved);
}

TEST(Simulator, ButtonIsPressedASetTimeAfterTheFirstPoll)
{
    SimEnvironment sim;
    sim.setScript(QStringLiteral("calibrate 0\npress-after 2\nscan lab 1 2 3\n"));
    ASSERT_TRUE(I1CModul::i1initialise());
    // The simulated clock now moves only when advanceClock is called.
    sim.holdClock();
    EXPECT_FALSE(I1CModul::I1KeyPressed()); // starts the wait
    sim.advanceClock(1.5);
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    sim.advanceClock(0.5);
    // 1.5 plus 0.5 reaches the two seconds from press-after 2.
    EXPECT_TRUE(I1CModul::I1KeyPressed());
    // A press the program did not act on comes again after the next wait, counted from the
    // next poll.
    sim.advanceClock(5);
    // The five seconds that passed with no poll do not count; this poll starts a new two-second
    // wait, which 1.9 plus 0.1 completes.
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    sim.advanceClock(1.9);
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    sim.advanceClock(0.1);
    EXPECT_TRUE(I1CModul::I1KeyPressed());
    // Two beeps, one for each press that was reported.
    EXPECT_EQ(sim.beeps, 2);
}

// An option's answer stays readable until the same thread asks again: another thread's
// question, with its own answer, leaves it as it was. Answers longer than a short string's
// own room, so that each lives in memory of its own.
TEST(Simulator, OptionAnswerLastsUntilTheSameThreadAsksAgain)
{
    SimEnvironment sim;
    const std::string first = "the first option's answer, longer than a short string";
    const std::string second = "the second option's answer, longer than a short string";
    sim.setScript(QString::fromStdString("option First " + first + "\noption Second " + second + "\n"));
    QLibrary sdk(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY));
    // The symbol is fetched straight from the library, past the layer, so ask takes the layer's
    // lock by hand.
    const auto getOption = TestSupport::symbol<I1_GetOption_t>(sdk, "I1_GetOption");
    const auto ask = [&](const char* key) {
        QMutexLocker lock(&I1CModul::kitMutex());
        return getOption(key);
    };

    const char* mine = ask("First");
    std::string othersBefore, othersAfter;
    std::thread other([&] {
        const char* answer = ask("Second");
        othersBefore = answer;
        // A further thread asks again, yet the answer this thread holds still reads as before.
        std::thread([&] { ask("First"); }).join();
        othersAfter = answer;
    });
    other.join();
    EXPECT_EQ(othersBefore, second);
    EXPECT_EQ(othersAfter, second);
    // The main thread's first answer also outlives every other thread's questions.
    EXPECT_EQ(std::string(mine), first);
    EXPECT_EQ(std::string(ask("Second")), second);
    // An unknown option gives an empty string, not a null pointer.
    EXPECT_EQ(std::string(ask("Missing")), "");
}

TEST(Simulator, WritingAndRemovingTheScriptPlugsTheInstrumentInAndOut)
{
    SimEnvironment sim;
    ASSERT_TRUE(I1CModul::i1initialise());
    EXPECT_FALSE(I1CModul::I1IsConnected());
    {
        QFile f(sim.scriptPath());
        // Writing the script file directly, without setScript, is enough to attach the instrument.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("serial 77\n");
    }
    EXPECT_TRUE(I1CModul::I1IsConnected());
    sim.removeScript();
    EXPECT_FALSE(I1CModul::I1IsConnected());
}

// A malformed line is reported once on standard error with its line number, and the
// simulator then behaves as a machine with no instrument.
TEST(Simulator, MalformedScriptMeansNoInstrument)
{
    SimEnvironment sim;
    sim.writeChart(QStringLiteral("c.vqk"), chartBytes(QStringLiteral("C"), 3, 2, chartLabs()));
    QByteArray truncated = chartBytes(QStringLiteral("C"), 3, 2, chartLabs());
    // The cut-short copy is the one used with row 2 in the bad lines below.
    truncated.chop(61 * 2 + 13);
    sim.writeChart(QStringLiteral("short.vqk"), truncated);
    sim.writeChart(QStringLiteral("garbage.vqk"), QByteArray("\x0eNOTACHART1.5\x01X", 16));
    sim.writeChart(QStringLiteral("empty.vqk"), QByteArray());
    // A whole chart followed by bytes beyond the size the chart reader accepts.
    QByteArray oversized = chartBytes(QStringLiteral("C"), 3, 2, chartLabs());
    // Padding brings the file to one byte past ChartFormat::maxFileBytes.
    oversized.append(QByteArray(ChartFormat::maxFileBytes + 1 - oversized.size(), '\0'));
    sim.writeChart(QStringLiteral("big.vqk"), oversized);
    const char* badLines[] = {
        "frobnicate 1",
        "calibrate x",
        "calibrate 0 -1",
        "calibrate 0 1 2",
        "press-after",
        "serial",
        "option",
        "scan",
        "scan lab 1 2",
        "scan lab 1 2 x",
        "scan error 0",
        "scan error 1e3",
        "scan photo 1",
        "scan chart missing.vqk row 1",
        "scan chart c.vqk",
        "scan chart c.vqk row 3",
        "scan chart c.vqk row 0",
        "scan chart c.vqk row 1 row 1",
        "scan chart c.vqk row 1 offset 1 2",
        "scan chart c.vqk row 1 noise -1",
        "scan chart c.vqk row 1 patches 300",
        "scan chart c.vqk row 1 sideways",
        "scan chart short.vqk row 2",
        "scan chart garbage.vqk row 1",
        "scan chart empty.vqk row 1",
        "scan chart big.vqk row 1",
        "scan chart \"c.vqk row 1",
    };
    ASSERT_TRUE(I1CModul::i1initialise());
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        StderrCapture capture;
        sim.setScript(QStringLiteral("serial 1234\n\nscan chart c.vqk row 2 # fine\n%1\ncalibrate 0\n").arg(QString::fromUtf8(bad)));
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(I1CModul::I1IsConnected());
        // The raw call still gives the bound simulator's answer, so it is the layer's own
        // connection test that finds no instrument.
        EXPECT_EQ(rawIsConnected(), 2);
        const QString err = capture.finish();
        EXPECT_EQ(err.count(QStringLiteral("instrument simulator:")), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("line 4:"))) << err.toStdString();
        // The fixture keeps the same line-numbered message that went to standard error.
        EXPECT_TRUE(sim.scriptError().contains(QStringLiteral("line 4:")));
    }
    // The same script mended attaches the instrument again.
    sim.setScript(QStringLiteral("serial 1234\nscan chart c.vqk row 2\n"));
    EXPECT_TRUE(I1CModul::I1IsConnected());
    EXPECT_TRUE(sim.scriptError().isEmpty());
}
