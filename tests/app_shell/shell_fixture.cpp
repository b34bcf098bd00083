/*
 * Builds and places chart files and wires the platform's message boxes, display, languages, quit
 * and beep to a ShellEnvironment that records and answers them. The constructor resets shared
 * state, creates the localisation folder and installs the handlers. The destructor removes those
 * handlers and the menu and copy hooks, then resets shared state again, so no test sees another's
 * state. Chart files go through writeFile, which creates any missing folders.
 */
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "support/chart_bytes.h"
#include "support/shell_state.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace ShellTest {

QByteArray chartBytes(const QString& displayName)
{
    TestSupport::ChartBytes c;
    c.name = displayName;
    // A ppr of 5 with one row matches the five patches listed below.
    c.ppr = 5;
    c.rows = 1;
    const float tolerances[4] = {3.0f, 3.0f, 6.0f, 5.0f};
    std::copy(std::begin(tolerances), std::end(tolerances), c.tolerances);
    // Cyan, magenta, yellow, black solids and the paper.
    c.patches = {{100, 0, 0, 0, 55, -37, -50}, {0, 100, 0, 0, 48, 74, -3}, {0, 0, 100, 0, 89, -5, 93},
                 {0, 0, 0, 100, 16, 0, 0}, {0, 0, 0, 0, 95, 0, -2}};
    c.grey = std::vector<int>{};
    c.primaryDH = 2.5f;
    c.greyDH = 1.5f;
    return c.bytes();
}

void clearWindowHooks()
{
    Windows::mainwindow = nullptr;
    Windows::existingMainwindow = nullptr;
    Windows::suggestionsVisible = nullptr;
    Windows::hideSuggestions = nullptr;
    Windows::infowindowVisible = nullptr;
    Windows::showInfowindow = nullptr;
    Windows::closeInfowindow = nullptr;
    Windows::hideInfowindow = nullptr;
    Windows::menuBar = nullptr;
    Windows::showCalibratewindow = nullptr;
    Windows::showMeasurewindow = nullptr;
    Windows::showPrintwindow = nullptr;
    Windows::showPrefswindow = nullptr;
    Windows::showSetdefaultswindow = nullptr;
    Windows::showAddstandardwindow = nullptr;
}

ShellEnvironment::ShellEnvironment()
{
    // Resetting first means each test starts from the initial state, whatever the test before it
    // left.
    resetSharedState();
    // The active localisation folder of the preferred language is present, so the start-up
    // language check asks nothing unless a test removes it.
    QDir().mkpath(env.resources() + QStringLiteral("/en.lproj"));
    // The handlers capture this, so they must be removed before the object goes; the destructor
    // does that.
    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
        messages << call.text;
        // The answer is read at each call, so a test can change messageAnswer between message
        // boxes.
        return messageAnswer;
    };
    Platform::displayAreaHandler = [this] { return display; };
    Platform::preferredLanguagesHandler = [this] { return preferredLanguages; };
    Platform::quitHandler = [this](int code) { quits << code; };
    Platform::beepHandler = [] {};
}

ShellEnvironment::~ShellEnvironment()
{
    TestSupport::clearPlatformHooks();
    // Tests may set these hooks themselves; clearing them here stops a later test from calling
    // into a destroyed lambda's captures.
    MenuHandlers::pageSetupDialogHandler = nullptr;
    MenuHandlers::quitApplicationHandler = nullptr;
    App::copychartsStepHook = nullptr;
    resetSharedState();
}

void ShellEnvironment::resetSharedState()
{
    TestSupport::resetShellState();
}

void ShellEnvironment::addFactoryChart(const QString& fileName, const QString& displayName)
{
    writeFile(factoryFolder() + QLatin1Char('/') + fileName, chartBytes(displayName));
}

void ShellEnvironment::addUserChart(const QString& fileName, const QString& displayName)
{
    writeFile(chartsFolder() + QLatin1Char('/') + fileName, chartBytes(displayName));
}

void ShellEnvironment::writeFile(const QString& path, const QByteArray& bytes)
{
    // Creating the parent folders first lets a chart be written into a Charts folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write is treated as a failure, so a test never runs on a partial file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

} // namespace ShellTest
