// Benchmark (not a test): the time from the press of the instrument's button for the last
// row of a 72-patch chart (24 patches in 3 rows) to the verdict shown on the main window,
// through the measuring dialog's 10 ms poll, the simulated instrument bound by the real
// kit, the row reading and the evaluation. Prints the median over the runs.
#include "app_shell/app.h"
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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using TestSupport::control;

constexpr int runs = 51;
const QString chartName = QStringLiteral("Quorvanel ISO V3 - ISO Coated v2 (ECI)");

int fail(const char* what)
{
    std::fprintf(stderr, "bench_measuring: %s\n", what);
    return 1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

    std::vector<double> set, shown;
    for (int r = 0; r < runs; ++r) {
        class measurewindow* w = measurewindow();
        w->Measure();
        w->Measure();
        if (ColourManager::currentrow != 3)
            return fail("rows 1 and 2 were not read");
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        w->detector_Action();   // the poll that sees the press of the last row
        const double verdictSet = clock.nsecsElapsed() / 1e6;
        mw->repaint();          // the verdict on screen
        const double verdictShown = clock.nsecsElapsed() / 1e6;

        if (!ColourManager::finished || control<QLabel>(mw, "PassFail")->text() != QStringLiteral("Pass"))
            return fail("the last row did not end in a Pass");
        set.push_back(verdictSet);
        shown.push_back(verdictShown);
        QApplication::processEvents();
    }
    std::printf("last row's button press to verdict, 72-patch chart, %d runs\n", runs);
    std::printf("  verdict set:   median %.2f ms (min %.2f, max %.2f)\n", median(set),
                *std::min_element(set.begin(), set.end()), *std::max_element(set.begin(), set.end()));
    std::printf("  verdict shown: median %.2f ms (min %.2f, max %.2f)\n", median(shown),
                *std::min_element(shown.begin(), shown.end()), *std::max_element(shown.begin(), shown.end()));
    std::printf("  target: under 20 ms\n");
    Platform::packageFolderOverride.clear();
    return 0;
}
