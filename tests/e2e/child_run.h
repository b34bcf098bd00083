// Runs this test program again as a child process in one phase of a whole-program test and
// collects what it reports as "qv:key=value" lines ("message" lines in order, the last value
// of every other key). The child side reports with say() and is entered through
// runPhaseOrTests() in main().
#pragma once

#include "main_window/install.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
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
inline void setUpChildProgram(const QString& package)
{
    Platform::packageFolderOverride = package;
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall& call) {
        say("message", call.text);
        return Platform::MsgOK;
    };
}

using PhaseRunner = std::function<int(const QString& phase, const QString& package, int argc, char** argv)>;

// main() of a whole-program test: with "--phase <name> --package <folder>" this is a child
// and runs that phase; otherwise it runs the tests, offscreen.
inline int runPhaseOrTests(int argc, char** argv, const PhaseRunner& runChild)
{
    for (int i = 1; i + 3 < argc; ++i) {
        if (QByteArray(argv[i]) == "--phase" && QByteArray(argv[i + 2]) == "--package")
            return runChild(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 3]), argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ---- parent side ------------------------------------------------------------------------

struct ChildRun {
    int exitCode = -1;   // -2 after a crash, -1 after a time-out
    QMap<QString, QString> facts;
    QStringList messages;
};

// Runs one phase with the package and data home given; extraEnvironment is added to the
// child's environment.
inline ChildRun startChild(const QString& phase, const QString& package, const QString& dataHome,
                           const QMap<QString, QString>& extraEnvironment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = extraEnvironment.constBegin(); it != extraEnvironment.constEnd(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--phase"), phase, QStringLiteral("--package"), package});
    ChildRun run;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    for (const QByteArray& raw : p.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (!line.startsWith(QStringLiteral("qv:")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.mid(3, eq - 3);
        const QString value = line.mid(eq + 1);
        if (key == QStringLiteral("message"))
            run.messages << value;
        else
            run.facts.insert(key, value);
    }
    return run;
}

} // namespace E2E
