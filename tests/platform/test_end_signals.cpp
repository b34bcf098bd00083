// The system's end signals taken as a request to quit: the first runs the end in the event
// loop, the ones that follow are part of that end until it has run for a while, then one
// forces it; SIGHUP and SIGINT that the program's parent left ignored stay ignored; the
// process ends by the signal once its own end is done.
#include "platform/endsignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>

namespace {

struct sigaction actionOf(int signal)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now;
}

void setAction(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Lets the event loop run until cond holds or 30 s have passed.
template <typename Cond> bool waitFor(Cond cond)
{
    QElapsedTimer limit;
    limit.start();
    while (!cond() && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return cond();
}

TEST(EndSignals, EachRunsTheEndOnceInTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QList<int> ends;
        ASSERT_TRUE(Platform::CatchEndSignals([&ends](int s) { ends << s; }));
        ASSERT_EQ(::raise(signal), 0);
        // Not in the handler: the end waits for the event loop.
        EXPECT_TRUE(ends.isEmpty());
        EXPECT_EQ(Platform::EndSignal(), signal);
        EXPECT_TRUE(waitFor([&ends] { return !ends.isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(ends, QList<int>{signal});
        Platform::ReleaseEndSignals();
        EXPECT_EQ(Platform::EndSignal(), 0);
        EXPECT_EQ(actionOf(signal).sa_handler, SIG_DFL);
    }
}

// A session's stop sends SIGTERM and SIGHUP at once, a closed terminal two SIGHUPs: the
// signals that follow the first, of any kind and in any number, are one end with it.
TEST(EndSignals, SignalsThatFollowArePartOfTheEnd)
{
    QList<int> ends;
    ASSERT_TRUE(Platform::CatchEndSignals([&ends](int s) { ends << s; }));
    for (const int signal : {SIGHUP, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGINT})
        ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(Platform::EndSignal(), SIGHUP);
    EXPECT_TRUE(waitFor([&ends] { return !ends.isEmpty(); }));
    ::raise(SIGTERM);   // while the end runs
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, QList<int>{SIGHUP});
    Platform::ReleaseEndSignals();
}

// An end that does not finish can be forced: a signal once the end has run for
// EndForcedAfterMs takes its default action, whatever the first signal was.
TEST(EndSignals, ASignalOnceTheEndHasRunAWhileForcesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int forcing : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(forcing);
        EXPECT_EXIT(
            {
                Platform::EndForcedAfterMs = 600000;
                Platform::CatchEndSignals([](int) {});
                ::raise(SIGTERM);   // the end has not run yet: the program is ending
                ::raise(forcing);   // part of the end
                // The end has now run for longer than the limit.
                Platform::EndForcedAfterMs = 0;
                ::raise(forcing);
                std::exit(0);
            },
            testing::KilledBySignal(forcing), "");
    }
}

// A death test's child runs this program's main again and dies by its signal before any
// destructor runs: it makes no user folders of its own, so a test run leaves the temporary
// folder as it found it.
TEST(EndSignals, ADeathTestsChildLeavesNothingInTheTemporaryFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));   // the child's temporary folder
    EXPECT_EXIT(::raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    // The child runs this test up to its death and so makes a folder like "temporary" in it too,
    // removed with it; the user folders are what main makes.
    EXPECT_EQ(QDir(temporary.path()).entryList({QStringLiteral("quorvanel-test-user-*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// Once the program's own end is done, the process ends by the signal that ended it, also when
// the thread has it blocked.
TEST(EndSignals, TheProcessEndsByTheSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                bool ended = false;
                Platform::CatchEndSignals([&ended](int) { ended = true; });
                ::raise(signal);
                if (!waitFor([&ended] { return ended; }))
                    std::exit(2);
                const int taken = Platform::EndSignal();
                Platform::ReleaseEndSignals();
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, taken);
                pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
                Platform::EndBySignal(taken);
            },
            testing::KilledBySignal(signal), "");
    }
}

// A program started with nohup, or in the background of a non-interactive shell, keeps SIGHUP
// or SIGINT ignored; SIGTERM is taken all the same.
TEST(EndSignals, SignalsIgnoredAtStartStayIgnored)
{
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        setAction(signal, SIG_IGN);
    QList<int> ends;
    ASSERT_TRUE(Platform::CatchEndSignals([&ends](int s) { ends << s; }));
    EXPECT_EQ(actionOf(SIGHUP).sa_handler, SIG_IGN);
    EXPECT_EQ(actionOf(SIGINT).sa_handler, SIG_IGN);
    EXPECT_NE(actionOf(SIGTERM).sa_handler, SIG_IGN);
    ::raise(SIGHUP);
    ::raise(SIGINT);
    EXPECT_EQ(Platform::EndSignal(), 0);
    ::raise(SIGTERM);
    EXPECT_TRUE(waitFor([&ends] { return !ends.isEmpty(); }));
    EXPECT_EQ(ends, QList<int>{SIGTERM});
    Platform::ReleaseEndSignals();
    // Given back as they were.
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EQ(actionOf(signal).sa_handler, SIG_IGN);
        setAction(signal, SIG_DFL);
    }
}

} // namespace
