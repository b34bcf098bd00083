// Runs this test program again as a child process in one phase of a whole-program test and
// collects what it reports as "qv:key=value" lines ("message" lines in order, the last value
// of every other key).
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace E2E {

struct ChildRun {
    int exitCode = -1;   // -2 after a crash, -1 after a time-out
    QMap<QString, QString> facts;
    QStringList messages;
};

inline ChildRun startChild(const QString& phase, const QString& package, const QString& dataHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
