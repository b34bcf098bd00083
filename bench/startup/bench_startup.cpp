// Start-up benchmark: starts each program offscreen many times and measures the time from
// process start to its "ready" line (main window shown). The program starts as on any day
// after the first: its preferences complete, so no first-run window is asked for.
//   bench_startup [runs] [home]
// With a home folder given, the prepared data folder is kept there, so a profiler can start
// the program the same way: XDG_DATA_HOME=home QT_QPA_PLATFORM=offscreen bench_startup_quorvanel
//
// Besides the bare window it starts a Qt window that shows text (one titled group box and a
// label), which pays the font configuration, the font database and the first font engines
// like any window with text; the two extra ratios show how much of the gap that alone is.
//
// Figures (offscreen, 8-core machine shared with other builds, load 4-7; medians of 30):
//   before deferring the image-format plugins the ratio was 2.18-2.67; after, 1.86-2.22.
//   Instructions to "ready" (callgrind --dump-before=fflush, main thread): bare 17.4 M;
//   program 90.3 M before, 76.4 M after deferring the plugins, 48.6 M once the font
//   configuration (28.4 M, FcInit) is loaded on a second thread while the GUI library
//   starts. Of the 48.6 M, 19 M are loading and linking the libraries, 15 M the font
//   database and first engine that the first group box title needs before it can be laid
//   out, 4 M the controls' fonts and 4 M the Open event (preferences saved, window shown).
//   Times (six runs of 30): bare 13.5-15.6 ms, window with text 21.6-24.1 ms (1.54-1.65 x
//   bare), program 30-35 ms (1.97-2.36 x bare, 1.28-1.48 x the window with text). Offscreen the GUI library's start
//   is too short for the second thread to gain time; on an X display (xcb, process start to
//   exit, perf stat -r 20) the program took 83-98 ms with it and 97-99 ms without.
#include "bench/figures.h"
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

double startOnce(const QString& program, const QString& platform, const QString& dataHome, bool* ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    constexpr int rounds = 5;
    QTemporaryDir temporaryHome;
    const QString homePath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporaryHome.path();
    QDir().mkpath(homePath);
    // This program is not a GUI one: its own platform setting is the children's.
    const QString platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                 ? QStringLiteral("offscreen")
                                 : qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString quorvanel = QStringLiteral(QV_BENCH_QUORVANEL);
    const QString bare = QStringLiteral(QV_BENCH_BARE);
    const QString text = QStringLiteral(QV_BENCH_TEXT);

    // First start: folders and factory charts; then the preferences a user has after it.
    bool ok = false;
    startOnce(quorvanel, platform, homePath, &ok);
    if (!completePreferences().saveTo(homePath + QStringLiteral("/Quorvanel/Preferenced181")))
        return 1;
    startOnce(bare, platform, homePath, &ok);   // warm the caches of all three
    startOnce(text, platform, homePath, &ok);
    startOnce(quorvanel, platform, homePath, &ok);

    RoundFigures figures({"bare", "text", "Quorvanel"});
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < runs; ++i) {
            std::vector<double> run;
            for (const QString& program : {bare, text, quorvanel}) {
                run.push_back(startOnce(program, platform, homePath, &ok));
                if (!ok)
                    return 1;
            }
            figures.add(round, run);
        }
    }
    std::printf("%s, process start to the main window's first painted frame; %d rounds of %d runs, one start of "
                "each program in turn\n",
                qPrintable(platform), rounds, runs);
    std::printf("bare: an empty Qt window; text: a Qt window with a titled group box and a bold label\n");
    figures.print({{2, 1}, {2, 0}, {1, 0}});
    std::printf("target: Quorvanel / text <= 1.2\n");
    return 0;
}
