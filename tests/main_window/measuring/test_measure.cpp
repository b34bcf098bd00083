// Reading a row of the control strip from the simulated instrument: accepted rows, strips
// scanned backwards, the failure messages, the end of a measurement, and the guards against
// nested, late and out-of-table reads.
#include "measuring_fixture.h"

#include "app_shell/dialogkit.h"
#include "colour_engine/i1cmodul.h"

#include <QKeyEvent>
#include <functional>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using MeasuringTest::Lab;
using MeasuringTest::scanLine;

// Row 1 runs from L 20 to L 80.01 (a strip read backwards is off by 60.01 at its ends);
// row 2 is a plain ramp.
const std::vector<Lab> stripLabs = {
    {20, 0, 0}, {45, 0, 0}, {50, 0, 0}, {55, 0, 0}, {80.01, 0, 0},
    {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}, {70, 0, 0},
};

// The five Labs of 1-based row r of stripLabs; for example, r = 2 gives elements 5 to 9. There is
// no bounds check, so only rows 1 and 2 are valid.
std::vector<Lab> row(int r)
{
    return {stripLabs.begin() + (r - 1) * 5, stripLabs.begin() + r * 5};
}

// Takes its argument by copy and returns it reversed, the way a strip scanned backwards arrives.
std::vector<Lab> reversed(std::vector<Lab> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

// The message for a wrong patch count; it ends with the instrument's error name, which is NoError
// because the scan itself succeeded.
const QString noErrorMessage = QStringLiteral(
    "Error Reading Patches\nPlease make sure you are moving the Eye One smoothly across the patches.\nNoError");

class Measure : public MeasuringTest::Test {
protected:
    // Every Measure test starts on a 5 x 2 chart with stripLabs as its reference values.
    void SetUp() override
    {
        MeasuringTest::Test::SetUp();
        loadChart(5, 2, stripLabs);
    }

    // Opens the measuring dialog on a connected, calibrated instrument with these scans.
    class measurewindow* open(const QString& scans)
    {
        // Uses the default pressAfter of 600, so the simulated button stays unpressed and the
        // tests call Measure themselves. beeps is reset after opening, so it counts only what the
        // reads cause.
        attachCalibrated(scans);
        class measurewindow* w = measurewindow();
        beeps = 0;
        return w;
    }

    // Read slot i of the shared colour table that a read writes into.
    static double L(int i) { return ColourManager::colours->L.at(i); }
    static double dE(int i) { return ColourManager::colours->deltaE.at(i); }
    static bool active(int i) { return ColourManager::colours->active.at(i); }
};

TEST_F(Measure, RowOutcomesByLargestDeltaE)
{
    // Returns a copy of v with slot i replaced.
    auto with = [](std::vector<Lab> v, int i, Lab value) {
        v.at(static_cast<size_t>(i)) = value;
        return v;
    };
    struct Case {
        const char* what;
        std::vector<Lab> scan;
        bool good;
        std::vector<double> storedL;   // slots 0..4 afterwards
        double storedDE0;
    };
    // Worked thresholds. With row 1 reversed, slot 0 holds 80.01 against 20, a difference of
    // 60.01, so the row is mirrored back. Mirrored, slot 0 becomes 70 against 20, which is 50.0
    // and kept; 70.01 gives 50.01 and fails. Unmirrored, a largest of exactly 60.0 is kept.
    const Case cases[] = {
        {"as scanned", row(1), true, {20, 45, 50, 55, 80.01}, 0.0},
        {"largest exactly 60.0 is kept as scanned", with(row(1), 0, {80, 0, 0}), true, {80, 45, 50, 55, 80.01}, 60.0},
        {"largest 60.01 is mirrored and kept", reversed(row(1)), true, {20, 45, 50, 55, 80.01}, 0.0},
        {"mirrored largest exactly 50.0 is kept", with(reversed(row(1)), 4, {70, 0, 0}), true, {70, 45, 50, 55, 80.01}, 50.0},
        {"mirrored largest 50.01 fails", with(reversed(row(1)), 4, {70.01, 0, 0}), false, {70.01, 45, 50, 55, 80.01}, 50.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringTest::destroyDialogs();
        class measurewindow* w = open(scanLine(c.scan));
        w->Measure();
        ASSERT_EQ(measurewindowIfExists(), w);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(L(i), c.storedL[static_cast<size_t>(i)], 1e-4) << "slot " << i;
            // A failed row still stores its mirrored values (70.01 in slot 0), but leaves every
            // slot inactive.
            EXPECT_EQ(active(i), c.good) << "slot " << i;
        }
        EXPECT_NEAR(dE(0), c.storedDE0, 1e-4);
        // A good row moves to row 2 with one beep; a bad row stays on row 1, shows the red message
        // and beeps twice.
        if (c.good) {
            EXPECT_EQ(ColourManager::currentrow, 2);
            EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please measure row 2"));
            EXPECT_EQ(w->measuremessage->text(), QString());
            EXPECT_EQ(UiKit::textColour(w->measuremessage), UiKit::black);
            EXPECT_EQ(beeps, 1);
        } else {
            EXPECT_EQ(ColourManager::currentrow, 1);
            EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please Measure Row 1"));
            EXPECT_EQ(w->measuremessage->text(), noErrorMessage);
            EXPECT_EQ(UiKit::textColour(w->measuremessage), UiKit::red);
            EXPECT_EQ(beeps, 2);
        }
    }
}

TEST_F(Measure, MirroredOddRowKeepsTheMiddleLabAndRecomputesItsDifferences)
{
    std::vector<Lab> scan = reversed(row(1));
    // The reference is (50, 0, 0), so deltaE = sqrt(3² + 4²) = 5. Mirroring swaps slots 0 and 4
    // and slots 1 and 3, and the middle slot stays in place.
    scan[2] = {50, 3, 4};   // the middle patch, 5 off its reference
    class measurewindow* w = open(scanLine(scan));
    w->Measure();
    const colourvalues& c = *ColourManager::colours;
    EXPECT_DOUBLE_EQ(c.L.at(2), 50.0);
    EXPECT_DOUBLE_EQ(c.a.at(2), 3.0);
    EXPECT_DOUBLE_EQ(c.b.at(2), 4.0);
    EXPECT_NEAR(c.deltaE.at(2), 5.0, 1e-6);
    // The stored deltaH matches calculatedeltaH rounded to two places through float.
    EXPECT_NEAR(c.deltaH.at(2), App::round2(static_cast<float>(ColourManager::calculatedeltaH(2))), 1e-6);
    // The pairs around it changed places; every patch's display colour follows its Lab.
    EXPECT_DOUBLE_EQ(c.L.at(0), 20.0);
    EXPECT_NEAR(c.L.at(4), 80.01, 1e-4);
    // Saves each slot's stored RGB, recomputes it from the slot's Lab and compares the two, which
    // shows the display colours were rebuilt after the swap.
    for (int i = 0; i < 5; ++i) {
        const int r = c.Red.at(i), g = c.Green.at(i), b = c.Blue.at(i);
        ColourManager::convertlabtorgb(i, false);
        EXPECT_EQ(QColor(r, g, b), QColor(c.Red.at(i), c.Green.at(i), c.Blue.at(i))) << "slot " << i;
    }
    EXPECT_EQ(ColourManager::currentrow, 2);
}

TEST_F(Measure, FailedReadsKeepTheRowAndSayWhy)
{
    struct Case {
        const char* what;
        QString scan;
        QString message;
    };
    const Case cases[] = {
        {"one patch too few", scanLine([] { auto v = row(1); v.pop_back(); return v; }()), noErrorMessage},
        {"one patch too many", scanLine([] { auto v = row(1); v.push_back({1, 1, 1}); return v; }()), noErrorMessage},
        {"strip not recognised", QStringLiteral("scan error 7\n"),
         QStringLiteral("Error Reading Patches\nCould not detect white area at both ends of the strip")},
        {"another instrument error", QStringLiteral("scan error 1\n"),
         QStringLiteral("Error Reading Patches\nPlease make sure you are moving the Eye One smoothly across the "
                        "patches.\nDeviceNotReady")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringTest::destroyDialogs();
        for (int i = 0; i < 5; ++i)
            ColourManager::colours->L.at(i) = -7.0;   // untouched by a refused row
        class measurewindow* w = open(c.scan);
        // Enabled first, so the check below shows that a failed read still disables printing.
        control<QPushButton>(mw, "printresults")->setEnabled(true);
        w->Measure();
        EXPECT_EQ(w->measuremessage->text(), c.message);
        EXPECT_EQ(UiKit::textColour(w->measuremessage), UiKit::red);
        EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please Measure Row 1"));
        EXPECT_EQ(ColourManager::currentrow, 1);
        EXPECT_FALSE(control<QPushButton>(mw, "printresults")->isEnabled());
        EXPECT_EQ(beeps, 2);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(L(i), -7.0);
            EXPECT_FALSE(active(i));
        }
    }
}

TEST_F(Measure, NotCalibratedClosesAndHasTheCalibrationDialogOpened)
{
    // The script has no calibrate step, and the connection flag is set by hand, so the dialog is
    // open on a connected but uncalibrated instrument.
    setScript(QStringLiteral("press-after 600\n") + scanLine(row(1)));   // never calibrated
    mw->ali1Connected = true;
    class measurewindow* w = measurewindow();
    beeps = 0;
    bool detectorRanDuringMessage = true;
    // Records the message box and whether the detector timer is running while it shows; the timer
    // is expected to be stopped during the message.
    Platform::msgBoxHandler = [&](const Platform::MessageBoxCall& call) {
        messages.push_back(call);
        detectorRanDuringMessage = w->detector->isActive();
        return Platform::MsgOK;
    };
    w->Measure();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Please recalibrate Eye One"));
    EXPECT_FALSE(detectorRanDuringMessage);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(App::windowtoopen, QStringLiteral("calibratewindow"));
    EXPECT_EQ(measurewindowIfExists(), nullptr);
    EXPECT_EQ(calibratewindowIfExists(), nullptr);

    // The calibration dialog appears only once the main window handles the request on activation.
    mw->Event_Activate();
    ASSERT_NE(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(calibratewindowIfExists()->isVisible());
    EXPECT_EQ(App::windowtoopen, QString());
}

TEST_F(Measure, EveryRowReadFinishesAndEvaluates)
{
    // Two scripted rows, so two calls to Measure finish the chart. Each good row beeps once, and
    // there is no button press because Measure is called directly.
    class measurewindow* w = open(scanLine(row(1)) + scanLine(row(2)));
    control<QPushButton>(mw, "printresults")->setEnabled(true);
    w->Measure();
    EXPECT_FALSE(control<QPushButton>(mw, "printresults")->isEnabled());
    EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please measure row 2"));
    EXPECT_FALSE(ColourManager::finished);
    EXPECT_EQ(control<QLabel>(mw, "PassFail")->text(), QString());
    w->Measure();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(ColourManager::finished);
    EXPECT_TRUE(control<QPushButton>(mw, "printresults")->isEnabled());
    EXPECT_EQ(measurewindowIfExists(), nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(active(i)) << "slot " << i;
    EXPECT_EQ(control<QLabel>(mw, "PassFail")->text(), QStringLiteral("Pass"));
    EXPECT_EQ(UiKit::textColour(control<QLabel>(mw, "PassFail")), UiKit::green);

    // A late press after the last row reads nothing: the measurement stays as it is.
    clearLog();
    // A fresh dialog is set past the last row with the measurement finished. Measure must then
    // trigger no read and leave the row where it is.
    w = measurewindow();
    ColourManager::currentrow = 3;
    ColourManager::finished = true;
    w->Measure();
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 0);
    EXPECT_EQ(ColourManager::currentrow, 3);
}

TEST_F(Measure, ReadsAreNeverNested)
{
    class measurewindow* w = open(scanLine(row(1)) + scanLine(row(2)));
    bool sawReading = false;
    // Runs at the first event-loop pass inside the read, as a poll or a press would.
    QTimer::singleShot(0, w, [&] {
        sawReading = measurewindow::reading();
        w->Measure();
        w->detector_Action();
        mw->Timer1_Action();
    });
    w->Measure();
    EXPECT_TRUE(sawReading);
    EXPECT_FALSE(measurewindow::reading());
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 1);
    EXPECT_EQ(count(QStringLiteral("I1_KeyPressed")), 0);
    EXPECT_EQ(ColourManager::currentrow, 2);
}

TEST_F(Measure, RowsBeyondTheLastSlotOrTheLastRowAreNotRead)
{
    struct Case {
        int perRow, rows, row;
        bool read;
    };
    // 73 per row puts row 1 on slots 0 to 72. The other cases reach past slot 72, past the last
    // row, start at row 0, or have zero patches per row, and none of them may read.
    const Case cases[] = {
        {73, 1, 1, true},    // the whole table in one row
        {25, 3, 3, false},   // slots 50 to 74
        {24, 4, 4, false},   // slots 72 to 95
        {5, 2, 3, false},    // every row read
        {5, 2, 0, false},
        {0, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perRow << " x " << c.rows << " row " << c.row);
        MeasuringTest::destroyDialogs();
        std::vector<Lab> labs(73, {50, 0, 0});
        class measurewindow* w = open(scanLine(labs));
        // Set after opening, because opening the dialog resets the current row to 1.
        ColourManager::targetnumpatches = c.perRow;
        ColourManager::targetnumrows = c.rows;
        ColourManager::currentrow = c.row;
        // Every slot set to -1, so a read shows up at slot 72 and a refused one leaves -1.
        for (int i = 0; i <= colourvalues::upperBound; ++i)
            ColourManager::colours->L.at(i) = -1.0;
        w->Measure();
        EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), c.read ? 1 : 0);
        EXPECT_EQ(ColourManager::colours->L.at(72), c.read ? 50.0 : -1.0);
        EXPECT_EQ(ColourManager::currentrow, c.read ? c.row + 1 : c.row);
    }
}

TEST_F(Measure, TimeOfReadingFollowsTheDateFormatAtEveryPress)
{
    // Three failing scans, one per press: the read fails, yet timeread is rewritten at each press.
    class measurewindow* w = open(QStringLiteral("scan error 7\nscan error 7\nscan error 7\n"));
    for (int format : {0, 1, 2}) {
        App::dateformat = format;
        // Set to "stale" so each format's result proves a rewrite. Format 0 gives date, " : " and
        // time; format 1 gives the date alone; format 2 gives an empty string.
        ColourManager::timeread = QStringLiteral("stale");
        w->Measure();
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
        if (format == 0) {
            EXPECT_TRUE(ColourManager::timeread.startsWith(date + QStringLiteral(" : ")));
            EXPECT_GT(ColourManager::timeread.size(), date.size() + 3);
        } else if (format == 1) {
            EXPECT_EQ(ColourManager::timeread, date);
        } else {
            EXPECT_EQ(ColourManager::timeread, QString());
        }
    }
}

TEST_F(Measure, OpeningStartsANewMeasurementAtRowOne)
{
    class measurewindow* w = open(scanLine(row(1)));
    // A first read leaves slot 0 active, and reopening must clear it.
    w->Measure();
    ASSERT_TRUE(active(0));
    App::windowtoopen = QStringLiteral("measurewindow");
    App::suggestionsclosed = true;
    mw->move(100, 60);
    MeasuringTest::destroyDialogs();

    w = measurewindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ColourManager::currentrow, 1);
    EXPECT_FALSE(active(0));
    EXPECT_EQ(App::windowtoopen, QString());
    EXPECT_FALSE(App::suggestionsclosed);
    EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please Measure Row 1"));
    EXPECT_EQ(w->chartname->text(), QStringLiteral("Test strip"));
    // With the main window at (100, 60), the dialog opens at (251, 60). Its detector timer is
    // running with a 10 ms interval.
    EXPECT_EQ(w->pos(), QPoint(251, 60));
    EXPECT_TRUE(w->detector->isActive());
    EXPECT_EQ(w->detector->interval(), 10);
}

TEST_F(Measure, WaysOutKeepOrDiscardTheRowsRead)
{
    struct Case {
        const char* what;
        std::function<void(class measurewindow*)> leave;
        bool kept;
    };
    // Escape and Cancel discard the row already read; the close box and a disconnection keep it.
    // None of them finishes the measurement.
    const Case cases[] = {
        {"escape", [](class measurewindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
        {"cancel", [](class measurewindow* w) { w->cancelbutton->click(); }, false},
        {"close box", [](class measurewindow* w) { w->close(); }, true},
        {"disconnected", [this](class measurewindow* w) { mw->ali1Connected = false; w->detector_Action(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringTest::destroyDialogs();
        class measurewindow* w = open(scanLine(row(1)));
        w->Measure();
        c.leave(w);
        EXPECT_EQ(measurewindowIfExists(), nullptr);
        EXPECT_EQ(active(0), c.kept);
        EXPECT_FALSE(ColourManager::finished);
    }
}

TEST_F(Measure, EveryKeyIsConsumedAndOnlyEscapeActs)
{
    class measurewindow* w = measurewindow();
    for (const QString& key : {QStringLiteral("a"), QStringLiteral("\r"), QStringLiteral(" ")})
        EXPECT_TRUE(w->Event_KeyDown(key));
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Space);
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(measurewindowIfExists(), w);
    EXPECT_TRUE(w->Event_KeyDown(DialogKit::escapeKey));
    EXPECT_EQ(measurewindowIfExists(), nullptr);
}

TEST_F(Measure, DetectorReadsARowWhenTheButtonIsPressed)
{
    // The button reports a press at the first poll. The loop ticks the detector until the row
    // advances, and the cap of 50 ticks keeps a broken read from hanging the test.
    attachCalibrated(scanLine(row(1)), 0);
    class measurewindow* w = measurewindow();
    beeps = 0;
    for (int i = 0; i < 50 && ColourManager::currentrow == 1; ++i)
        w->detector_Action();
    EXPECT_EQ(ColourManager::currentrow, 2);
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 1);
    EXPECT_EQ(beeps, 2);   // the press, then the good row
}

TEST_F(Measure, ButtonPressWhileTheDialogOpensReadsNothingUntilItAsksForRowOne)
{
    attachCalibrated(scanLine(row(1)) + scanLine(row(2)), 0);
    App::calibclosed = true;
    // The main window's poll comes due while the opening's reset lets the event loop run.
    bool polled = false;
    // A zero-delay poll runs while the opening lets the event loop run. It must not use up the
    // press: no key-pressed query, no trigger, and row 1 left empty.
    QTimer::singleShot(0, mw, [&] {
        polled = true;
        mw->Timer1_Action();
    });
    mw->alMeasureButton_Action();
    class measurewindow* w = measurewindowIfExists();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(polled);
    EXPECT_EQ(count(QStringLiteral("I1_KeyPressed")), 0);   // the press waits for the next poll
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 0);
    EXPECT_EQ(ColourManager::currentrow, 1);
    EXPECT_FALSE(active(0));
    EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please Measure Row 1"));

    // The next press reads row 1 into row 1's slots, and row 2 follows.
    w->detector_Action();
    EXPECT_EQ(ColourManager::currentrow, 2);
    EXPECT_TRUE(active(0) && active(4));
    EXPECT_FLOAT_EQ(L(4), 80.01f);
    EXPECT_EQ(w->measuremessage->text(), QString());
    w->detector_Action();
    EXPECT_TRUE(ColourManager::finished);
    EXPECT_FLOAT_EQ(L(9), 70.0f);
}

} // namespace
