// Start-up work and the last-chance error handler, inside the program's own application
// class, against the simulated instrument bound through the real kit.
#include "instrument_fixture.h"
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "app_shell/deferredicons.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "support/preferences_file.h"
#include "support/test_support.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace InstrumentTest;

namespace {

int resets(SimEnvironment& sim)
{
    return static_cast<int>(sim.callLog().count(QStringLiteral("I1_SetOption Reset=All")));
}

// Runs the event loop until done() holds; the limit only keeps a fault from hanging the test.
bool runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

using ShellTest::FakeMainWindow;
using TestSupport::readFile;

QByteArray prefsBytes(bool withEndMark)
{
    TestSupport::StoredPreferences prefs;
    prefs.company = QStringLiteral("Acme");
    prefs.chart = QStringLiteral("c.vqk");
    prefs.chartTolerances = false;
    for (double& t : prefs.tolerances)
        t = 3.0;
    prefs.infoVisible = true;
    prefs.endMark = withEndMark;
    return prefs.bytes();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// An error that escapes an event handler: its own message once, the instrument reset once,
// and the program goes on, also for a second error.
TEST(UnhandledError, ShownOnceResetsTheInstrumentAndTheProgramRunsOn)
{
    SimEnvironment sim;
    ShellTest::ShellEnvironment::resetSharedState();
    ASSERT_TRUE(I1CModul::i1initialise());
    sim.clearLog();

    // Errors unwind through Qt's own frames, which run no clean-ups on the way: the few bytes
    // those frames held stay allocated, which the leak checker is told.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("Nil object in a timer"); });
    QTimer::singleShot(0, [&] { after = true; });
    EXPECT_TRUE(runUntil([&] { return after; }));
    EXPECT_EQ(sim.messages, QStringList{QStringLiteral("Nil object in a timer")});
    EXPECT_EQ(resets(sim), 1);

    // A slot index out of bounds in a button's handler.
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { ColourManager::colours->active.at(73) = true; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    ASSERT_EQ(sim.messages.size(), 2);
    EXPECT_FALSE(sim.messages.at(1).isEmpty());
    EXPECT_EQ(resets(sim), 2);
    EXPECT_TRUE(button.isVisible());
}

TEST(Initialise, ShowsTheMainWindowOnlyWhenThePreferencesWereRead)
{
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete preferences" : "preferences without end mark");
        SimEnvironment sim;
        ShellTest::ShellEnvironment::resetSharedState();
        FakeMainWindow main;
        Windows::mainwindow = [&main]() -> MainWindowServices* { return &main; };
        sim.writeChart(QStringLiteral("c.vqk"), ShellTest::chartBytes(QStringLiteral("Quorvanel ISO - C")));
        writeFile(sim.env.userFolder() + QStringLiteral("/Preferenced181"), prefsBytes(complete));
        writeFile(sim.env.userFolder() + QStringLiteral("/windowpositions"), QByteArray::fromHex("006400c8000a000a00000000"));
        QDir().mkpath(sim.env.resources() + QStringLiteral("/en.lproj"));

        EXPECT_TRUE(App::Initialise());
        EXPECT_TRUE(sim.messages.isEmpty()) << sim.messages.join('|').toStdString();
        EXPECT_EQ(main.window.pos(), QPoint(100, 200));   // the stored place, once read
        EXPECT_EQ(main.setwidthCalls, complete ? 1 : 0);
        EXPECT_EQ(main.window.isVisible(), complete);
        EXPECT_EQ(App::windowtoopen, complete ? QString() : QStringLiteral("setdefaultswindow"));
        EXPECT_FALSE(Startup::quitRequested());
        Windows::mainwindow = nullptr;
    }
}

// Without the instrument library the program says so and quits, and the preference files
// stay exactly as they were, also when the main window writes on its way out.
TEST(Initialise, MissingInstrumentLibraryQuitsAndLeavesThePreferencesAlone)
{
    SimEnvironment sim(false);
    ShellTest::ShellEnvironment::resetSharedState();
    QDir().mkpath(sim.frameworkFolder());   // the framework is there, its library is not
    const QString folder = sim.env.userFolder();
    writeFile(folder + QStringLiteral("/Preferenced181"), prefsBytes(true));
    writeFile(folder + QStringLiteral("/pagesettings"), "QVPageSetup=1;size=612x792;stored");
    writeFile(folder + QStringLiteral("/windowpositions"), QByteArray::fromHex("006400c8000a000a00000000"));
    writeFile(folder + QStringLiteral("/language"), "it\n");
    QList<int> quits;
    Platform::quitHandler = [&quits](int code) { quits << code; };

    EXPECT_FALSE(App::Initialise());
    EXPECT_EQ(sim.messages, QStringList{QStringLiteral("Error Loading Libraries")});
    EXPECT_EQ(quits, QList<int>{0});
    EXPECT_TRUE(Startup::quitRequested());

    EXPECT_FALSE(App::SetPreferences(true));
    EXPECT_EQ(readFile(folder + QStringLiteral("/Preferenced181")), prefsBytes(true));
    EXPECT_EQ(readFile(folder + QStringLiteral("/pagesettings")), QByteArray("QVPageSetup=1;size=612x792;stored"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/windowpositions")).toHex(), QByteArray("006400c8000a000a00000000"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/language")), QByteArray("it\n"));
    Platform::quitHandler = nullptr;
    Startup::resetQuitRequest();
}

// An installed main window that cannot be had cuts initialising short with its message; the
// program does not quit.
TEST(Initialise, AMissingMainWindowIsAnInitialisingError)
{
    SimEnvironment sim;
    ShellTest::ShellEnvironment::resetSharedState();
    sim.writeChart(QStringLiteral("c.vqk"), ShellTest::chartBytes(QStringLiteral("Quorvanel ISO - C")));
    writeFile(sim.env.userFolder() + QStringLiteral("/Preferenced181"), prefsBytes(true));
    QDir().mkpath(sim.env.resources() + QStringLiteral("/en.lproj"));
    Windows::mainwindow = []() -> MainWindowServices* { return nullptr; };

    EXPECT_FALSE(App::Initialise());
    EXPECT_EQ(sim.messages, QStringList{QStringLiteral("Error Initialising")});
    EXPECT_FALSE(Startup::quitRequested());
    Windows::mainwindow = nullptr;
}

// The program's style hands out the tool-bar extension icons unread; once drawn they are the
// platform style's own, for either layout direction, and every other icon is the platform's.
TEST(DeferredIconStyle, IconsDrawAsThePlatformStyleDraws)
{
    auto* style = dynamic_cast<DeferredIconStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QStyle* platform = style->baseStyle();
    QWidget ltr;
    QWidget rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    const struct {
        QStyle::StandardPixmap icon;
        QWidget* widget;
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, &ltr}, {QStyle::SP_ToolBarHorizontalExtensionButton, &rtl},
        {QStyle::SP_ToolBarVerticalExtensionButton, &ltr},   {QStyle::SP_ToolBarVerticalExtensionButton, &rtl},
        {QStyle::SP_MessageBoxWarning, &ltr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        const QIcon expected = platform->standardIcon(c.icon, nullptr, c.widget);
        const QIcon icon = style->standardIcon(c.icon, nullptr, c.widget);
        ASSERT_FALSE(expected.isNull());
        EXPECT_FALSE(icon.isNull());
        const QIcon copy = icon;   // a copy draws the same once either has been drawn
        for (int size : {8, 16, 32}) {
            const QImage want = expected.pixmap(size).toImage();
            EXPECT_EQ(icon.pixmap(size).toImage(), want) << size;
            EXPECT_EQ(copy.pixmap(size).toImage(), want) << size;
            EXPECT_EQ(icon.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size))) << size;
        }
        EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    }
    // A menu bar's extension button carries the deferred icon and draws it.
    QMenuBar bar;
    auto* extension = bar.findChild<QToolButton*>();
    ASSERT_NE(extension, nullptr);
    ASSERT_FALSE(extension->icon().isNull());
    EXPECT_EQ(extension->icon().pixmap(16).toImage(),
              platform->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar).pixmap(16).toImage());
}

int main(int argc, char** argv)
{
    const TestSupport::OwnUserFolders folders(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuorvanelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
