// The main window's 2-second instrument poll, its status lamps and its action buttons, on
// the simulated instrument.
#include "measuring_fixture.h"

#include "colour_engine/calibratethread.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

namespace {

using MeasuringTest::Lab;
using MeasuringTest::scanLine;

// Both lamp helpers sample one pixel and compare it with the kit's red or green, so they assume
// the lamp covers the sampled point.
class InstrumentPoll : public MeasuringTest::Test {
protected:
    // Grabs the on-screen connection canvas as an image and reads the pixel at (10, 10).
    QColor lamp()
    {
        const QImage image = control<QWidget>(mw, "alI1ConnectionStatusCanvas")->grab().toImage();
        return image.pixelColor(10, 10);
    }

    // Paints through the window's own paint routine into a white 48 x 48 image and reads its
    // centre pixel. A paint routine that drew nothing would leave the pixel white, which matches
    // neither lamp colour.
    QColor offScreenLamp()
    {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter g(&image);
        mw->Canvas2_Paint(g);
        g.end();
        return image.pixelColor(24, 24);
    }
};

TEST_F(InstrumentPoll, WithoutAnInstrumentTheLayoutTextStays)
{
    // Set false first, so the test can see the poll set it true when no instrument is found.
    App::calibclosed = false;
    mw->Timer1_Action();
    EXPECT_FALSE(mw->ali1Connected);
    EXPECT_EQ(lamp(), UiKit::red);
    EXPECT_EQ(offScreenLamp(), UiKit::red);
    // The lower-case text is the one the layout starts with. The poll leaves it alone here, while
    // a disconnection after a connection writes "Not Connected" (checked in the next test).
    EXPECT_EQ(control<QLabel>(mw, "isconnected")->text(), QStringLiteral("not connected"));
    EXPECT_FALSE(control<QPushButton>(mw, "alCalibrateButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "printresults")->isEnabled());
    EXPECT_TRUE(App::calibclosed);
    EXPECT_EQ(calibratewindowIfExists(), nullptr);
}

TEST_F(InstrumentPoll, ConnectingAndDisconnecting)
{
    // "press-after 600" keeps the simulated button unpressed for the whole test. The first poll
    // then connects: it sends seven options, disables printing and opens the calibration dialog.
    setScript(QStringLiteral("serial QV1234567\npress-after 600\n"));
    control<QPushButton>(mw, "printresults")->setEnabled(true);
    mw->Timer1_Action();
    EXPECT_TRUE(mw->ali1Connected);
    EXPECT_EQ(lamp(), UiKit::green);
    EXPECT_EQ(offScreenLamp(), UiKit::green);
    EXPECT_EQ(control<QLabel>(mw, "isconnected")->text(), QStringLiteral("Connected"));
    EXPECT_FALSE(control<QLabel>(mw, "isconnected")->isEnabled());   // greyed whatever it says
    EXPECT_TRUE(control<QPushButton>(mw, "alCalibrateButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "printresults")->isEnabled());
    EXPECT_EQ(count(QStringLiteral("I1_SetOption")), 7);
    ASSERT_NE(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(calibratewindowIfExists()->isVisible());
    EXPECT_FALSE(App::calibclosed);

    // A poll that sees the same state changes nothing and opens nothing new.
    class calibratewindow* dialog = calibratewindowIfExists();
    // Clearing the log makes the zero count below prove that a repeated poll sends no options
    // again.
    clearLog();
    mw->Timer1_Action();
    EXPECT_EQ(count(QStringLiteral("I1_SetOption")), 0);
    EXPECT_EQ(calibratewindowIfExists(), dialog);

    // Both buttons are enabled by hand so the test shows which one the disconnection disables:
    // measuring goes off and printing stays on.
    control<QPushButton>(mw, "alMeasureButton")->setEnabled(true);
    control<QPushButton>(mw, "printresults")->setEnabled(true);
    removeScript();
    mw->Timer1_Action();
    EXPECT_FALSE(mw->ali1Connected);
    EXPECT_EQ(lamp(), UiKit::red);
    EXPECT_EQ(control<QLabel>(mw, "isconnected")->text(), QStringLiteral("Not Connected"));
    EXPECT_FALSE(control<QPushButton>(mw, "alCalibrateButton")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(mw, "printresults")->isEnabled());
    EXPECT_TRUE(App::calibclosed);
    EXPECT_EQ(calibratewindowIfExists(), dialog);   // the dialog does not watch the connection
}

TEST_F(InstrumentPoll, IdleWhileAnotherWindowOrTaskHasTheInstrument)
{
    // Each case sets one condition under which a poll must make no simulator call, must not
    // connect and must not set calibclosed. The reset afterwards makes the next case test only its
    // own condition.
    setScript(QStringLiteral("press-after 600\n"));
    struct Case {
        const char* what;
        std::function<void()> set, reset;
    };
    const Case cases[] = {
        {"upgrade window open", [] { App::upgradeclosed = false; }, [] { App::upgradeclosed = true; }},
        {"first-run window open", [] { App::setdefaultsvisible = true; }, [] { App::setdefaultsvisible = false; }},
        {"pop-ups being rebuilt", [this] { mw->menusbuilt = false; }, [this] { mw->menusbuilt = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App::calibclosed = false;
        c.set();
        clearLog();
        mw->Timer1_Action();
        EXPECT_TRUE(callLog().isEmpty());
        EXPECT_FALSE(mw->ali1Connected);
        EXPECT_FALSE(App::calibclosed);
        c.reset();
    }
    // Taken up by the first poll after.
    mw->Timer1_Action();
    EXPECT_TRUE(mw->ali1Connected);
}

TEST_F(InstrumentPoll, IdleWhileACalibrationRuns)
{
    setScript(QStringLiteral("calibrate 0 0.3\npress-after 600\n"));
    class calibratewindow* w = calibratewindow();
    int pollsDuringCalibration = -1;
    // The poll runs from inside the calibration's wait, and its calls are counted from the cleared
    // log. A poll that would connect otherwise makes no call and leaves ali1Connected false.
    EXPECT_TRUE(calibrateWhile(w, 0.3, [&] {
        clearLog();
        mw->Timer1_Action();
        pollsDuringCalibration = static_cast<int>(callLog().size());
    }));
    EXPECT_EQ(pollsDuringCalibration, 0);
    EXPECT_FALSE(mw->ali1Connected);
    EXPECT_TRUE(ColourManager::i1iscalibrated);
}

TEST_F(InstrumentPoll, ButtonPressOnlyMeasuresWithNoCalibrationDialogOpen)
{
    const std::vector<Lab> labs = {{90, 0, 0}, {50, -30, -40}, {50, 60, 0}, {85, 0, 80}, {20, 0, 0}};
    loadChart(5, 1, labs);
    // pressAfter 0 makes the simulated button report a press at the first poll.
    attachCalibrated(scanLine(labs), 0);

    // The calibration dialog is open: the press beeps and nothing else happens.
    App::calibclosed = false;
    beeps = 0;
    mw->Timer1_Action();
    EXPECT_EQ(count(QStringLiteral("I1_KeyPressed")), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(measurewindowIfExists(), nullptr);
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 0);

    // No calibration dialog: the measuring dialog opens and reads row 1 at once.
    App::calibclosed = true;
    beeps = 0;
    // Row 7 is set to show that opening the measuring dialog starts again at row 1. On this
    // one-row chart, reading row 1 finishes the measurement.
    ColourManager::currentrow = 7;
    mw->Timer1_Action();
    EXPECT_EQ(count(QStringLiteral("I1_TriggerMeasurement")), 1);
    EXPECT_EQ(beeps, 2);   // the press, then the good row
    EXPECT_TRUE(ColourManager::finished);
    EXPECT_TRUE(ColourManager::colours->active.at(4));
    EXPECT_EQ(control<QLabel>(mw, "PassFail")->text(), QStringLiteral("Pass"));
}

TEST_F(InstrumentPoll, ActionButtons)
{
    int printOpened = 0;
    // The hook only counts, so no real print window opens. It captures a local by reference, which
    // is why it is cleared at the end.
    Windows::showPrintwindow = [&] { ++printOpened; };

    ::suggestions();
    ASSERT_TRUE(suggestionsIfExists()->isVisible());
    control<QPushButton>(mw, "printresults")->setEnabled(true);
    // Printing leaves the suggestions window visible, while the calibrate and measure buttons hide
    // it.
    control<QPushButton>(mw, "printresults")->click();
    EXPECT_EQ(printOpened, 1);
    EXPECT_TRUE(suggestionsIfExists()->isVisible());

    control<QPushButton>(mw, "alCalibrateButton")->setEnabled(true);
    control<QPushButton>(mw, "alCalibrateButton")->click();
    ASSERT_NE(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(calibratewindowIfExists()->isVisible());
    EXPECT_FALSE(suggestionsIfExists()->isVisible());
    MeasuringTest::destroyDialogs();

    ::suggestions()->show();
    control<QPushButton>(mw, "alMeasureButton")->setEnabled(true);
    control<QPushButton>(mw, "alMeasureButton")->click();
    ASSERT_NE(measurewindowIfExists(), nullptr);
    EXPECT_TRUE(measurewindowIfExists()->isVisible());
    EXPECT_FALSE(suggestionsIfExists()->isVisible());
    Windows::showPrintwindow = nullptr;
}

} // namespace
