// Benchmark (not a test): the time from the poll of the measuring dialog that finds the
// instrument's button pressed for the last row of a 72-patch chart (24 patches in 3 rows) to
// the verdict painted on the main window: the row read from the simulated instrument bound
// by the real kit, the evaluation, and the frame of the shown main window that holds the
// verdict, flushed (bench/painted.h). Its floor is one whole frame of the same main window
// (every control painted again and flushed), timed in the same runs, in turn with it.
// The main window and the measuring dialog are shown as a user has them, on the platform
// QT_QPA_PLATFORM names (offscreen when unset; xcb with a DISPLAY for an X display).
#include "app_shell/app.h"
#include "bench/figures.h"
#include "bench/painted.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "main_window/install.h"
#include "main_window/mainwindow.h"
#include "main_window/measurewindow.h"
#include "platform/platform.h"
#include "support/controls.h"
#include "support/measured_chart.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using TestSupport::control;

constexpr int rounds = 5;
constexpr int runsPerRound = 11;
constexpr int runs = rounds * runsPerRound;
constexpr double waitLimitMs = 10000;
const QString chartName = QStringLiteral("Quorvanel ISO V3 - ISO Coated v2 (ECI)");

int fail(const char* what)
{
    std::fprintf(stderr, "bench_measuring: %s\n", what);
    return 1;
}

// Runs the event loop until done() holds, without sleeping (the caller may be timing it);
// false after waitLimitMs.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > waitLimitMs)
            return false;
        QApplication::processEvents();
    }
    return true;
}

bool exposed(QWidget* w)
{
    return w->windowHandle() && w->windowHandle()->isExposed();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());

    // A package of our own: the build's simulated instrument and factory charts.
    QTemporaryDir dir;
    const QString built = QStringLiteral(QV_BENCH_PACKAGE_DIR);
    const QString package = dir.path() + QStringLiteral("/Quorvanel");
    QDir().mkpath(package + QStringLiteral("/Frameworks/i1C.framework"));
    QFile::link(built + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"),
                package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
    QDir().mkpath(dir.path() + QStringLiteral("/data/Quorvanel/Charts"));
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    Platform::packageFolderOverride = package;
    for (QDirIterator it(built + QStringLiteral("/Resources/Charts"), QDir::Files); it.hasNext();) {
        const QString f = it.next();
        QFile::copy(f, App::chartsFolder() + QLatin1Char('/') + QFileInfo(f).fileName());
    }
    Platform::beepHandler = [] {};
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall&) { return Platform::MsgOK; };

    TestSupport::resetColourState();
    ColourManager::yieldHook = &App::yield;
    installMainWindowSubsystem();
    if (!I1CModul::i1initialise())
        return fail("the simulated instrument cannot be bound");

    App::buildtargetlist();
    QString file;
    for (int i = 0; i < ColourManager::knowncharts; ++i) {
        if (ColourManager::chartnames.at(i) == chartName)
            file = ColourManager::chartfilenames.at(i);
    }
    if (file.isEmpty())
        return fail("no factory chart \"Quorvanel ISO V3 - ISO Coated v2 (ECI)\"");
    ColourManager::currenttarget = file;
    ColourManager::printers.at(0) = QStringLiteral("Proofer One");
    ColourManager::totalprinters = 1;
    ColourManager::currentprinter = ColourManager::printers.at(0);
    class mainwindow* mw = mainwindow();
    control<QTimer>(mw, "Timer1")->stop();
    mw->updatelists();
    mw->updatemainwindow();
    if (ColourManager::numpatchesintarget != 72 || ColourManager::targetnumrows != 3)
        return fail("the chart is not 24 x 3 patches");

    // The instrument: three scans per run, the button pressed as soon as it is polled.
    QString script = QStringLiteral("serial QV1234567\npress-after 0\n");
    for (int r = 0; r < runs; ++r) {
        for (int row = 1; row <= 3; ++row)
            script += QStringLiteral("scan chart \"%1\" row %2 noise 0.3 seed %3\n").arg(file).arg(row).arg(r * 3 + row);
    }
    QFile scriptFile(App::userFolder() + QStringLiteral("/instrument-simulator.txt"));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0)
        return fail("cannot write the instrument script");
    scriptFile.close();
    if (I1CModul::I1Calibrate() != 0)
        return fail("the instrument did not calibrate");
    mw->ali1Connected = true;
    App::calibclosed = true;

    // The main window on screen, as the user has it while measuring.
    mw->show();
    if (!spinUntil([mw] { return exposed(mw); }))
        return fail("the main window was not exposed");
    QLabel* verdict = control<QLabel>(mw, "PassFail");

    // The clock runs from before the poll; the watches note when the frame holding the
    // painted verdict, or the whole main window, has been flushed.
    QElapsedTimer clock;
    double verdictPainted = -1, framePainted = -1;
    const QString pass = QStringLiteral("Pass");
    PaintWatch verdictWatch([verdict, &pass](QObject* o) { return o == verdict && verdict->text() == pass; },
                            [&] { verdictPainted = clock.nsecsElapsed() / 1e6; });
    bool timingFrame = false;
    PaintWatch frameWatch(
        [mw, &timingFrame](QObject* o) {
            const auto* w = qobject_cast<QWidget*>(o);
            return timingFrame && w && w->window() == mw;
        },
        [&] { framePainted = clock.nsecsElapsed() / 1e6; });

    RoundFigures figures({"verdict painted", "verdict set", "main window frame"});
    for (int r = 0; r < runs; ++r) {
        class measurewindow* w = measurewindow();
        // The benchmark makes the dialog's polls itself.
        control<QTimer>(w, "detector")->stop();
        if (!spinUntil([w] { return exposed(w); }))
            return fail("the measuring dialog was not exposed");
        w->Measure();
        w->Measure();
        if (ColourManager::currentrow != 3)
            return fail("rows 1 and 2 were not read");
        if (verdict->text() == pass)
            return fail("the verdict of the last run is still shown");

        // The floor: one whole frame of the main window.
        QApplication::processEvents();
        timingFrame = true;
        framePainted = -1;
        clock.start();
        // The window itself and each control: an update of the window alone repaints none
        // of the controls that cover it.
        for (QWidget* c : mw->findChildren<QWidget*>())
            c->update();
        mw->update();
        if (!spinUntil([&] { return framePainted >= 0; }))
            return fail("the main window was not painted");
        timingFrame = false;
        QApplication::processEvents();

        verdictPainted = -1;
        clock.start();
        w->detector_Action();   // the poll that sees the press of the last row
        const double verdictSet = clock.nsecsElapsed() / 1e6;
        if (!ColourManager::finished || verdict->text() != pass)
            return fail("the last row did not end in a Pass");
        if (!spinUntil([&] { return verdictPainted >= 0; }))
            return fail("the verdict was not painted");
        figures.add(r / runsPerRound, {verdictPainted, verdictSet, framePainted});
        QApplication::processEvents();
    }
    std::printf("%s; the measuring dialog's poll that finds the last row of a 72-patch chart pressed, to the "
                "verdict painted on the main window; %d rounds of %d runs\n",
                qPrintable(QGuiApplication::platformName()), rounds, runsPerRound);
    std::printf("floor: one whole frame of the main window, painted and flushed, in each run before the last row\n");
    figures.print({{0, 2}, {1, 2}});
    std::printf("target: verdict painted under 5 ms (median %.2f ms)\n", figures.median(0));
    Platform::packageFolderOverride.clear();
    return 0;
}
