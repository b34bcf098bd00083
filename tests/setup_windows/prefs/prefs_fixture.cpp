/*
 * Sets up and supports the preferences window's tests. SetUp clears leftover windows and points
 * the main-window lookups at the fake main window. It records every message box and answers it
 * from the `answers` queue, and counts quit requests. storeStartingState then writes the charts
 * and stores the settings each test starts from. Tests open the window through the menu action and
 * close or delete it through destroyWindow.
 */
#include "prefs_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "colour_engine/colourmanager.h"
#include "platform/platform.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/install.h"
#include "support/chart_bytes.h"
#include "support/measured_chart.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace PrefsTest {

QByteArray chartBytes(const QString& displayName, int perRow, int rows, double lightnessShift,
                      std::array<float, 4> tolerances)
{
    // The base reference lightness is 90, so chart "B" with a shift of 1.0 is built at 91.0.
    TestSupport::ChartBytes c = TestSupport::ChartBytes::stepped(displayName, perRow, rows, 90.0 + lightnessShift);
    // The four given values replace the stepped chart's tolerances, kept in the same order.
    std::copy(tolerances.begin(), tolerances.end(), c.tolerances);
    return c.bytes();
}

QStringList rows(const QComboBox* popup)
{
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
        out << popup->itemText(i);
    return out;
}

FakeMainWindow::FakeMainWindow()
{
    window.resize(790, 404);
    window.move(100, 60);
}

void FakeMainWindow::updatemainwindow()
{
    ShellTest::FakeMainWindow::updatemainwindow();
    // The chart named by currenttarget is loaded after the base update, so the chart in force
    // follows the current pick.
    App::loadchart(ColourManager::currenttarget);
}

void Fixture::SetUp()
{
    QLocale::setDefault(QLocale::c());
    // Removes any window still open or awaiting deletion before the hooks are installed.
    destroyWindow();
    installSetupWindowsSubsystem();
    Windows::mainwindow = [this]() -> MainWindowServices* { return &main; };
    Windows::existingMainwindow = [this]() -> MainWindowServices* { return &main; };
    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
        boxes << call;
        // Queued answers are used in order; once the queue is empty, each box is answered OK.
        return answers.isEmpty() ? Platform::MsgOK : answers.takeFirst();
    };
    MenuHandlers::quitApplicationHandler = [this] {
        ++quits;
        // What the normal shutdown does: the windows close, the main window writes the
        // preferences as it closes.
        QApplication::closeAllWindows();
        App::SetPreferences(true);
    };
    storeStartingState();
}

void Fixture::TearDown()
{
    destroyWindow();
    ShellTest::clearWindowHooks();
    QLocale::setDefault(QLocale::c());
}

void Fixture::storeStartingState()
{
    using namespace ColourManager;
    env.writeFile(env.chartsFolder() + QStringLiteral("/a.vqk"), chartBytes(QStringLiteral("Quorvanel ISO A"), 5, 1, 0.0, {3, 3, 6, 5}));
    env.writeFile(env.chartsFolder() + QStringLiteral("/b.vqk"), chartBytes(QStringLiteral("B"), 5, 1, 1.0, {2, 2, 4, 4}));
    env.writeFile(env.chartsFolder() + QStringLiteral("/c.vqk"), chartBytes(QStringLiteral("C"), 6, 2, 0.0, {1, 1, 2, 2}));
    Preferences::readInThisRun = true;
    App::SetDefaults(false);   // the defaults a first start puts in force
    usecharttolerances = false;
    companyname = QStringLiteral("Acme");
    TestSupport::setProoferList({QStringLiteral("P1"), QStringLiteral("P2")});
    currentprinter = QStringLiteral("P2");
    currenttarget = QStringLiteral("a.vqk");
    App::buildtargetlist();
    // An ASSERT here ends only storeStartingState, not the calling test.
    ASSERT_EQ(knowncharts, 3);
    ASSERT_TRUE(App::loadchart(currenttarget));
    store();
    // Boxes raised while setting up are dropped, so a test counts only its own.
    boxes.clear();
}

void Fixture::store()
{
    ASSERT_TRUE(App::SetPreferences(true));
}

QByteArray Fixture::storedPreferences() const
{
    return TestSupport::readFile(env.file(QStringLiteral("Preferenced181")));
}

void Fixture::finishMeasurement()
{
    ASSERT_TRUE(TestSupport::finishMeasurementAtReference());
}

class Prefswindow* Fixture::open()
{
    App::FilePreferences_Action();
    // The activation that follows the showing refills the lists; it comes before the
    // user works the controls.
    QApplication::processEvents();
    // Null if the menu action left no window open.
    return PrefswindowIfExists();
}

void Fixture::addProofer(class Prefswindow* w, const QString& name)
{
    QTest::mouseClick(w->addprinterbutton, Qt::LeftButton);
    class addprinterwindow* dialog = addprinterwindowIfExists();
    ASSERT_NE(dialog, nullptr);
    dialog->printername->setText(name);
    QTest::mouseClick(dialog->OK, Qt::LeftButton);
}

void Fixture::destroyWindow()
{
    delete addprinterwindowIfExists();
    delete PrefswindowIfExists();
    // Runs pending events first, so windows closed above can post their deletions.
    QApplication::processEvents();
    // Carries out deleteLater deletions still waiting, so no window survives into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace PrefsTest
