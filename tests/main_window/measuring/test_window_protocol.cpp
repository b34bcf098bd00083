// The main window's lifecycle: the window-opening protocol on activation, the inspector
// across minimising, closing, and the menu items that follow the measurement state.
#include "measuring_fixture.h"

#include "app_shell/app_menu.h"
#include "colour_engine/calibratethread.h"

#include <QAction>
#include <QTest>
#include <QWindow>

namespace {

class WindowProtocol : public MeasuringTest::Test {
protected:
    void SetUp() override
    {
        MeasuringTest::Test::SetUp();
        Windows::showPrefswindow = [this] { ++prefsOpened; };
        Windows::showSetdefaultswindow = [this] { ++setdefaultsOpened; };
        Platform::quitHandler = [this](int code) { quits.push_back(code); };
    }

    void TearDown() override
    {
        Windows::showPrefswindow = nullptr;
        Windows::showSetdefaultswindow = nullptr;
        Platform::quitHandler = nullptr;
        Windows::menuBar = nullptr;
        MeasuringTest::Test::TearDown();
    }

    static bool inspectorShown()
    {
        class infowindow* w = infowindowIfExists();
        return w && w->isVisible();
    }

    int prefsOpened = 0;
    int setdefaultsOpened = 0;
    std::vector<int> quits;
};

TEST_F(WindowProtocol, ActivationOpensTheFirstNamedDialog)
{
    enum Opens { None, Job, Measuring, Prefs, Calibration, FirstRun };
    struct Case {
        const char* name;
        Opens opens;
        const char* leftAfter;   // what the opened dialog leaves in App::windowtoopen
    };
    const Case cases[] = {
        {"newmeasurementwindow", Job, ""},
        {"MeasureWindow", Measuring, ""},
        {"prefswindow", Prefs, "prefswindow"},
        {"CALIBRATEWINDOW", Calibration, ""},
        {"setdefaultswindow", FirstRun, "setdefaultswindow"},
        {"printwindow", None, "printwindow"},
        {"", None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuringTest::destroyDialogs();
        delete infowindowIfExists();
        prefsOpened = setdefaultsOpened = 0;
        App::setdefaultsvisible = false;
        App::infovisible = true;
        App::windowtoopen = QString::fromLatin1(c.name);
        mw->Event_Activate();
        auto shown = [](QWidget* w) { return w && w->isVisible(); };
        EXPECT_EQ(shown(newmeasurementwindowIfExists()), c.opens == Job);
        EXPECT_EQ(shown(measurewindowIfExists()), c.opens == Measuring);
        EXPECT_EQ(prefsOpened, c.opens == Prefs ? 1 : 0);
        EXPECT_EQ(shown(calibratewindowIfExists()), c.opens == Calibration);
        EXPECT_EQ(setdefaultsOpened, c.opens == FirstRun ? 1 : 0);
        EXPECT_EQ(App::setdefaultsvisible, c.opens == FirstRun);
        EXPECT_EQ(App::windowtoopen, QString::fromLatin1(c.leftAfter));
        // The inspector comes up unless the first-run window does.
        EXPECT_EQ(inspectorShown(), c.opens != FirstRun);
    }
}

TEST_F(WindowProtocol, InspectorFollowsItsSwitchOnActivation)
{
    App::infovisible = false;
    mw->Event_Activate();
    EXPECT_FALSE(inspectorShown());
    App::infovisible = true;
    App::setdefaultsvisible = true;
    mw->Event_Activate();
    EXPECT_FALSE(inspectorShown());
    App::setdefaultsvisible = false;
    mw->Event_Activate();
    EXPECT_TRUE(inspectorShown());
}

TEST_F(WindowProtocol, TheWindowSystemsActivationRunsTheDispatcher)
{
    App::windowtoopen = QStringLiteral("calibratewindow");
    mw->show();
    QApplication::setActiveWindow(mw);
    QApplication::processEvents();
    ASSERT_TRUE(mw->isActiveWindow());
    ASSERT_NE(calibratewindowIfExists(), nullptr);
    EXPECT_TRUE(calibratewindowIfExists()->isVisible());
}

TEST_F(WindowProtocol, MinimisingClosesTheInspectorAndRestoringBringsItBack)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        delete infowindowIfExists();
        if (visible)
            ::infowindow();
        mw->Event_Minimize();
        EXPECT_EQ(App::reopeninfo, visible);
        EXPECT_FALSE(inspectorShown());
        mw->Event_Restore();
        EXPECT_EQ(inspectorShown(), visible);
        EXPECT_TRUE(App::infovisible);
    }

    // Through the window's own state changes.
    mw->show();
    QApplication::processEvents();
    ::infowindow();
    mw->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(App::reopeninfo);
    EXPECT_FALSE(inspectorShown());
    mw->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_TRUE(inspectorShown());
}

TEST_F(WindowProtocol, ClosingKeepsAnOnScreenPlaceResetsTheInstrumentAndQuits)
{
    struct Case {
        int left;
        bool kept;
    };
    for (const Case& c : {Case{100, true}, Case{-32000, false}, Case{-30000, false}}) {
        SCOPED_TRACE(c.left);
        Windowpositions::mainwindowleft = 7;
        Windowpositions::mainwindowtop = 8;
        quits.clear();
        ::infowindow();
        mw->show();
        // The frame's corner goes where the case says: the test platform pushes a window's
        // content that a move() puts left of the screen's edge back by the frame's width.
        mw->windowHandle()->setFramePosition(QPoint(c.left, 60));
        QApplication::processEvents();
        clearLog();
        mw->close();
        EXPECT_EQ(Windowpositions::mainwindowleft, c.kept ? c.left : 7);
        EXPECT_EQ(Windowpositions::mainwindowtop, c.kept ? 60 : 8);
        EXPECT_FALSE(inspectorShown());
        EXPECT_EQ(quits, std::vector<int>{0});
        EXPECT_TRUE(callLog().contains(QStringLiteral("I1_SetOption Reset=All")));
    }
}

TEST_F(WindowProtocol, ACalibrationGivenUpStopsNeitherThePollNorTheMenusNorQuitting)
{
    MainWindowFixture::destroyWindows();
    Windows::menuBar = [] { return static_cast<QMenuBar*>(Menu()); };
    mw = openedMainWindow();
    control<QTimer>(mw, "Timer1")->stop();
    QAction* calibrate = Menu()->itemNamed(QStringLiteral("windowcalibrate"));
    ASSERT_TRUE(calibrate);

    // The instrument is plugged in and its calibration answers only when the test moves the
    // simulator's clock on, well after the dialog's 100 ms.
    calibratewindow::calibrationTimeoutMs = 100;
    setScript(QStringLiteral("calibrate 0 4\npress-after 600\n"));
    holdClock();
    mw->Timer1_Action();
    ASSERT_TRUE(mw->ali1Connected);
    class calibratewindow* w = calibratewindowIfExists();
    ASSERT_NE(w, nullptr);
    w->calibratebutton->click();
    ASSERT_TRUE(CalibrateThread::stillRunning());
    EXPECT_EQ(w->calibrationresult->text(), QStringLiteral("Calibration Error. Please try again"));
    // The worker goes on into the instrument's calibration and waits there on the clock.
    ASSERT_TRUE(QTest::qWaitFor([this] { return count(QStringLiteral("I1_Calibrate")) == 1; }, 15000));

    // Unplugged: the poll shows it and the menu follows.
    removeScript();
    mw->Timer1_Action();
    EXPECT_FALSE(mw->ali1Connected);
    EXPECT_EQ(control<QLabel>(mw, "isconnected")->text(), QStringLiteral("Not Connected"));
    mw->Event_EnableMenuItems();
    EXPECT_FALSE(calibrate->isEnabled());

    // Quitting ends without waiting for the worker, and sends no reset into its calibration.
    clearLog();
    mw->Event_Close();
    EXPECT_TRUE(CalibrateThread::stillRunning());
    EXPECT_FALSE(callLog().contains(QStringLiteral("I1_SetOption Reset=All")));
    EXPECT_EQ(quits, std::vector<int>{0});

    // The worker ends once its calibration's time has passed; the instrument takes the reset again.
    advanceClock(4);
    ASSERT_TRUE(QTest::qWaitFor([] { return !CalibrateThread::stillRunning(); }, 15000));
    clearLog();
    mw->Event_Close();
    EXPECT_TRUE(callLog().contains(QStringLiteral("I1_SetOption Reset=All")));
}

TEST_F(WindowProtocol, MenuItemsFollowTheInstrumentAndTheMeasurement)
{
    MainWindowFixture::destroyWindows();
    Windows::menuBar = [] { return static_cast<QMenuBar*>(Menu()); };
    mw = openedMainWindow();
    control<QTimer>(mw, "Timer1")->stop();
    class Menu* bar = Menu();
    QAction* print = bar->itemNamed(QStringLiteral("FilePrint"));
    QAction* measure = bar->itemNamed(QStringLiteral("windowmeasure"));
    QAction* calibrate = bar->itemNamed(QStringLiteral("windowcalibrate"));
    ASSERT_TRUE(print && measure && calibrate);

    struct Case {
        bool connected, calibrated, finished;
        bool print, measure, calibrate;
    };
    const Case cases[] = {
        {false, false, false, false, false, false},
        {false, true, true, true, false, false},
        {true, false, false, false, false, true},
        {true, true, false, false, true, true},
        {true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << c.calibrated << c.finished);
        if (c.connected)
            setScript(QStringLiteral("press-after 600\n"));
        else
            removeScript();
        ColourManager::i1iscalibrated = c.calibrated;
        ColourManager::finished = c.finished;
        clearLog();
        mw->Event_EnableMenuItems();
        EXPECT_EQ(print->isEnabled(), c.print);
        EXPECT_EQ(measure->isEnabled(), c.measure);
        EXPECT_EQ(calibrate->isEnabled(), c.calibrate);
        // The calibrated flag is tested first: the instrument is asked for Measure only then.
        EXPECT_EQ(count(QStringLiteral("I1_IsConnected")), c.calibrated ? 2 : 1);
    }

    // Opening a menu runs the same step.
    removeScript();
    ColourManager::finished = true;
    bar->menuNamed(QStringLiteral("filemenu"))->aboutToShow();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_FALSE(calibrate->isEnabled());

    // So does a shortcut: with no instrument, Measure's shortcut opens nothing.
    MenuHandlers::ApplicationAddMenuHandlers();
    measure->setEnabled(true);
    mw->show();
    QApplication::setActiveWindow(mw);
    QApplication::processEvents();
    ASSERT_TRUE(mw->isActiveWindow());
    QTest::keyClick(mw, Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(measure->isEnabled());
    EXPECT_EQ(measurewindowIfExists(), nullptr);
    // With a calibrated instrument the same shortcut opens the measuring dialog.
    setScript(QStringLiteral("press-after 600\n"));
    ColourManager::i1iscalibrated = true;
    QTest::keyClick(mw, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(measure->isEnabled());
    ASSERT_NE(measurewindowIfExists(), nullptr);
}

} // namespace
