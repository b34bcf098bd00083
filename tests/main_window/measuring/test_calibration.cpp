// The calibration dialog on the simulated instrument: success, failure, no instrument, a
// calibration that does not answer in time, and what the dialog refuses while it waits.
#include "measuring_fixture.h"

#include "app_shell/dialogkit.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/i1cmodul.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class Calibration : public MeasuringTest::Test {
protected:
    // Presses Calibrate (or OK) and returns when the press handler has returned.
    void press(class calibratewindow* w) { w->calibratebutton->click(); }

    // What the dialog shows while the worker runs, seen from inside the wait.
    struct During {
        QString text;
        QColor colour;
        bool wheel = false;
    };
    During watchDuringPress(class calibratewindow* w, double seconds)
    {
        During seen;
        EXPECT_TRUE(calibrateWhile(w, seconds, [&] {
            seen.text = w->calibrationresult->text();
            seen.colour = UiKit::textColour(w->calibrationresult);
            seen.wheel = w->ProgressWheel1->isVisible();
        }));
        return seen;
    }

    void expectFailed(class calibratewindow* w)
    {
        EXPECT_EQ(w->calibrationresult->text(), QStringLiteral("Calibration Error. Please try again"));
        EXPECT_EQ(UiKit::textColour(w->calibrationresult), UiKit::red);
        EXPECT_EQ(w->calibratebutton->text(), QStringLiteral("Calibrate"));
        EXPECT_FALSE(w->calibratepressed);
        EXPECT_FALSE(w->ProgressWheel1->isVisible());
        EXPECT_FALSE(ColourManager::i1iscalibrated);
        EXPECT_FALSE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    }

    void expectSucceeded(class calibratewindow* w)
    {
        EXPECT_EQ(w->calibrationresult->text(), QStringLiteral("Calibration Success"));
        EXPECT_EQ(UiKit::textColour(w->calibrationresult), UiKit::black);
        EXPECT_EQ(w->calibratebutton->text(), QStringLiteral("OK"));
        EXPECT_TRUE(w->calibratepressed);
        EXPECT_FALSE(w->ProgressWheel1->isVisible());
        EXPECT_TRUE(ColourManager::i1iscalibrated);
        EXPECT_TRUE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    }
};

TEST_F(Calibration, OpeningClearsTheRequestAndPlacesTheDialog)
{
    mw->move(100, 60);
    App::windowtoopen = QStringLiteral("calibratewindow");
    App::calibclosed = true;
    class calibratewindow* w = calibratewindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(App::windowtoopen, QString());
    EXPECT_FALSE(App::calibclosed);
    EXPECT_FALSE(w->calibratepressed);
    EXPECT_EQ(w->pos(), QPoint(338, 60));
    EXPECT_EQ(w->size(), QSize(314, 324));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->calibrationresult->text(), QString());
    EXPECT_FALSE(w->ProgressWheel1->isVisible());
    // One default button: Return calibrates, never cancels.
    EXPECT_TRUE(w->calibratebutton->isDefault());
    EXPECT_FALSE(w->cancelbutton->isDefault());
    EXPECT_EQ(calibratewindow(), w);
}

TEST_F(Calibration, SuccessEnablesMeasuringAndOkOnlyConfirms)
{
    setScript(QStringLiteral("calibrate 0 0.3\n"));
    class calibratewindow* w = calibratewindow();
    const During seen = watchDuringPress(w, 0.3);
    EXPECT_EQ(seen.text, QStringLiteral("Calibrating..."));
    EXPECT_TRUE(seen.wheel);
    expectSucceeded(w);
    EXPECT_EQ(beeps, 0);
    // The measuring options are sent again after the calibration.
    const QStringList log = callLog();
    const qsizetype calibrated = log.indexOf(QStringLiteral("I1_Calibrate"));
    const qsizetype setup = log.indexOf(QStringLiteral("I1_SetOption MeasurementMode=ScanningReflectance"));
    ASSERT_GE(calibrated, 0);
    EXPECT_GT(setup, calibrated);
    EXPECT_TRUE(log.contains(QStringLiteral("I1_SetOption Beep=yes")));

    press(w);
    EXPECT_EQ(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(App::calibclosed);
    EXPECT_TRUE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
    EXPECT_TRUE(ColourManager::i1iscalibrated);
    EXPECT_EQ(count(QStringLiteral("I1_Calibrate")), 1);
}

TEST_F(Calibration, AnyFailureCodeIsRedAndTheNextPressCalibratesAgain)
{
    for (int code : {1, 5, 11}) {
        SCOPED_TRACE(code);
        MeasuringTest::destroyDialogs();
        ColourManager::i1iscalibrated = false;
        control<QPushButton>(mw, "alMeasureButton")->setEnabled(false);
        setScript(QStringLiteral("calibrate %1 0\ncalibrate 0 0.3\n").arg(code));
        class calibratewindow* w = calibratewindow();
        beeps = 0;
        press(w);
        expectFailed(w);
        EXPECT_EQ(beeps, 1);

        const During seen = watchDuringPress(w, 0.3);
        EXPECT_EQ(seen.text, QStringLiteral("Calibrating..."));
        EXPECT_EQ(seen.colour, UiKit::red);   // the colour changes only with the next result
        expectSucceeded(w);
        EXPECT_EQ(beeps, 1);
    }
}

TEST_F(Calibration, EndingWithoutAnInstrumentIsAFailure)
{
    // Never attached.
    class calibratewindow* w = calibratewindow();
    press(w);
    expectFailed(w);
    EXPECT_EQ(beeps, 1);

    // Unplugged while it calibrates.
    MeasuringTest::destroyDialogs();
    setScript(QStringLiteral("calibrate 0 0.4\n"));
    w = calibratewindow();
    EXPECT_TRUE(calibrateWhile(w, 0.4, [this] { removeScript(); }));
    expectFailed(w);
}

TEST_F(Calibration, NoAnswerInTimeIsAFailureAndTheLateAnswerIsIgnored)
{
    // The calibration's second passes only when the test moves the simulator's clock: the
    // dialog's 200 ms run out first however slowly this machine runs.
    calibratewindow::calibrationTimeoutMs = 200;
    setScript(QStringLiteral("calibrate 0 1.0\n"));
    holdClock();
    class calibratewindow* w = calibratewindow();
    press(w);
    expectFailed(w);
    EXPECT_EQ(beeps, 1);
    ASSERT_TRUE(CalibrateThread::stillRunning());
    EXPECT_FALSE(CalibrateThread::calibrating());   // given up: the polls carry on
    // The worker goes on into the instrument's calibration and waits there on the clock.
    ASSERT_TRUE(QTest::qWaitFor([this] { return count(QStringLiteral("I1_Calibrate")) == 1; }, 15000));

    // The instrument is still busy: a new press fails at once without a second calibration.
    press(w);
    expectFailed(w);
    EXPECT_EQ(count(QStringLiteral("I1_Calibrate")), 1);

    // The late answer, a success, arrives and changes nothing.
    App::i1status = -1;
    advanceClock(1.0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !CalibrateThread::stillRunning(); }, 15000));
    EXPECT_EQ(App::i1status, 0);
    QApplication::processEvents();
    expectFailed(w);

    calibratewindow::calibrationTimeoutMs = 120000;
    EXPECT_TRUE(calibrateWhile(w, 1.0, [] {}));
    expectSucceeded(w);
}

TEST_F(Calibration, CancelEscapeAndClosingWaitWhileItCalibrates)
{
    setScript(QStringLiteral("calibrate 0 0.4\n"));
    class calibratewindow* w = calibratewindow();
    bool stillThere = false;
    EXPECT_TRUE(calibrateWhile(w, 0.4, [&] {
        w->cancelbutton->click();
        QTest::keyClick(w, Qt::Key_Escape);
        w->close();
        w->calibratebutton->click();   // no second calibration inside the first
        stillThere = calibratewindowIfExists() == w && w->isVisible();
    }));
    EXPECT_TRUE(stillThere);
    ASSERT_EQ(calibratewindowIfExists(), w);
    expectSucceeded(w);
    EXPECT_FALSE(App::calibclosed);
    EXPECT_EQ(count(QStringLiteral("I1_Calibrate")), 1);
}

// The program's quit closes the dialog while it waits for the worker: the close goes
// ahead, the press ends without taking the result, and the dialog is destroyed after it.
TEST_F(Calibration, DialogClosedByAQuitDuringTheWaitIsNotTouched)
{
    setScript(QStringLiteral("calibrate 0 0.3\n"));
    QPointer<class calibratewindow> w = calibratewindow();
    bool closed = false;
    EXPECT_TRUE(calibrateWhile(w, 0.3, [&] {
        Platform::MarkQuitting();
        closed = w->close();
    }));
    Platform::ForgetQuit();
    EXPECT_TRUE(closed);
    ASSERT_FALSE(w.isNull());   // not under the press that was still running
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents();   // the postponed destruction, outside every yield
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(App::calibclosed);
    ASSERT_TRUE(QTest::qWaitFor([] { return !CalibrateThread::stillRunning(); }, 15000));
    EXPECT_FALSE(ColourManager::i1iscalibrated);
}

TEST_F(Calibration, EscapeClosesInEveryStateAndNoKeyIsReportedHandled)
{
    struct Case {
        const char* state;
        QString script;
        int presses;
    };
    const Case cases[] = {
        {"opened", QStringLiteral("calibrate 0 0\n"), 0},
        {"failed", QStringLiteral("calibrate 5 0\n"), 1},
        {"succeeded", QStringLiteral("calibrate 0 0\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        MeasuringTest::destroyDialogs();
        setScript(c.script);
        class calibratewindow* w = calibratewindow();
        for (int i = 0; i < c.presses; ++i)
            press(w);
        EXPECT_FALSE(w->Event_KeyDown(QStringLiteral("a")));
        QTest::keyClick(w, Qt::Key_A);
        ASSERT_EQ(calibratewindowIfExists(), w);
        EXPECT_FALSE(App::calibclosed);
        EXPECT_FALSE(w->Event_KeyDown(DialogKit::escapeKey));
        EXPECT_EQ(calibratewindowIfExists(), nullptr);
        EXPECT_TRUE(App::calibclosed);
    }
}

TEST_F(Calibration, ReturnPressesCalibrateAndCancelLeavesASuccessInForce)
{
    setScript(QStringLiteral("calibrate 0 0\n"));
    class calibratewindow* w = calibratewindow();
    QTest::keyClick(w, Qt::Key_Return);
    expectSucceeded(w);
    w->cancelbutton->click();
    EXPECT_EQ(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(App::calibclosed);
    EXPECT_TRUE(ColourManager::i1iscalibrated);
    EXPECT_TRUE(control<QPushButton>(mw, "alMeasureButton")->isEnabled());
}

} // namespace
