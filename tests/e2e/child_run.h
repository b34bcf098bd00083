// Runs this test program again as a child process in one phase of a whole-program test and
// collects what it reports as "qv:key=value" lines ("message" lines in order, the last value
// of every other key). The child side reports with say() and is entered through
// runPhaseOrTests() in main().
#pragma once

#include "main_window/install.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace E2E {

// ---- child side -------------------------------------------------------------------------

// One "qv:key=value" line; line ends in the value travel as "\r" and "\n" so that a message
// stays on its line.
inline void say(const char* key, const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::printf("qv:%s=%s\n", key, v.toUtf8().constData());
    std::fflush(stdout);
}
inline void say(const char* key, bool value) { say(key, QString::number(value ? 1 : 0)); }
inline void say(const char* key, int value) { say(key, QString::number(value)); }

// The child's program as main() sets it up, with its package in the folder given and every
// message box reported as a "message" line and answered OK. Runs once the application object
// exists.
// How many message boxes the child has shown so far.
inline int messagesShown = 0;

inline void setUpChildProgram(const QString& package)
{
    Platform::packageFolderOverride = package;
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall& call) {
        ++messagesShown;
        say("message", call.text);
        return Platform::MsgOK;
    };
}

// How often the simulated instrument of the package was called with exactly this call line
// (its call log, e.g. "I1_SetOption Reset=All"); -1 without the simulator.
inline int simulatorCalls(const QString& package, const QString& call)
{
    QLibrary sim(package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
    auto log = reinterpret_cast<const char* (*)()>(sim.resolve("I1SIM_CallLog"));
    if (!log)
        return -1;
    return static_cast<int>(QString::fromUtf8(log()).split(QLatin1Char('\n')).count(call));
}

// How often the instrument was reset.
inline int simulatorResets(const QString& package)
{
    return simulatorCalls(package, QStringLiteral("I1_SetOption Reset=All"));
}

using PhaseRunner = std::function<int(const QString& phase, const QString& package, int argc, char** argv)>;

// main() of a whole-program test: with "--phase <name> --package <folder>" this is a child
// and runs that phase; otherwise it runs the tests, offscreen, in user folders of their own.
inline int runPhaseOrTests(int argc, char** argv, const PhaseRunner& runChild)
{
    for (int i = 1; i + 3 < argc; ++i) {
        if (QByteArray(argv[i]) == "--phase" && QByteArray(argv[i + 2]) == "--package")
            return runChild(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 3]), argc, argv);
    }
    const TestSupport::OwnUserFolders folders(argc, argv);   // the children's too
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ---- parent side ------------------------------------------------------------------------

struct ChildRun {
    int exitCode = -1;   // -2 after a crash, -1 after a time-out
    int signalled = 0;   // after a crash, the signal that ended the child
    QMap<QString, QString> facts;
    QStringList messages;
    QString standardError;
};

// The environment of a child phase: the data home given, the offscreen platform and the
// extra variables.
inline QProcessEnvironment childEnvironment(const QString& dataHome, const QMap<QString, QString>& extraEnvironment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = extraEnvironment.constBegin(); it != extraEnvironment.constEnd(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// The command line that runs this test program in one phase.
inline QStringList phaseCommand(const QString& phase, const QString& package)
{
    return {QCoreApplication::applicationFilePath(), QStringLiteral("--phase"), phase, QStringLiteral("--package"), package};
}

// One phase running in the background, with the package and data home given;
// extraEnvironment is added to the child's environment, and inChild runs in the child process
// before the program (as a shell sets the child's signal actions up). With a launcher (a shell
// and its arguments), the launcher runs and is given the phase's command line as its further
// arguments. Its report is read as it comes.
class RunningChild {
public:
    RunningChild(const QString& phase, const QString& package, const QString& dataHome,
                 const QMap<QString, QString>& extraEnvironment = {}, const std::function<void()>& inChild = nullptr,
                 const QStringList& launcher = {})
    {
        if (inChild)
            p_.setChildProcessModifier(inChild);
        p_.setProcessEnvironment(childEnvironment(dataHome, extraEnvironment));
        const QStringList command = launcher + phaseCommand(phase, package);
        p_.start(command.first(), command.mid(1));
    }
    ~RunningChild()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }

    // True once the child has reported key; false when it ended or the limit passed first.
    bool waitFor(const char* key, int timeoutMs)
    {
        QElapsedTimer since;
        since.start();
        for (;;) {
            collect();
            if (run_.facts.contains(QLatin1String(key)))
                return true;
            if (p_.state() == QProcess::NotRunning || since.elapsed() >= timeoutMs)
                return false;
            p_.waitForReadyRead(static_cast<int>(timeoutMs - since.elapsed()));
        }
    }

    // Sends the child a signal.
    void signal(int number) { ::kill(static_cast<pid_t>(p_.processId()), number); }
    // Sends it to the child's process group, as a terminal sends Ctrl+C to its foreground job
    // (the child made the group its own).
    void signalGroup(int number) { ::kill(-static_cast<pid_t>(p_.processId()), number); }
    // False when the child ends within timeoutMs; true when it is still running then.
    bool runsFor(int timeoutMs) { return !p_.waitForFinished(timeoutMs); }

    // Kills the child as a user or the system would, without its cleaning up.
    void kill()
    {
        p_.kill();
        p_.waitForFinished();
    }

    // Waits for the end and gives everything the child reported.
    ChildRun finish(int timeoutMs = 120000)
    {
        if (!p_.waitForFinished(timeoutMs)) {
            p_.kill();
            p_.waitForFinished();
            collect();
            run_.exitCode = -1;
            return run_;
        }
        collect();
        run_.exitCode = p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -2;
        run_.signalled = p_.exitStatus() == QProcess::NormalExit ? 0 : p_.exitCode();
        // A sanitizer's report fails the test whatever end the phase expects: a leak ends the
        // child with 1, as some phases end anyway.
        if (run_.standardError.contains(QLatin1String("Sanitizer")))
            ADD_FAILURE() << "the child reported a fault:\n" << run_.standardError.toStdString();
        return run_;
    }

private:
    void collect()
    {
        run_.standardError += QString::fromLocal8Bit(p_.readAllStandardError());
        pending_ += p_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            if (!line.startsWith(QStringLiteral("qv:")))
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = line.mid(3, eq - 3);
            const QString value = line.mid(eq + 1);
            if (key == QStringLiteral("message"))
                run_.messages << value;
            else
                run_.facts.insert(key, value);
        }
    }

    QProcess p_;
    QByteArray pending_;
    ChildRun run_;
};

// Runs one phase to its end with the package and data home given; extraEnvironment is added
// to the child's environment.
inline ChildRun startChild(const QString& phase, const QString& package, const QString& dataHome,
                           const QMap<QString, QString>& extraEnvironment = {})
{
    return RunningChild(phase, package, dataHome, extraEnvironment).finish(120000);
}

} // namespace E2E
