// The program ended by the system: SIGTERM (a shutdown, a logout, `kill`), SIGHUP (its terminal
// closed) and SIGINT (Ctrl+C) end it as its own Quit does, also when they come together as real
// senders send them. Each run is a child process (this program with --phase) on a complete user
// folder: the main window is moved, which only the closing save stores, and a company name and a
// proofer are accepted in the Preferences window; then the signals come, with the main window
// idle, a modal window open, or a handler letting the event loop run. The process ends
// by the signal once its own end is done, and a start after it reads back what was stored.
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
#include "platform/binarystream.h"
#include "platform/endsignals.h"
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
#include <QtGlobal>
#include <QScopeGuard>

#include <QLibrary>

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <iterator>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
// them. The main window's place is not stored yet. As the program ends, after its own end's steps, the child
// tells how often the instrument was reset.
void changeWhatTheClosingSaveStores()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { say("resets_at_end", E2E::simulatorResets(Platform::PackageFolder())); });
    QWidget* main = Windows::mainwindowIfAny()->widget();
    main->move(movedTo);
    addProofer(addedProofer, company);
    const QPointer<class Prefswindow> prefs = PrefswindowIfExists();
    say("accepted", ColourManager::companyname == company && storedProofers().contains(addedProofer) && !(prefs && prefs->isVisible()));
    BinaryReader positions(TestSupport::readFile(App::userFolder() + QStringLiteral("/windowpositions")));
    const int left = positions.readInt16();
    say("stored_before_signal", left == movedTo.x() && positions.readInt16() == movedTo.y());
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
    } else if (state == QLatin1String("quit")) {
        // The menu's Quit; the signal comes as the program ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { say("ready", QStringLiteral("quit")); });
        QTimer::singleShot(0, qApp, [] { MenuHandlers::quitApplication(); });
    } else if (state == QLatin1String("held")) {
        // An end that does not finish: only a signal that forces it ends the process.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            say("holding", true);
            for (;;)
                ::pause();
        });
        say("ready", QStringLiteral("held"));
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

    say("pid", static_cast<int>(::getpid()));
    if (qEnvironmentVariable("QV_SIGNAL_STATE") == QLatin1String("startup"))
        say("ready", QStringLiteral("startup"));   // the signal comes before the main window is up

    QTimer driver;
    bool driven = false;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The page-setup object and the pictures come a moment after the main window. The
        // driver acts as the user does, never while a handler lets the event loop run (a
        // window still opening, such as the first-run window filling its chart list).
        if (driven || !Startup::opened() || !App::PS || Platform::InsideYield())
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
        } else if (qEnvironmentVariable("QV_SIGNAL_STATE") != QLatin1String("startup")) {
            changeWhatTheClosingSaveStores();
            setUpState(qEnvironmentVariable("QV_SIGNAL_STATE"));
        }
    });
    driver.start(10);
    const int code = Startup::run(app);
    say("run_returned", true);
    return code;
}

// ---- parent side ------------------------------------------------------------------------

// The program's end as the parent sees it: killed by one of the signals, after its own end.
bool endedByOneOf(const ChildRun& run, const std::vector<int>& endings)
{
    return run.exitCode == -2 && std::find(endings.begin(), endings.end(), run.signalled) != endings.end();
}

// What a start after the signal reads back: the company name and proofer accepted in the
// signalled run (or a removal stored whole), and the main window's place.
void expectStored(const Installation& inst, bool removalWhole = false)
{
    const ChildRun back = inst.start(QStringLiteral("read_back"));
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.facts.value("company"), company);
    // The removal of the first proofer, confirmed before the signal, is stored whole; a question
    // the signal ended was cancelled.
    const QString kept = removalWhole ? (QStringList{addedProofer} + extraProofers).join(QLatin1Char('|'))
                                      : QStringLiteral("Epson 7880|") + addedProofer;
    EXPECT_EQ(back.facts.value("proofers"), kept);
    EXPECT_EQ(back.facts.value("main_left").toInt(), movedTo.x());
    EXPECT_EQ(back.facts.value("main_top").toInt(), movedTo.y());
}

// An installation on which a first start has run, and the path of its single-copy socket.
struct Installed : Installation {
    Installed()
    {
        EXPECT_EQ(start(QStringLiteral("first")).exitCode, 0);
        socket = Platform::SingleCopySocketPath(dataHome + QStringLiteral("/Quorvanel"));
    }
    QString socket;
};

// The signalled run in the state given, once it is ready for the signal; null when it did not
// get there.
std::unique_ptr<E2E::RunningChild> readyIn(const Installation& inst, const char* state,
                                           const std::function<void()>& inChild = nullptr, const QStringList& launcher = {})
{
    auto child = inst.startInBackground(QStringLiteral("signalled"), {{QStringLiteral("QV_SIGNAL_STATE"), QString::fromLatin1(state)}},
                                        inChild, launcher);
    if (!child->waitFor("ready", 60000)) {
        ADD_FAILURE() << "the state to signal in was not reached: " << state;
        return nullptr;
    }
    return child;
}

struct Case {
    const char* name;
    std::vector<int> sent;          // sent back to back, in this order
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
    Installed inst;
    ASSERT_FALSE(testing::Test::HasFailure());

    QMap<QString, QString> environment = {{QStringLiteral("QV_SIGNAL_STATE"), QString::fromLatin1(c.state)},
                                          {QStringLiteral("QV_SIGNAL"), QString::number(c.sent.front())}};
    std::function<void()> inChild;
    if (c.ignoredAtStart != 0)
        inChild = [s = c.ignoredAtStart] { ignoreInChild(s); };
    const std::unique_ptr<E2E::RunningChild> child = inst.startInBackground(QStringLiteral("signalled"), environment, inChild);
    ASSERT_TRUE(child->waitFor("ready", 60000)) << "the state to signal in was not reached";

    QElapsedTimer ending;
    ending.start();
    if (c.ignoredAtStart != 0)
        child->signal(c.ignoredAtStart);   // ignored: the signals after it end the program
    // In a handler's yield the child sends the first signal itself.
    for (size_t i = QLatin1String(c.state) == QLatin1String("yield") ? 1 : 0; i < c.sent.size(); ++i)
        child->signal(c.sent[i]);
    // A modal window left open would hold the program: the limit ends the wait, not CI.
    const ChildRun run = child->finish(30000);
    std::printf("%s: ended %lld ms after the signal\n", c.name, static_cast<long long>(ending.elapsed()));

    EXPECT_EQ(run.facts.value("accepted"), "1");
    EXPECT_EQ(run.facts.value("stored_before_signal"), "0");
    ASSERT_NE(run.exitCode, -1) << "the program did not end";
    // Ended by a signal that was taken (pending signals come lowest number first, so any of
    // them may have been the first).
    std::vector<int> taken;
    std::copy_if(c.sent.begin(), c.sent.end(), std::back_inserter(taken), [&c](int s) { return s != c.ignoredAtStart && s != SIGCONT; });
    EXPECT_TRUE(endedByOneOf(run, taken)) << "exit code " << run.exitCode << ", signal " << run.signalled;
    // The main window's close and the application's end each reset the instrument.
    EXPECT_EQ(run.facts.value("resets_at_end"), "2");
    EXPECT_FALSE(SafeFile::existsAsItem(inst.socket));
    expectStored(inst, c.removalWhole);
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, EndedBySignal,
    testing::Values(Case{"TermIdle", {SIGTERM}, "idle"}, Case{"HangUpIdle", {SIGHUP}, "idle"},
                    Case{"InterruptIdle", {SIGINT}, "idle"},
                    // A session's stop: SIGTERM and SIGHUP at once, in either order, and
                    // systemd's own order with SIGCONT between them.
                    Case{"TermAndHangUpBackToBack", {SIGTERM, SIGHUP}, "idle"},
                    Case{"HangUpAndTermBackToBack", {SIGHUP, SIGTERM}, "idle"},
                    Case{"TermContinueHangUp", {SIGTERM, SIGCONT, SIGHUP}, "idle"},
                    Case{"BurstOfFive", {SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP}, "idle"},
                    Case{"TermWithCalibrateWindow", {SIGTERM}, "calibrate"},
                    Case{"HangUpWithCalibrateWindow", {SIGHUP}, "calibrate"},
                    Case{"TermAndHangUpWithCalibrateWindow", {SIGTERM, SIGHUP}, "calibrate"},
                    // The removal's question ends as if cancelled: both proofers stay.
                    Case{"TermWithQuestionOpen", {SIGTERM}, "question"}, Case{"HangUpWithQuestionOpen", {SIGHUP}, "question"},
                    Case{"TermAndHangUpWithQuestionOpen", {SIGTERM, SIGHUP}, "question"},
                    Case{"TermWithPageSetupDialog", {SIGTERM}, "pagesetup"},
                    // Confirmed just before the signal: the list is closed up whole, then stored.
                    Case{"TermInsideARemoval", {SIGTERM}, "yield", true}, Case{"HangUpInsideARemoval", {SIGHUP}, "yield", true},
                    Case{"TermAndHangUpInsideARemoval", {SIGTERM, SIGHUP}, "yield", true},
                    // Left ignored by the program's parent, as a background job or nohup leaves it.
                    Case{"InterruptIgnoredAtStart", {SIGTERM}, "idle", false, SIGINT},
                    Case{"HangUpIgnoredAtStart", {SIGTERM}, "idle", false, SIGHUP}),
    caseName);

// The menu's Quit, and SIGTERM as the program ends: the socket goes whichever comes first, and
// what the Quit's closing save stored stays.
TEST(EndedBySignalAfterQuit, TheSocketGoesAndTheSaveStays)
{
    Installed inst;
    ASSERT_FALSE(testing::Test::HasFailure());
    const std::unique_ptr<E2E::RunningChild> child = readyIn(inst, "quit");
    ASSERT_TRUE(child);
    child->signal(SIGTERM);
    const ChildRun run = child->finish(30000);
    ASSERT_NE(run.exitCode, -1) << "the program did not end";
    EXPECT_TRUE(run.exitCode == 0 || endedByOneOf(run, {SIGTERM})) << "exit code " << run.exitCode << ", signal " << run.signalled;
    EXPECT_FALSE(SafeFile::existsAsItem(inst.socket));
    expectStored(inst);
}

// SIGTERM before the main window is up, on a first start and on a later one: the process ends
// by it, leaves no socket, and the next start finds a whole user folder (a first start again,
// or what was stored before).
TEST(EndedBySignalAtStartUp, TheNextStartFindsAWholeUserFolder)
{
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "later start");
        Installation inst;
        if (!firstStart) {
            ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
        }
        const QString socket = Platform::SingleCopySocketPath(inst.dataHome + QStringLiteral("/Quorvanel"));
        const std::unique_ptr<E2E::RunningChild> child = readyIn(inst, "startup");
        ASSERT_TRUE(child);
        child->signal(SIGTERM);
        const ChildRun run = child->finish(30000);
        ASSERT_NE(run.exitCode, -1) << "the program did not end";
        EXPECT_TRUE(endedByOneOf(run, {SIGTERM})) << "exit code " << run.exitCode << ", signal " << run.signalled;
        EXPECT_FALSE(SafeFile::existsAsItem(socket));
        if (firstStart) {
            ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
        }
        const ChildRun back = inst.start(QStringLiteral("read_back"));
        EXPECT_EQ(back.exitCode, 0);
        EXPECT_EQ(back.facts.value("company"), QStringLiteral("Acme Proofing"));
        EXPECT_EQ(back.facts.value("proofers"), QStringLiteral("Epson 7880"));
        EXPECT_TRUE(back.messages.isEmpty()) << back.messages.join(QLatin1Char('\n')).toStdString();
    }
}

// An end that does not finish is forced by a signal once it has run for EndForcedAfterMs: the
// signals before that are part of the end, the one after it ends the process within a second.
TEST(EndedBySignalForced, ASignalSecondsIntoAnEndThatHoldsEndsIt)
{
    Installed inst;
    ASSERT_FALSE(testing::Test::HasFailure());
    const std::unique_ptr<E2E::RunningChild> child = readyIn(inst, "held");
    ASSERT_TRUE(child);
    child->signal(SIGTERM);
    ASSERT_TRUE(child->waitFor("holding", 30000)) << "the end did not begin";
    // The end began before the child said so: from here on its age is at least this timer's.
    QElapsedTimer sinceHolding;
    sinceHolding.start();
    child->signal(SIGHUP);   // part of the end
    // The rule is the end's age: the child must not end until it has passed the limit.
    ASSERT_TRUE(child->runsFor(static_cast<int>(Platform::EndForcedAfterMs + 300 - sinceHolding.elapsed())))
        << "ended before it was forced";
    QElapsedTimer sinceForcing;
    sinceForcing.start();
    child->signal(SIGINT);
    const ChildRun run = child->finish(1000);
    EXPECT_LT(sinceForcing.elapsed(), 1000);
    EXPECT_TRUE(endedByOneOf(run, {SIGINT})) << "exit code " << run.exitCode << ", signal " << run.signalled;
    // A forced end is a kill: the socket stays, as a killed copy's does, for the next start to
    // replace. This test's own is removed, wherever the runtime folder put it.
    QFile::remove(inst.socket);
}

// Ctrl+C in a terminal reaches the whole foreground job: a shell script that ran the program
// stops when the program ends by it, as it would for any program, instead of going on.
TEST(EndedBySignalInAScript, TheScriptStopsOnCtrlC)
{
    Installed inst;
    ASSERT_FALSE(testing::Test::HasFailure());
    const QStringList script = {QStringLiteral("/bin/bash"), QStringLiteral("-c"),
                                QStringLiteral("\"$0\" \"$@\"; echo qv:script_went_on=1")};
    const std::unique_ptr<E2E::RunningChild> child = readyIn(inst, "idle", [] { ::setpgid(0, 0); }, script);
    ASSERT_TRUE(child);
    child->signalGroup(SIGINT);
    const ChildRun run = child->finish(30000);
    EXPECT_TRUE(endedByOneOf(run, {SIGINT})) << "the script: exit code " << run.exitCode << ", signal " << run.signalled;
    EXPECT_FALSE(run.facts.contains(QStringLiteral("script_went_on")));
    EXPECT_FALSE(SafeFile::existsAsItem(inst.socket));
    expectStored(inst);
}

// True once the process that pidfd refers to has ended, within timeoutMs; closes pidfd.
bool endsWithin(int pidfd, int timeoutMs)
{
    if (pidfd < 0) {
        ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
        return false;
    }
    pollfd p {pidfd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    return ready == 1;
}

// The program in the foreground of an interactive shell on a terminal that is then closed: the
// shell passes the hang-up on to its job and exits, and the terminal's own hang-up follows, two
// SIGHUPs a few milliseconds apart. The terminal here is a pseudo-terminal whose master side
// this test holds and closes; the program, orphaned by the shell, is waited for as this
// process's own (a child subreaper). Returns how the program ended (waitpid's status), or -1.
int closeTheTerminalUnderTheProgram(const Installation& inst)
{
    QMap<QString, QString> extra = Installation::userLanguage();
    extra.insert(QStringLiteral("QV_SIGNAL_STATE"), QStringLiteral("idle"));
    extra.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
    std::vector<QByteArray> envText;
    for (const QString& entry : E2E::childEnvironment(inst.dataHome, extra).toStringList())
        envText.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray commandLine;
    for (const QString& word : E2E::phaseCommand(QStringLiteral("signalled"), inst.package))
        commandLine += '\'' + word.toLocal8Bit() + "' ";
    commandLine += '\n';

    int master = -1;
    const pid_t shell = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (shell < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return -1;
    }
    if (shell == 0) {
        const char* const argv[] = {"bash", "--norc", "--noprofile", "-i", nullptr};
        ::execve("/bin/bash", const_cast<char* const*>(argv), envp.data());
        ::_exit(127);
    }
    const auto shellGone = qScopeGuard([shell] {
        ::kill(shell, SIGKILL);
        ::waitpid(shell, nullptr, 0);
    });
    if (::write(master, commandLine.constData(), static_cast<size_t>(commandLine.size())) != commandLine.size()) {
        ADD_FAILURE() << "the command line was not typed";
        ::close(master);
        return -1;
    }

    // The terminal's output until the program is ready (lines end in "\r\n" there).
    QByteArray output;
    QElapsedTimer limit;
    limit.start();
    while (!output.contains("qv:ready=") && limit.elapsed() < 60000) {
        pollfd p {master, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char bytes[4096];
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n <= 0)
            break;
        output.append(bytes, n);
    }
    const qsizetype at = output.indexOf("qv:pid=") + 7;
    const pid_t program = static_cast<pid_t>(output.mid(at, output.indexOf('\r', at) - at).toInt());
    if (!output.contains("qv:ready=") || !output.contains("qv:accepted=1") || program <= 0) {
        ADD_FAILURE() << "the program did not get ready:\n" << output.toStdString();
        ::close(master);
        return -1;
    }

    // Both are watched from before the terminal closes: the shell exits on the hang-up and the
    // program, orphaned by it, becomes this process's child.
    const int shellEnd = static_cast<int>(::syscall(SYS_pidfd_open, shell, 0));
    const int programEnd = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
    ::close(master);   // the terminal closed
    const bool shellEnded = endsWithin(shellEnd, 30000);
    const bool programEnded = endsWithin(programEnd, 30000);
    int status = 0;
    if (!shellEnded || !programEnded || ::waitpid(program, &status, 0) != program) {
        ::kill(program, SIGKILL);
        ADD_FAILURE() << "the " << (shellEnded ? "program" : "shell") << " did not end";
        return -1;
    }
    return status;
}

// The two SIGHUPs come together only when the first has been taken before the second comes;
// else the system merges them into one. Five terminals make the pair all but certain.
TEST(EndedBySignalInATerminal, TheTerminalClosedUnderAnInteractiveShell)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto noSubreaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        Installed inst;
        ASSERT_FALSE(testing::Test::HasFailure());
        const int status = closeTheTerminalUnderTheProgram(inst);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
        EXPECT_FALSE(SafeFile::existsAsItem(inst.socket));
        expectStored(inst);
    }
}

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
        Installed inst;
        ASSERT_FALSE(testing::Test::HasFailure());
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
        EXPECT_TRUE(endedByOneOf(run, {SIGTERM})) << "exit code " << run.exitCode << ", signal " << run.signalled;
        if (r.waitedFor) {
            EXPECT_LT(endedAfter, r.limitMs / 2) << "the end waited beyond the calibration's own end";
            EXPECT_EQ(run.facts.value("resets_at_end"), "2");
        } else {
            EXPECT_EQ(run.facts.value("resets_at_end"), "0") << "the instrument was reset while it calibrated";
        }
        EXPECT_FALSE(SafeFile::existsAsItem(inst.socket));
        expectStored(inst);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return E2E::runPhaseOrTests(argc, argv, runChild);
}
