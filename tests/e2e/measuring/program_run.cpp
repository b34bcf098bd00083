/*
 * Builds a throwaway copy of the build's application package and user data folder inside a
 * temporary directory, points XDG_DATA_HOME and the Platform hooks at it, and then runs the real
 * start-up routine in this process. The constructor prepares everything before run() is called,
 * and the destructor clears the hooks and restores XDG_DATA_HOME. Inside run(), three timers share
 * the program's event loop: one starts the scenario once start-up has opened, one reactivates the
 * front window, and a watchdog ends the loop with 99. The scenario drives windows through the
 * static helpers and waitFor, which gives up early once the watchdog has fired.
 */
#include "program_run.h"

#include "app_shell/app.h"
#include "app_shell/app_startup.h"
#include "colour_engine/colourmanager.h"
#include "main_window/install.h"
#include "main_window/mainwindow.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "setup_windows/install.h"
#include "setup_windows/setdefaultswindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace E2E {

namespace {

// The build's application package: its resources and the simulated instrument library.
QString buildPackage()
{
    // A non-empty QV_PACKAGE_DIR overrides the folder compiled in as QV_E2E_PACKAGE_DIR.
    const QByteArray fromEnvironment = qgetenv("QV_PACKAGE_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(QV_E2E_PACKAGE_DIR) : QString::fromLocal8Bit(fromEnvironment);
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The target keeps the path below from: with from "/b/Resources", the source
        // "/b/Resources/Charts/x" goes to to + "/Charts/x".
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so a file that already exists at the target also throws
        // here.
        if (!QFile::copy(source, target))
            throw std::runtime_error("cannot copy " + source.toStdString());
    }
}

} // namespace

ProgramRun::ProgramRun()
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    const QString package = dir_.path() + QStringLiteral("/Quorvanel");
    const QString built = buildPackage();
    const QString sdk = built + QStringLiteral("/Frameworks/i1C.framework/libi1C.so");
    // The library and the chart resources are both checked before anything is copied, so an
    // incomplete build fails with its path.
    if (!QFileInfo::exists(sdk) || !QFileInfo::exists(built + QStringLiteral("/Resources/Charts")))
        throw std::runtime_error("the build's package is incomplete: " + built.toStdString());
    QDir().mkpath(package + QStringLiteral("/bin"));
    QDir().mkpath(package + QStringLiteral("/Frameworks/i1C.framework"));
    copyTree(built + QStringLiteral("/Resources"), package + QStringLiteral("/Resources"));
    // Only Resources is copied; the simulator library is symlinked from the build's package.
    QFile::link(sdk, package + QStringLiteral("/Frameworks/i1C.framework/libi1C.so"));
    QDir().mkpath(dir_.path() + QStringLiteral("/data"));

    // Kept for the destructor, which unsets the variable when this saved value is empty.
    oldXdg_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
    Platform::packageFolderOverride = package;
    Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
    // The hooks capture this, so they must be cleared before the object dies, as the destructor
    // does.
    Platform::beepHandler = [this] { ++beeps; };
    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
        messages << call.text;
        // Every message box is recorded and answered as if OK were pressed.
        return Platform::MsgOK;
    };
    // The program's own quit, recorded.
    Platform::quitHandler = [this](int code) {
        quits.push_back(code);
        // Ending the event loop with the same code makes run() return it.
        QCoreApplication::exit(code);
    };
}

ProgramRun::~ProgramRun()
{
    Platform::packageFolderOverride.clear();
    Platform::preferredLanguagesHandler = nullptr;
    Platform::beepHandler = nullptr;
    Platform::msgBoxHandler = nullptr;
    Platform::quitHandler = nullptr;
    if (oldXdg_.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg_);
}

QString ProgramRun::userFolder() const
{
    return dir_.path() + QStringLiteral("/data/Quorvanel");
}

int ProgramRun::run(const std::function<void(ProgramRun&)>& scenario, int timeoutMs)
{
    // What main() does before the start-up routine.
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();

    // The kick timer keeps firing while a scenario's waitFor processes events, so this flag keeps
    // the scenario from starting twice.
    bool started = false;
    QTimer kick;
    kick.setInterval(20);
    QObject::connect(&kick, &QTimer::timeout, [&] {
        if (started || !Startup::opened())
            return;
        started = true;
        scenario(*this);
        // The user ends the program by closing the main window.
        class mainwindow* mw = mainwindowIfExists();
        // Closing the visible main window takes the program's own close path; without one, the
        // loop is ended directly with 0.
        if (mw && mw->isVisible())
            mw->close();
        else
            QCoreApplication::exit(0);
    });

    // The window manager's part: when a window closes, the front window becomes active.
    QTimer windowManager;
    windowManager.setInterval(50);
    QObject::connect(&windowManager, &QTimer::timeout, [] {
        // Acts only when no window is active: a modal dialog is preferred, then the main window if
        // it is shown and not minimized.
        if (QApplication::activeWindow())
            return;
        QWidget* front = QApplication::activeModalWidget();
        if (!front) {
            class mainwindow* mw = mainwindowIfExists();
            if (mw && mw->isVisible() && !mw->isMinimized())
                front = mw;
        }
        if (front)
            front->activateWindow();
    });

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
        // Set before exiting so a waitFor inside the scenario stops waiting at once.
        timedOut = true;
        QCoreApplication::exit(99);
    });

    kick.start();
    windowManager.start();
    watchdog.start(timeoutMs);
    // The timers are locals started before the event loop begins, so they live exactly as long as
    // this call.
    return Startup::run(*qApp);
}

bool ProgramRun::waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    // Including timedOut lets the wait end right after the watchdog fires, and the trailing check
    // then reports false.
    return QTest::qWaitFor([&] { return timedOut || cond(); }, timeoutMs) && !timedOut;
}

QWidget* ProgramRun::window(const char* objectName)
{
    // Only visible windows match, and the first one in topLevelWidgets order is returned.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String(objectName))
            return w;
    }
    return nullptr;
}

void ProgramRun::click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void ProgramRun::type(QWidget* field, const QString& text)
{
    QTest::keyClicks(field, text);
}

void ProgramRun::plugIn(const QString& script)
{
    QFile f(userFolder() + QStringLiteral("/instrument-simulator.txt"));
    // Truncate replaces any earlier script whole; failing to open or write throws.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script.toUtf8()) < 0)
        throw std::runtime_error("cannot write the instrument script");
}

QString ProgramRun::chartFile(const QString& displayName)
{
    // The count is clamped to 0..listSlots before indexing, so a negative count gives no
    // iterations and an empty name.
    const int n = std::clamp<int32_t>(ColourManager::knowncharts, 0, ColourManager::listSlots);
    for (int i = 0; i < n; ++i) {
        if (ColourManager::chartnames.at(i) == displayName)
            return ColourManager::chartfilenames.at(i);
    }
    return QString();
}

void ProgramRun::confirmFirstRun(const QString& chartDisplayName)
{
    if (!waitFor([] { return window("setdefaultswindow") != nullptr; }))
        throw std::runtime_error("the first-run window did not open");
    auto* w = static_cast<class setdefaultswindow*>(window("setdefaultswindow"));
    type(w->companyname, QStringLiteral("Quorvanel Test Ltd"));
    type(w->printername, QStringLiteral("Proofer One"));
    // findText gives -1 when the chart is not in the list.
    const int row = w->targetlist->findText(chartDisplayName);
    if (row < 0)
        throw std::runtime_error("no chart " + chartDisplayName.toStdString());
    w->targetlist->setCurrentIndex(row);
    // Taken before OK so the picture shows the filled-in fields.
    snapshot(QStringLiteral("01-first-run"), w);
    click(w->OK);
    if (!waitFor([] { return window("setdefaultswindow") == nullptr; }))
        throw std::runtime_error("the first-run window did not close");
}

void ProgramRun::snapshot(const QString& name, QWidget* w)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QV_E2E_SCREENSHOTS"));
    // Nothing is saved without QV_E2E_SCREENSHOTS or a window.
    if (folder.isEmpty() || !w)
        return;
    QDir().mkpath(folder);
    // Pending paint events are processed first so the grab shows the current state.
    QApplication::processEvents();
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    // The offscreen platform has no real screen, so the whole-screen picture is taken only on
    // other platforms.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral("-screen.png"));
    }
}

void runHiddenTestInOwnProgram(const QString& filter)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The second flag lets the filtered DISABLED_ test actually run.
    child.setArguments({QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    // 240000 ms leaves room beyond run()'s default 180000 ms watchdog.
    const bool finished = child.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Requiring exactly one passed test catches a filter that matched nothing, which would still
    // exit with 0.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace E2E
