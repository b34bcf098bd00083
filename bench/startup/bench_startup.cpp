// Start-up benchmark: starts each program offscreen many times and measures the time from
// process start to its "ready" line (main window shown). The program starts as on any day
// after the first: its preferences complete, so no first-run window is asked for.
//   bench_startup [runs]
//
// Figures (offscreen, 8-core machine shared with other builds, load 10-30; medians of 20):
//   ratio before deferring the image-format plugins: 2.67, 2.18, 2.59 (min 23.6-26.4 ms,
//   bare 9.5-10.3 ms); after: 1.86, 2.04, 2.06, 2.18, 2.22 (min 19.8-22.1 ms, bare 9.6-10.0).
//   Instructions to "ready" (callgrind --dump-before=fflush): bare 17.1 M; program 90.3 M
//   before, 76.4 M after. Of the 76.4 M, 21 M are loading and linking the libraries and
//   ~49 M the main window's first font metric, which builds the font database (FcInit alone
//   28 M) and five font engines: work any window with text needs before it can be laid out.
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
