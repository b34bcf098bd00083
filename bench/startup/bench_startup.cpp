// Start-up benchmark: starts each program many times and measures the time from process
// start to its "ready" line, printed at the first painted frame of its main window (the
// first expose, painted and flushed: bench/painted.h, the same for all three programs). The
// program starts as on any day after the first: its preferences complete, so no first-run
// window is asked for. Each run starts the three programs in turn; the runs come in rounds.
//   bench_startup [runs per round] [home]
// The children run offscreen, or on the platform this program's QT_QPA_PLATFORM names (xcb
// with a DISPLAY: an X display). With a home folder given, the prepared data folder is kept
// there, so a profiler can start the program the same way:
//   XDG_DATA_HOME=home QT_QPA_PLATFORM=offscreen bench_startup_quorvanel
//
// Besides the bare window it starts a Qt window that shows text (one titled group box and a
// label), which pays the font configuration, the font database and the first font engines
// like any window with text; the program is held against that one.
//
// Instructions to "ready" (callgrind --separate-threads=yes --dump-before=fflush, offscreen):
//   window with text: 75.9 M on its one thread, of which 28.0 M the font configuration
//   (FcInit), 15.4 M loading and linking the libraries, 17.5 M the first frame (11.1 M of it
//   Fusion's group box frame image, whose read loads all nine image-format plugins).
//   program: 77.2 M on the main thread (87.5 M before its style drew the group box frame
//   without the plugins) and 29.2 M on the thread that loads the font configuration beside
//   it: 19 M the libraries, 21 M the main window's controls (13 M the first group box title:
//   font database and first engine), 4 M the Open event, 28 M the first frame (glyphs of its
//   fonts and sizes 11.5 M, text layout 7 M).
// Times (load 35-45 on 8 cores, so every figure is many times a quiet machine's; medians of
// 50 runs in 5 rounds of 10): program / window with text 1.01 offscreen (rounds 0.88-1.32)
// and 1.02 on Xvfb with openbox (0.88-1.25); before the group box change 1.45 and 1.17.
// Under such load the second thread gains nothing; on a quiet machine it runs beside the
// GUI library's start.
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
