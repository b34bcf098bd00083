// The program ended by the system: SIGTERM (a shutdown, a logout, `kill`), SIGHUP (its terminal
// closed) and SIGINT (Ctrl+C) end it as its own Quit does. Each run is a child process (this
// program with --phase) on a complete user folder: the main window is moved and a company name
// and a proofer are accepted in the Preferences window, which only the closing save stores;
// then the signal comes, with the main window idle, a modal window open, or a handler letting
// the event loop run. A start after it reads back what was stored.
#include "e2e/child_run.h"
#include "e2e/installation.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "main_window/calibratewindow.h"
#include "platform/guardedapplication.h"
#include "platform/safefile.h"
#include "platform/singlecopy.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"
#include "app_shell/singleinstance.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

namespace {

using E2E::ChildRun;
using E2E::Installation;
using E2E::say;

const QString company = QStringLiteral("Crash Test Co");
const QString addedProofer = QStringLiteral("Proofer B");
const QPoint movedTo(211, 97);
const QStringList extraProofers = {QStringLiteral("Proofer C"), QStringLiteral("Proofer D"), QStringLiteral("Proofer E")};

// ---- child side -------------------------------------------------------------------------

QString storedProofers()
{
    QStringList names;
    for (int i = 0; i < ColourManager::totalprinters && i < static_cast<int>(ColourManager::printers.size()); ++i)
        names << ColourManager::printers.at(i);
    return names.join(QLatin1Char('|'));
}

// A proofer added in the Preferences window with "+", then OK.
void addProofer(const QString& name, const QString& companyName = QString())
{
    App::FilePreferences_Action();
    QPointer<class Prefswindow> prefs = PrefswindowIfExists();
    if (!companyName.isEmpty())
        prefs->companyname->setText(companyName);
    QTest::mouseClick(prefs->addprinterbutton, Qt::LeftButton);
    class addprinterwindow* add = addprinterwindowIfExists();
    add->printername->setText(name);
    QTest::mouseClick(add->OK, Qt::LeftButton);
    QTest::mouseClick(prefs->OK, Qt::LeftButton);
}

// Once the main window is up and settled: the changes of this run, accepted as a user accepts
// them. None of them is stored yet.
void changeWhatTheClosingSaveStores()
{
    QWidget* main = Windows::mainwindowIfAny()->widget();
    main->move(movedTo);
    addProofer(addedProofer, company);
    const QPointer<class Prefswindow> prefs = PrefswindowIfExists();
    say("accepted", ColourManager::companyname == company && storedProofers().contains(addedProofer) && !(prefs && prefs->isVisible()));
    say("stored_before_signal",
        TestSupport::readFile(App::userFolder() + QStringLiteral("/Preferenced181")).contains(company.toUtf8()));
}

// The Preferences window with the first proofer chosen; the removal's question opens.
void askToRemoveTheFirstProofer()
{
    App::FilePreferences_Action();
    class Prefswindow* prefs = PrefswindowIfExists();
    prefs->printerlist->setCurrentIndex(0);
    QTimer::singleShot(0, prefs, [prefs] { QTest::mouseClick(prefs->removeprinterbutton, Qt::LeftButton); });
}

// Says "ready" with the modal window's class once a modal window of that class (or object
// name) is up.
void readyOnceModal(const char* className)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, className] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !(modal->inherits(className) || modal->objectName() == QLatin1String(className)))
            return;
        poll->stop();
        poll->deleteLater();
        say("ready", QString::fromLatin1(modal->metaObject()->className()));
    });
    poll->start(10);
}

// The state the signal finds, by the QV_SIGNAL_STATE of the child's environment.
void setUpState(const QString& state)
{
    if (state == QLatin1String("idle")) {
        say("ready", QStringLiteral("idle"));
    } else if (state == QLatin1String("calibrate")) {
        // As the Window menu opens it; with an instrument attached it opens by itself.
        Windows::showCalibratewindow();
        readyOnceModal("calibratewindow");
    } else if (state == QLatin1String("calibrating")) {
        // A calibration of the script's length, under the limit the test gives, pressed and
        // under way inside the instrument when the signal comes.
        calibratewindow::calibrationTimeoutMs = qEnvironmentVariableIntValue("QV_CALIBRATION_LIMIT_MS");
        QFile script(App::userFolder() + QStringLiteral("/instrument-simulator.txt"));
        const QByteArray line = "calibrate 0 " + qgetenv("QV_CALIBRATION_SECONDS") + "\n";
        if (!script.open(QIODevice::WriteOnly) || script.write(line) != line.size())
            say("message", QStringLiteral("the simulator's script could not be written"));
        script.close();
        Windows::showCalibratewindow();
        QTimer::singleShot(0, qApp, [] { calibratewindow::existingInstance()->calibratebutton->click(); });
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (E2E::simulatorCalls(Platform::packageFolderOverride, QStringLiteral("I1_Calibrate")) < 1)
                return;
            poll->stop();
            poll->deleteLater();
            say("calibrating", CalibrateThread::calibrating());   // not given up yet
            say("ready", QStringLiteral("calibrating"));
        });
        poll->start(10);
    } else if (state == QLatin1String("question")) {
        Platform::msgBoxHandler = nullptr;   // the real box, which waits for its answer
        askToRemoveTheFirstProofer();
        readyOnceModal("QMessageBox");
    } else if (state == QLatin1String("pagesetup")) {
        QTimer::singleShot(0, qApp, [] { App::FilePageSetup_Action(); });
        readyOnceModal("QPageSetupDialog");
    } else if (state == QLatin1String("yield")) {
        // More proofers, so that closing the list up yields several times.
        for (const QString& name : extraProofers)
            addProofer(name);
        // The signal comes as the user confirms the removal: it is taken inside the handler's
        // next yield, while it closes the list up, and the program's end comes before the
        // handler's last yield.
        Platform::msgBoxHandler = [](const Platform::MessageBoxCall& call) {
            say("message", call.text);
            say("ready", QStringLiteral("yield"));
            ::kill(::getpid(), qEnvironmentVariableIntValue("QV_SIGNAL"));
            return Platform::MsgOK;
        };
        askToRemoveTheFirstProofer();
    }
}

int runChild(const QString& phase, const QString& package, int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    E2E::setUpChildProgram(package);

    QTimer driver;
    bool driven = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The page-setup object and the pictures come a moment after the main window.
        if (driven || !Startup::opened() || !App::PS)
            return;
        driven = true;
        driver.stop();
        if (phase == QLatin1String("first")) {
            // The first-run window, filled in and confirmed.
            if (!SingleInstance<class setdefaultswindow>::existing() || !SingleInstance<class setdefaultswindow>::existing()->isVisible()) {
                App::setdefaultsvisible = true;   // the main window's activation may still be on its way
                Windows::showSetdefaultswindow();
            }
            class setdefaultswindow* first = SingleInstance<class setdefaultswindow>::existing();
            first->companyname->setText(QStringLiteral("Acme Proofing"));
            first->printername->setText(QStringLiteral("Epson 7880"));
            QTest::mouseClick(first->OK, Qt::LeftButton);
            MenuHandlers::quitApplication();
        } else if (phase == QLatin1String("read_back")) {
            say("company", ColourManager::companyname);
            say("proofers", storedProofers());
            say("main_left", Windowpositions::mainwindowleft);
            say("main_top", Windowpositions::mainwindowtop);
            MenuHandlers::quitApplication();
        } else {
            changeWhatTheClosingSaveStores();
            setUpState(qEnvironmentVariable("QV_SIGNAL_STATE"));
        }
    });
    driver.start(10);
    const int code = Startup::run(app);
    say("resets", E2E::simulatorResets(package));
    say("run_returned", true);
    return code;
}

// ---- parent side ------------------------------------------------------------------------

struct Case {
    const char* name;
    int signal;
    const char* state;
    bool removalWhole = false;      // the proofer removal the handler ran is stored whole
    int ignoredAtStart = 0;         // a signal the program's parent left ignored
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

void ignoreInChild(int signal)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
}

class EndedBySignal : public testing::TestWithParam<Case> {};

TEST_P(EndedBySignal, StoresWhatWasAcceptedAndEnds)
{
    const Case& c = GetParam();
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    const QString socket = Platform::SingleCopySocketPath(inst.dataHome + QStringLiteral("/Quorvanel"));

    QMap<QString, QString> environment = {{QStringLiteral("QV_SIGNAL_STATE"), QString::fromLatin1(c.state)},
                                          {QStringLiteral("QV_SIGNAL"), QString::number(c.signal)}};
    std::function<void()> inChild;
    if (c.ignoredAtStart != 0)
        inChild = [s = c.ignoredAtStart] { ignoreInChild(s); };
    const std::unique_ptr<E2E::RunningChild> child = inst.startInBackground(QStringLiteral("signalled"), environment, inChild);
    ASSERT_TRUE(child->waitFor("ready", 60000)) << "the state to signal in was not reached";

    QElapsedTimer ending;
    ending.start();
    if (c.ignoredAtStart != 0)
        child->signal(c.ignoredAtStart);   // ignored: the SIGTERM after it is the first signal taken
    if (QLatin1String(c.state) != QLatin1String("yield"))
        child->signal(c.signal);
    // A modal window left open would hold the program: the limit ends the wait, not CI.
    const ChildRun run = child->finish(30000);
    std::printf("%s: ended %lld ms after the signal\n", c.name, static_cast<long long>(ending.elapsed()));

    EXPECT_EQ(run.facts.value("accepted"), "1");
    EXPECT_EQ(run.facts.value("stored_before_signal"), "0");
    ASSERT_NE(run.exitCode, -1) << "the program did not end";
    EXPECT_EQ(run.signalled, 0) << "killed by signal " << run.signalled;
    EXPECT_EQ(run.exitCode, 128 + c.signal);
    EXPECT_EQ(run.facts.value("run_returned"), "1");   // the program's end ran, not a signal's default
    EXPECT_FALSE(SafeFile::existsAsItem(socket));

    const ChildRun back = inst.start(QStringLiteral("read_back"));
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.facts.value("company"), company);
    // The removal of the first proofer, confirmed before the signal, is stored whole; a question
    // the signal ended was cancelled.
    const QString kept = c.removalWhole ? (QStringList{addedProofer} + extraProofers).join(QLatin1Char('|'))
                                        : QStringLiteral("Epson 7880|") + addedProofer;
    EXPECT_EQ(back.facts.value("proofers"), kept);
    EXPECT_EQ(back.facts.value("main_left").toInt(), movedTo.x());
    EXPECT_EQ(back.facts.value("main_top").toInt(), movedTo.y());
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, EndedBySignal,
    testing::Values(Case{"TermIdle", SIGTERM, "idle"}, Case{"HangUpIdle", SIGHUP, "idle"},
                    Case{"InterruptIdle", SIGINT, "idle"},
                    Case{"TermWithCalibrateWindow", SIGTERM, "calibrate"},
                    Case{"HangUpWithCalibrateWindow", SIGHUP, "calibrate"},
                    // The removal's question ends as if cancelled: both proofers stay.
                    Case{"TermWithQuestionOpen", SIGTERM, "question"}, Case{"HangUpWithQuestionOpen", SIGHUP, "question"},
                    Case{"TermWithPageSetupDialog", SIGTERM, "pagesetup"},
                    // Confirmed just before the signal: the list is closed up whole, then stored.
                    Case{"TermInsideARemoval", SIGTERM, "yield", true}, Case{"HangUpInsideARemoval", SIGHUP, "yield", true},
                    // Left ignored by the program's parent, as a background job or nohup leaves it.
                    Case{"InterruptIgnoredAtStart", SIGTERM, "idle", false, SIGINT},
                    Case{"HangUpIgnoredAtStart", SIGTERM, "idle", false, SIGHUP}),
    caseName);

// A calibration under way when the signal comes. The end waits for it no longer than the
// calibration itself would (its limit, shortened here), stores what the closing save stores, and
// resets the instrument only once the calibration has left it: a calibration given up is still
// inside the instrument.
TEST(EndedBySignalWhileCalibrating, WaitsNoLongerThanTheCalibrationsLimit)
{
    struct Run {
        const char* name;
        int limitMs;
        const char* seconds;    // the calibration's length
        bool waitedFor;         // ends before its limit: the end waits for it and resets
    };
    const Run runs[] = {
        {"longer than its limit", 5000, "600", false},
        {"shorter than its limit", 60000, "1.5", true},
    };
    // What a loaded machine may add to the limit: the start of the end, the closing save, the
    // process's exit.
    constexpr int margin = 10000;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        Installation inst;
        ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
        const QString socket = Platform::SingleCopySocketPath(inst.dataHome + QStringLiteral("/Quorvanel"));
        const QMap<QString, QString> environment = {
            {QStringLiteral("QV_SIGNAL_STATE"), QStringLiteral("calibrating")},
            {QStringLiteral("QV_CALIBRATION_LIMIT_MS"), QString::number(r.limitMs)},
            {QStringLiteral("QV_CALIBRATION_SECONDS"), QString::fromLatin1(r.seconds)}};
        const std::unique_ptr<E2E::RunningChild> child = inst.startInBackground(QStringLiteral("signalled"), environment);
        ASSERT_TRUE(child->waitFor("ready", 60000)) << "the calibration did not start";

        QElapsedTimer ending;
        ending.start();
        child->signal(SIGTERM);
        // A wait beyond the calibration's limit is the fault: the limit ends it, not CI.
        const ChildRun run = child->finish(r.limitMs + margin);
        const qint64 endedAfter = ending.elapsed();
        std::printf("calibration %s: ended %lld ms after the signal\n", r.name, static_cast<long long>(endedAfter));

        if (run.exitCode == -1) {
            ADD_FAILURE() << "the program did not end within the calibration's limit";
            continue;
        }
        EXPECT_EQ(run.facts.value("accepted"), "1");
        EXPECT_EQ(run.facts.value("stored_before_signal"), "0");
        EXPECT_EQ(run.facts.value("calibrating"), "1") << "the limit passed before the signal came";
        // Ended with the signal's status, or by the signal raised again after the orderly end.
        const bool byStatus = run.signalled == 0 && run.exitCode == 128 + SIGTERM;
        const bool byTheSignal = run.exitCode == -2 && run.signalled == SIGTERM;
        EXPECT_TRUE(byStatus || byTheSignal) << "exit code " << run.exitCode << ", signal " << run.signalled;
        EXPECT_EQ(run.facts.value("run_returned"), "1");
        if (r.waitedFor) {
            EXPECT_LT(endedAfter, r.limitMs / 2) << "the end waited beyond the calibration's own end";
            EXPECT_GE(run.facts.value("resets").toInt(), 1);
        } else {
            EXPECT_EQ(run.facts.value("resets").toInt(), 0) << "the instrument was reset while it calibrated";
        }
        EXPECT_FALSE(SafeFile::existsAsItem(socket));

        const ChildRun back = inst.start(QStringLiteral("read_back"));
        EXPECT_EQ(back.exitCode, 0);
        EXPECT_EQ(back.facts.value("company"), company);
        EXPECT_EQ(back.facts.value("proofers"), QStringLiteral("Epson 7880|") + addedProofer);
        EXPECT_EQ(back.facts.value("main_left").toInt(), movedTo.x());
        EXPECT_EQ(back.facts.value("main_top").toInt(), movedTo.y());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return E2E::runPhaseOrTests(argc, argv, runChild);
}
