// The instrument layer's guards, options, names and sample reads, against the simulated
// instrument bound through the real kit.
#include "instrument_fixture.h"

#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "platform/instrument_kit/eyeonembs.h"

#include <gtest/gtest.h>

#include <QSet>

#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace InstrumentTest;

namespace {

// The numbers are binary fractions that a float holds exactly, so the sample reads further down
// can be compared with plain equality; the first scan line carries two Lab samples of three values
// each, the second carries one.
const QString connectedScript = QStringLiteral(
    "serial 1234567890\n"
    "calibrate 0\n"
    "press-after 0\n"
    "scan lab 95.25 -0.5 -2.125  54.75 -37 -50.5\n"
    "scan lab 48 74 -3\n");

// Each guarded operation with a check that it answered its neutral value.
struct GuardedCase {
    const char* name;
    // Returns true when the call gave its neutral answer: false for the two queries, 0 for the
    // counts and codes, and empty text for the string reads.
    std::function<bool()> callAndCheckNeutral;
};

std::vector<GuardedCase> guardedCases()
{
    using namespace I1CModul;
    // Nine operations, and each lambda both makes the call and judges its result, so one loop can
    // drive every guard with the same log check.
    return {
        {"I1IsConnected", [] { return !I1IsConnected(); }},
        {"I1SetOption", [] { return I1SetOption("Beep", "yes") == 0; }},
        {"I1GetOption", [] { return I1GetOption("SerialNumber").isEmpty(); }},
        {"I1GetDeviceInfo", [] { return I1GetDeviceInfo("SerialNumber").isEmpty(); }},
        {"i1GetSerialNumber", [] { return i1GetSerialNumber().isEmpty(); }},
        {"I1Calibrate", [] { return I1Calibrate() == 0; }},
        {"I1TriggerMeasurement", [] { return I1TriggerMeasurement() == 0; }},
        {"I1GetNumberOfAvailableSamples", [] { return I1GetNumberOfAvailableSamples() == 0; }},
        {"I1KeyPressed", [] { return !I1KeyPressed(); }},
    };
}

// A free function and a global counter, so that the function's address can be stored in
// ColourManager::yieldHook; each test that uses it sets the counter to zero first.
int yields = 0;
void countYield() { ++yields; }

} // namespace

// Without a usable instrument, no guarded operation goes past its connection test: the only
// kit calls are the test's own, and nothing beeps. Reset still reaches the kit.
TEST(I1CModul, GuardedOperationsStopAtTheConnectionTest)
{
    struct KitState {
        const char* name;
        const char* script; // nullptr: no instrument attached
        QStringList guardCalls;
    };
    // The guard calls each state should produce: with no script only I1_IsConnected is asked, and
    // with a modes list that lacks scanning reflectance the guard also asks
    // AvailableMeasurementModes and then stops.
    const KitState states[] = {
        {"disconnected", nullptr, {"I1_IsConnected"}},
        {"no strip reflectance", "modes SingleReflectance;SingleEmission\nserial 1234567890\ncalibrate 0\npress-after 0\nscan lab 1 2 3\n",
         {"I1_IsConnected", "I1_GetOption AvailableMeasurementModes"}},
    };
    for (const KitState& state : states) {
        SCOPED_TRACE(state.name);
        SimEnvironment sim;
        if (state.script)
            sim.setScript(QString::fromUtf8(state.script));
        // Binding the library succeeds whether or not an instrument is attached, so every guard
        // here runs against a bound kit.
        ASSERT_TRUE(I1CModul::i1initialise());
        for (const GuardedCase& c : guardedCases()) {
            SCOPED_TRACE(c.name);
            // Clearing before each call leaves in the log only the kit calls that this one
            // operation made.
            sim.clearLog();
            EXPECT_TRUE(c.callAndCheckNeutral());
            // An exact match, so any call past the guard, such as I1_SetOption from I1SetOption,
            // would make the list longer and fail.
            EXPECT_EQ(sim.callLog(), state.guardCalls);
        }
        sim.clearLog();
        I1CModul::I1_Setup();
        QStringList seven;
        for (int i = 0; i < 7; ++i)
            seven << state.guardCalls;
        EXPECT_EQ(sim.callLog(), seven);
        // The Beep option never reaches the kit, so the simulator never sounds.
        EXPECT_EQ(sim.beeps, 0);

        sim.clearLog();
        // Reset has no connection test: it reaches the kit even with no instrument and shows no
        // message.
        I1CModul::I1Reset(QStringLiteral("All"));
        EXPECT_EQ(sim.callLog(), QStringList{"I1_SetOption Reset=All"});
        EXPECT_TRUE(sim.messages.isEmpty());
    }
}

TEST(I1CModul, ConnectionTestLooksForStripReflectanceAnywhereInAnyCase)
{
    // The match is a case-insensitive search for the text anywhere in the modes list: a trailing X
    // still counts, while the spaced spelling does not.
    const struct {
        const char* modes;
        bool connected;
    } cases[] = {
        {"ScanningReflectance", true},
        {"SingleEmission;scanningreflectance;SingleReflectance", true},
        {"SCANNINGREFLECTANCEX", true},
        {"SingleReflectance", false},
        {"Scanning Reflectance", false},
    };
    SimEnvironment sim;
    ASSERT_TRUE(I1CModul::i1initialise());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        // Each setScript replaces the one before, so the modes change between checks without
        // binding again.
        sim.setScript(QStringLiteral("modes %1\n").arg(QString::fromUtf8(c.modes)));
        EXPECT_EQ(I1CModul::I1IsConnected(), c.connected);
    }
    // Once the script is gone the instrument counts as unplugged.
    sim.removeScript();
    EXPECT_FALSE(I1CModul::I1IsConnected());
}

TEST(I1CModul, SetupSendsTheSevenMeasuringOptionsInOrder)
{
    SimEnvironment sim;
    sim.setScript(connectedScript);
    ASSERT_TRUE(I1CModul::i1initialise());
    sim.clearLog();
    I1CModul::I1_Setup();
    QStringList sets;
    // Only the sends are kept, because each one is interleaved with the guard's own kit calls.
    for (const QString& line : sim.callLog())
        if (line.startsWith(QLatin1String("I1_SetOption")))
            sets << line;
    EXPECT_EQ(sets, (QStringList{
                        "I1_SetOption MeasurementMode=ScanningReflectance",
                        "I1_SetOption Recognition=yes",
                        "I1_SetOption ColorSpaceDescription.Type=CIELab",
                        "I1_SetOption Colorimetric.Illumination=D50",
                        "I1_SetOption Colorimetric.Observer=TwoDegree",
                        "I1_SetOption Colorimetric.WhiteBase=Absolute",
                        "I1_SetOption Beep=yes",
                    }));
    // Each send is guarded by its own connection test.
    EXPECT_EQ(sim.callLog().count(QStringLiteral("I1_IsConnected")), 7);
    // The simulator keeps each option it is sent, so the observer set during setup can be read
    // back.
    EXPECT_EQ(I1CModul::I1GetOption(QStringLiteral("Colorimetric.Observer")), QStringLiteral("TwoDegree"));
}

TEST(I1CModul, SerialNumberIsCutToSixCharacters)
{
    // Serials longer than six characters lose their tail, shorter ones come back whole, and a
    // script with no serial line gives empty text.
    const struct {
        const char* line;
        const char* serial;
    } cases[] = {
        {"serial 1234", "1234"},
        {"serial 123456", "123456"},
        {"serial AB12345678", "AB1234"},
        {"", ""},
    };
    SimEnvironment sim;
    ASSERT_TRUE(I1CModul::i1initialise());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sim.setScript(QString::fromUtf8(c.line) + QStringLiteral("\n"));
        EXPECT_EQ(I1CModul::i1GetSerialNumber(), QString::fromUtf8(c.serial));
    }
}

TEST(I1CModul, ErrorTypeNamesCodesZeroToEleven)
{
    const char* names[] = {"NoError", "DeviceNotReady", "DeviceNotConnected", "DeviceNotCalibrated",
                           "KeyNotPressed", "NoSubstrateWhite", "WrongMeasureMode", "StripRecognitionFailed",
                           "NoDataAvailable", "Exception", "InvalidArgument", "UnknownError"};
    // Codes 0 to 11 map to these names in this order; the code is streamed so that a failure shows
    // which one broke.
    for (int code = 0; code < 12; ++code)
        EXPECT_EQ(I1CModul::I1GetErrorType(code), QString::fromLatin1(names[code])) << code;
    // Values just past the table and at both ends of the int range all give empty text.
    for (int code : {12, -1, INT_MIN, INT_MAX})
        EXPECT_TRUE(I1CModul::I1GetErrorType(code).isEmpty()) << code;
}

TEST(I1CModul, KeyPressedBeepsOnceForEachPress)
{
    SimEnvironment sim;
    sim.setScript(connectedScript);
    ASSERT_TRUE(I1CModul::i1initialise());
    ASSERT_EQ(I1CModul::I1Calibrate(), 0);
    // After each press and its trigger the beep count equals the press count, so a press beeps
    // once and not once per poll.
    int presses = 0;
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_TRUE(I1CModul::I1KeyPressed());
        ++presses;
        ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
        EXPECT_EQ(sim.beeps, presses);
    }
    // No scans left: the button stays up and nothing sounds.
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    // A second poll after the scans have run out still makes no sound.
    EXPECT_FALSE(I1CModul::I1KeyPressed());
    EXPECT_EQ(sim.beeps, 2);
}

TEST(I1CModul, SampleReadFillsLabInOrderAndYieldsAfterEachValue)
{
    SimEnvironment sim;
    sim.setScript(connectedScript);
    ASSERT_TRUE(I1CModul::i1initialise());
    // Calibration, a press and a trigger must all come first; the two samples are the first scan
    // line's two triples.
    ASSERT_EQ(I1CModul::I1Calibrate(), 0);
    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    ASSERT_EQ(I1CModul::I1GetNumberOfAvailableSamples(), 2);

    // The old hook is put back at the end so that later tests yield as before.
    auto* const oldHook = ColourManager::yieldHook;
    ColourManager::yieldHook = &countYield;
    yields = 0;
    std::array<float, 3> v{};
    // Index 1 is the second triple of the first scan line.
    EXPECT_EQ(I1CModul::I1GetTriStimulus(v, 1), 0);
    EXPECT_EQ(v, (std::array<float, 3>{54.75f, -37.0f, -50.5f}));
    // Three yields for one read: one after each of L, a and b.
    EXPECT_EQ(yields, 3);
    // Reading index 0 after index 1 shows that samples can be read in any order.
    EXPECT_EQ(I1CModul::I1GetTriStimulus(v, 0), 0);
    EXPECT_EQ(v, (std::array<float, 3>{95.25f, -0.5f, -2.125f}));
    ColourManager::yieldHook = oldHook;
}

// A read that fails, for whatever reason, leaves the caller's three values as they were and
// hands back the code.
TEST(I1CModul, FailedSampleReadLeavesValuesUntouched)
{
    const std::array<float, 3> before{1.5f, -2.5f, 3.5f};
    {
        SimEnvironment sim;
        sim.setScript(connectedScript);
        ASSERT_TRUE(I1CModul::i1initialise());
        ASSERT_EQ(I1CModul::I1Calibrate(), 0);
        ASSERT_TRUE(I1CModul::I1KeyPressed());
        ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
        // Index 2 lies past the two samples and -1 lies before them; both give a non-zero code and
        // leave the values alone.
        for (int index : {2, -1}) {
            std::array<float, 3> v = before;
            EXPECT_NE(I1CModul::I1GetTriStimulus(v, index), 0) << index;
            EXPECT_EQ(v, before);
        }
        // Not guarded: with the instrument unplugged the kit is still asked.
        sim.removeScript();
        sim.clearLog();
        std::array<float, 3> v = before;
        // Code 2 is "DeviceNotConnected" in the error table, and the log holds the read alone,
        // with no guard call before it.
        EXPECT_EQ(I1CModul::I1GetTriStimulus(v, 0), 2);
        EXPECT_EQ(v, before);
        EXPECT_EQ(sim.callLog(), QStringList{"I1_GetTriStimulus 0"});
    }
    {
        // With no library bound the read answers -1 and still leaves the values alone.
        SimEnvironment noLibrary(false);
        ASSERT_FALSE(I1CModul::i1initialise());
        std::array<float, 3> v = before;
        EXPECT_EQ(I1CModul::I1GetTriStimulus(v, 0), -1);
        EXPECT_EQ(v, before);
    }
}

// Every operation holds the instrument lock for its kit calls, guarded or not: the simulator
// asks, at each call, whether the calling thread holds the lock.
TEST(I1CModul, EveryKitCallHoldsTheInstrumentLock)
{
    SimEnvironment sim;
    sim.setScript(connectedScript);
    ASSERT_TRUE(I1CModul::i1initialise());
    // A kit call made past the layer, without the lock, is seen.
    I1CModul::kitObject()->IsConnected();
    // Taking the list empties it, which is why the check at the end can expect none.
    EXPECT_EQ(sim.takeUnlockedCalls(), QStringList{"I1_IsConnected"});
    // Clearing here keeps the unlocked call out of the set of functions built below.
    sim.clearLog();

    I1CModul::I1_Setup();
    EXPECT_EQ(I1CModul::i1GetSerialNumber(), QStringLiteral("123456"));
    ASSERT_EQ(I1CModul::I1Calibrate(), 0);
    ASSERT_TRUE(I1CModul::I1KeyPressed());
    ASSERT_EQ(I1CModul::I1TriggerMeasurement(), 0);
    ASSERT_EQ(I1CModul::I1GetNumberOfAvailableSamples(), 2);
    std::array<float, 3> v{};
    EXPECT_EQ(I1CModul::I1GetTriStimulus(v, 1), 0);
    I1CModul::I1Reset(QStringLiteral("All"));

    QSet<QString> reached;
    // Each log line is cut to its first word, the kit function's name, so that the set shows which
    // functions were reached.
    for (const QString& line : sim.callLog())
        reached << line.section(QLatin1Char(' '), 0, 0);
    // The serial read accounts for I1_GetOption; all eight functions appear, and none of them was
    // called without the lock.
    EXPECT_EQ(reached, (QSet<QString>{"I1_IsConnected", "I1_GetOption", "I1_SetOption", "I1_Calibrate", "I1_KeyPressed",
                                      "I1_TriggerMeasurement", "I1_GetNumberOfAvailableSamples", "I1_GetTriStimulus"}));
    EXPECT_EQ(sim.takeUnlockedCalls(), QStringList{});
}

// A nested hold: the inner unlock keeps the lock, only the outer one lets it go. Another
// thread that asks for it in between waits, and gets it once the outer hold ends.
TEST(KitLock, InnerUnlockKeepsTheLockUntilTheOuterUnlock)
{
    I1CModul::KitLock kitLock;
    std::mutex m;
    std::condition_variable changed;
    bool waiting = false;
    bool taken = false;
    // Called when a thread has to wait for the lock; it records the wait under m and wakes the
    // main thread.
    kitLock.waitHook = [&] {
        const std::lock_guard g(m);
        waiting = true;
        changed.notify_all();
    };
    kitLock.lock();
    kitLock.lock();
    // Two locks and one unlock leave this thread still holding the lock once.
    kitLock.unlock();
    std::thread other([&] {
        kitLock.lock();
        {
            const std::lock_guard g(m);
            taken = true;
            changed.notify_all();
        }
        kitLock.unlock();
    });
    {
        std::unique_lock g(m);
        // Waits up to a minute for the other thread either to block or to take the lock; if it
        // took the lock, the inner unlock had let it go.
        EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(60), [&] { return waiting || taken; }));
        EXPECT_FALSE(taken) << "the inner unlock let the lock go";
        EXPECT_TRUE(waiting);
    }
    // Only this outer unlock lets the lock go, so the other thread can take it and finish before
    // the join.
    kitLock.unlock();
    other.join();
    EXPECT_TRUE(taken);
}

TEST(I1CModul, UnboundKitAnswersMinusOneAndEmptyText)
{
    // A kit object that was never bound answers -1 to every call and empty text to the option
    // read.
    EyeOneMBS kit;
    EXPECT_EQ(kit.IsConnected(), -1);
    EXPECT_EQ(kit.SetOption("Reset", "All"), -1);
    EXPECT_EQ(kit.KeyPressed(), -1);
    EXPECT_EQ(kit.Calibrate(), -1);
    EXPECT_EQ(kit.TriggerMeasurement(), -1);
    EXPECT_EQ(kit.GetNumberOfAvailableSamples(), -1);
    // The buffer is filled with 'x' so that any write into it would show.
    QByteArray buffer(12, 'x');
    EXPECT_EQ(kit.GetTriStimulus(buffer, 0), -1);
    EXPECT_EQ(buffer, QByteArray(12, 'x'));
    EXPECT_TRUE(kit.GetOption("SerialNumber").isEmpty());
}

TEST(I1CModul, WithoutKitObjectResetDoesNothingAndOthersRaise)
{
    // With the kit object gone, Reset is silently skipped, while the guarded and unguarded
    // operations throw std::logic_error.
    I1CModul::dropKit();
    EXPECT_NO_THROW(I1CModul::I1Reset(QStringLiteral("All")));
    EXPECT_THROW(I1CModul::I1IsConnected(), std::logic_error);
    std::array<float, 3> v{};
    EXPECT_THROW(I1CModul::I1GetTriStimulus(v, 0), std::logic_error);
}
