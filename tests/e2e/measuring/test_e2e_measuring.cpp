// The measuring road end to end: the program starts for the first time, the user confirms
// the first-run window, plugs the simulated instrument in, calibrates, scans every row of
// the control strip and reads the verdict. Each road runs in a program of its own: the
// visible test starts this test program again for the one hidden test that drives it.
#include "program_run.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "main_window/calibratewindow.h"
#include "main_window/mainwindow.h"
#include "main_window/measurewindow.h"
#include "main_window/suggestions.h"
#include "reports/printwindow.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using E2E::ProgramRun;
using TestSupport::control;

// The two scripts of the simulator's documentation, and one for a three-row chart; %1 is
// the chart's file name in the user's chart folder.
const char* const passingScript = R"(# instrument-simulator.txt: a proof that passes
serial QV1234567
calibrate 0 1.0
press-after 2
scan chart "%1" row 1 noise 0.3 seed 1
scan chart "%1" row 2 noise 0.3 seed 2
)";

const char* const failingScript = R"(# instrument-simulator.txt: a proof that fails
serial QV1234567
calibrate 5 1.0
calibrate 0 1.0
press-after 2
scan error 7
scan chart "%1" row 1 offset 2.5 2.5 -2.5 noise 0.2
scan chart "%1" row 2 offset 2.5 2.5 -2.5 noise 0.2
)";

const char* const threeRowScript = R"(serial QV7654321
calibrate 0 0.5
press-after 1
scan chart "%1" row 1 noise 0.3 seed 11
scan chart "%1" row 2 noise 0.3 seed 12
scan chart "%1" row 3 noise 0.3 seed 13
)";

const QString twoRowChart = QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI)");
const QString threeRowChart = QStringLiteral("Quorvanel ISO V3 - ISO Coated v2 (ECI)");

struct Road {
    QString name;
    QString chart;
    QString script;
    std::vector<bool> calibrations;   // outcome of each press of Calibrate
    bool unreadableScanFirst;          // the first scan is a strip the instrument cannot recognise
    bool passes;
};

void drive(ProgramRun& p, const Road& road)
{
    namespace CM = ColourManager;
    p.confirmFirstRun(road.chart);
    class mainwindow* mw = mainwindowIfExists();
    ASSERT_TRUE(mw && mw->isVisible());
    ASSERT_EQ(CM::targetname, road.chart);
    EXPECT_FALSE(mw->ali1Connected);
    EXPECT_FALSE(control<QPushButton>(mw, "alCalibrateButton")->isEnabled());
    const int rows = CM::targetnumrows;

    // Plugging the instrument in: the next poll connects it and opens the calibration dialog.
    const QString file = ProgramRun::chartFile(road.chart);
    ASSERT_FALSE(file.isEmpty());
    p.plugIn(road.script.arg(file));
    ASSERT_TRUE(p.waitFor([] { return ProgramRun::window("calibratewindow") != nullptr; }, 8000));
    EXPECT_TRUE(mw->ali1Connected);
    EXPECT_EQ(control<QLabel>(mw, "isconnected")->text(), QStringLiteral("Connected"));
    EXPECT_TRUE(control<QPushButton>(mw, "alCalibrateButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    p.snapshot(road.name + QStringLiteral("-02-connected"), mw);

    class calibratewindow* cal = calibratewindowIfExists();
    ASSERT_NE(cal, nullptr);
    for (size_t i = 0; i < road.calibrations.size(); ++i) {
        ProgramRun::click(cal->calibratebutton);
        if (road.calibrations[i]) {
            EXPECT_EQ(cal->calibrationresult->text(), QStringLiteral("Calibration Success"));
            EXPECT_EQ(cal->calibratebutton->text(), QStringLiteral("OK"));
        } else {
            EXPECT_EQ(cal->calibrationresult->text(), QStringLiteral("Calibration Error. Please try again"));
            EXPECT_EQ(UiKit::textColour(cal->calibrationresult), UiKit::red);
        }
        p.snapshot(road.name + QStringLiteral("-03-calibration-%1").arg(i + 1), cal);
    }
    ASSERT_TRUE(CM::i1iscalibrated);
    EXPECT_TRUE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    ProgramRun::click(cal->calibratebutton);   // OK
    ASSERT_TRUE(p.waitFor([] { return ProgramRun::window("calibratewindow") == nullptr; }));
    EXPECT_TRUE(App::calibclosed);

    // The instrument's button: the first press opens the measuring dialog and reads row 1.
    if (road.unreadableScanFirst) {
        ASSERT_TRUE(p.waitFor([] {
            class measurewindow* w = measurewindowIfExists();
            return w && !w->measuremessage->text().isEmpty();
        }));
        class measurewindow* w = measurewindowIfExists();
        EXPECT_EQ(w->measuremessage->text(),
                  QStringLiteral("Error Reading Patches\nCould not detect white area at both ends of the strip"));
        EXPECT_EQ(UiKit::textColour(w->measuremessage), UiKit::red);
        EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please Measure Row 1"));
        EXPECT_EQ(CM::currentrow, 1);
        p.snapshot(road.name + QStringLiteral("-04-unreadable-strip"), w);
    }
    for (int r = 1; r < rows; ++r) {
        ASSERT_TRUE(p.waitFor([r] { return CM::currentrow > r; })) << "row " << r;
        class measurewindow* w = measurewindowIfExists();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pleasemeasure->text(), QStringLiteral("Please measure row %1").arg(r + 1));
        EXPECT_EQ(w->measuremessage->text(), QString());
        if (r == 1)
            p.snapshot(road.name + QStringLiteral("-05-measuring-row-2"), w);
    }
    ASSERT_TRUE(p.waitFor([] { return CM::finished && !measurewindowIfExists(); }));

    // The verdict.
    for (int i = 0; i < CM::numpatchesintarget; ++i)
        EXPECT_TRUE(CM::colours->active.at(i)) << "patch " << i;
    EXPECT_TRUE(control<QPushButton>(mw, "printresults")->isEnabled());
    QLabel* verdict = control<QLabel>(mw, "PassFail");
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(verdict->text(), road.passes ? QStringLiteral("Pass") : QStringLiteral("Fail"));
    EXPECT_EQ(UiKit::textColour(verdict), road.passes ? UiKit::green : UiKit::red);
    EXPECT_FALSE(control<QLabel>(mw, "AverageDE")->text().isEmpty());
    EXPECT_FALSE(control<QLabel>(mw, "paperDE")->text().isEmpty());
    p.snapshot(road.name + QStringLiteral("-06-verdict"), mw);

    class suggestions* s = suggestionsIfExists();
    if (road.passes) {
        EXPECT_TRUE(!s || !s->isVisible());
    } else {
        ASSERT_TRUE(s && s->isVisible());
        const QString text = s->suggestiontext->text();
        // Every failed criterion is listed, and only those.
        EXPECT_FALSE(CM::paperpassed);
        EXPECT_FALSE(CM::averagepassed);
        const std::pair<bool, const char*> lines[] = {
            {CM::paperpassed, "Paper colour failed"},
            {CM::averagepassed, "Average deltaE failed"},
            {CM::maximumpassed, "Maximum deltaE failed"},
            {CM::primarypassed, "Primary Tolerance failed"},
        };
        for (const auto& [passed, line] : lines)
            EXPECT_EQ(text.contains(QString::fromLatin1(line)), !passed) << line;
        p.snapshot(road.name + QStringLiteral("-07-suggestions"), s);
    }

    // Reports && Labels opens the print window with this measurement; Return closes it.
    ProgramRun::click(control<QPushButton>(mw, "printresults"));
    ASSERT_TRUE(p.waitFor([] { return printwindowIfExists() && printwindowIfExists()->isVisible(); }));
    class printwindow* pw = printwindowIfExists();
    EXPECT_EQ(pw->chartstandard->text(), CM::targetname);
    EXPECT_EQ(pw->proofername->text(), CM::currentprinter);
    EXPECT_EQ(pw->datetime->text(), CM::timeread);
    EXPECT_EQ(pw->y(), mw->y());
    p.snapshot(road.name + QStringLiteral("-08-print-window"), pw);
    QTest::keyClick(pw->jobID, Qt::Key_Return);
    ASSERT_TRUE(p.waitFor([] { return printwindowIfExists() == nullptr; }));
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(QLatin1Char('|')).toStdString();
}

void runRoad(const Road& road)
{
    ProgramRun p;
    const int code = p.run([&](ProgramRun& run) { drive(run, road); });
    EXPECT_FALSE(p.timedOut);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(p.quits, std::vector<int>{0});
    // Closing the main window kept the user's choices.
    EXPECT_TRUE(QDir(p.userFolder()).entryList(QStringList{QStringLiteral("Preference*")}, QDir::Files).size() > 0);
}

const Road passing{QStringLiteral("pass"), twoRowChart, QString::fromLatin1(passingScript), {true}, false, true};
const Road failing{QStringLiteral("fail"), twoRowChart, QString::fromLatin1(failingScript), {false, true}, true, false};
const Road threeRows{QStringLiteral("three-rows"), threeRowChart, QString::fromLatin1(threeRowScript), {true}, false, true};

// The roads themselves, each started in a program of its own by the tests below.
TEST(MeasuringRoad, DISABLED_Passing) { runRoad(passing); }
TEST(MeasuringRoad, DISABLED_Failing) { runRoad(failing); }
TEST(MeasuringRoad, DISABLED_ThreeRows) { runRoad(threeRows); }

void runInOwnProgram(const char* test)
{
    E2E::runHiddenTestInOwnProgram(QStringLiteral("MeasuringRoad.DISABLED_%1").arg(QString::fromLatin1(test)));
}

TEST(MeasuringEndToEnd, PassingProofOnTwoRows) { runInOwnProgram("Passing"); }
TEST(MeasuringEndToEnd, FailingProofWithSuggestions) { runInOwnProgram("Failing"); }
TEST(MeasuringEndToEnd, PassingProofOnThreeRows) { runInOwnProgram("ThreeRows"); }

} // namespace
