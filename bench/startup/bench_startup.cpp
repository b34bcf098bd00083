// Start-up benchmark: starts each program offscreen many times and measures the time from
// process start to its "ready" line (main window shown). The program starts as on any day
// after the first: its preferences complete, so no first-run window is asked for.
//   bench_startup [runs]
#include "support/preferences_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double startOnce(const QString& program, const QString& dataHome, bool* ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    QByteArray out;
    while (!out.contains("ready\n") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(30000);
    const QByteArray err = p.readAllStandardError();
    *ok = out.contains("ready\n") && !err.contains("message:");
    if (!*ok)
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), err.constData());
    return ms;
}

struct Stats {
    double median, min, max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// A complete main preferences file: one proofer, the ISO Coated v2 chart.
BinaryWriter completePreferences()
{
    TestSupport::StoredPreferences prefs;
    prefs.company = QStringLiteral("Benchmark Ltd");
    return prefs.writer();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir home;
    const QString quorvanel = QStringLiteral(QV_BENCH_QUORVANEL);
    const QString bare = QStringLiteral(QV_BENCH_BARE);

    // First start: folders and factory charts; then the preferences a user has after it.
    bool ok = false;
    startOnce(quorvanel, home.path(), &ok);
    if (!completePreferences().saveTo(home.path() + QStringLiteral("/Quorvanel/Preferenced181")))
        return 1;
    startOnce(bare, home.path(), &ok);   // warm the caches of both

    std::vector<double> q, b;
    for (int i = 0; i < runs; ++i) {
        b.push_back(startOnce(bare, home.path(), &ok));
        if (!ok)
            return 1;
        q.push_back(startOnce(quorvanel, home.path(), &ok));
        if (!ok)
            return 1;
    }
    const Stats sq = stats(q), sb = stats(b);
    std::printf("runs: %d each, offscreen, process start to main window shown\n", runs);
    std::printf("bare Qt window : median %7.1f ms  (min %7.1f, max %7.1f)\n", sb.median, sb.min, sb.max);
    std::printf("Quorvanel      : median %7.1f ms  (min %7.1f, max %7.1f)\n", sq.median, sq.min, sq.max);
    std::printf("ratio (medians): %.2f\n", sq.median / sb.median);
    return 0;
}
