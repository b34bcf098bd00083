// The program started as a user starts it, offscreen, in an empty data home: the first start
// with its first-run window, a second start, a start without the instrument library and an
// error inside an event handler. Each start runs in a child process (this program with
// --phase) that reports what a user would see as "qv:key=value" lines.
#include "e2e/child_run.h"
#include "e2e/installation.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_startup.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/guardedapplication.h"
#include "platform/safefile.h"
#include "platform/singlecopy.h"
#include "setup_windows/setdefaultswindow.h"
#include "support/chart_bytes.h"
#include "support/controls.h"
#include "support/silent_copy.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// ---- child side -------------------------------------------------------------------------

using E2E::ChildRun;
using E2E::Installation;
using E2E::say;
using E2E::simulatorResets;
using TestSupport::control;
using TestSupport::readFile;

QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

bool visible(const char* name)
{
    QWidget* w = topLevel(name);
    return w && w->isVisible();
}

QString mainWindowChart()
{
    MainWindowServices* m = Windows::mainwindowIfAny();
    return m ? control<QComboBox>(m->widget(), "targetlist")->currentData().toString() : QString();
}

void reportStart()
{
    say("opened", true);
    say("quit_requested", Startup::quitRequested());
    say("windowtoopen", App::windowtoopen);
    MainWindowServices* m = Windows::mainwindowIfAny();
    say("main_visible", m && m->widget()->isVisible());
    say("main_chart", mainWindowChart());
    say("firstrun_visible", visible("setdefaultswindow"));
    // Asked for, and possibly opened already by the main window's activation.
    say("firstrun_requested", App::windowtoopen == QStringLiteral("setdefaultswindow") || visible("setdefaultswindow"));
}

// Whether an image-format plugin of the system is mapped into this process.
QString imageFormatPluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return maps.readAll().contains("/imageformats/") ? QStringLiteral("1") : QStringLiteral("0");
}

// Notes, when the main window is first shown (before anything is painted), whether the
// image-format plugins are loaded and the window pictures read: neither is needed yet.
class FirstShowWatcher : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!seen_ && e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->findChild<QWidget*>(QStringLiteral("mainwindowclient"))) {
                seen_ = true;
                say("imageformats_at_show", imageFormatPluginsLoaded());
                say("pictures_at_show", !Images::about.isNull());
            }
        }
        return false;
    }

private:
    bool seen_ = false;
};

QByteArray preferencesBytes()
{
    return readFile(App::userFolder() + QStringLiteral("/Preferenced181"));
}

// Where the main window's frame ends, and the suggestions window's top as stored.
void sayPlaces()
{
    const QWidget* main = Windows::mainwindowIfAny()->widget();
    say("main_framed", main->frameGeometry() != main->geometry());
    say("main_frame_bottom", main->frameGeometry().bottom());
    BinaryReader r(readFile(App::userFolder() + QStringLiteral("/windowpositions")));
    r.skip(8);
    say("stored_suggesttop", r.readInt16());
}

// The first-run window as the main window's activation opens it.
class setdefaultswindow* firstRunWindow()
{
    reportStart();
    if (!visible("setdefaultswindow") && App::windowtoopen == QStringLiteral("setdefaultswindow")) {
        // The activation may still be on its way: open the requested dialog as it would.
        App::setdefaultsvisible = true;
        Windows::showSetdefaultswindow();
        say("firstrun_opened_by_test", true);
    }
    auto* w = static_cast<class setdefaultswindow*>(topLevel("setdefaultswindow"));
    say("firstrun_shown", w && w->isVisible());
    if (w) {
        say("firstrun_title", w->windowTitle());
        say("preselected_chart", w->targetlist->currentData().toString());
    }
    return w;
}

// The first start: the first-run window over the main window, filled in and confirmed.
void driveFirstStart()
{
    class setdefaultswindow* w = firstRunWindow();
    if (!w)
        return;
    say("firstrun_rows", w->targetlist->count());
    // The chart the first start stored, before the window is confirmed.
    {
        BinaryReader r(preferencesBytes());
        r.readPString();
        r.readPString();
        say("first_stored_chart", r.readPString());
    }
    // A close from the window manager (a spontaneous close event on the platform window)
    // leaves it open.
    QCloseEvent wmClose;
    QSpontaneKeyEvent::setSpontaneous(&wmClose);
    QApplication::sendEvent(w->windowHandle(), &wmClose);
    say("firstrun_visible_after_wm_close", w->isVisible());
    say("setdefaultsvisible", App::setdefaultsvisible);
    QTest::keyClicks(w->companyname, QStringLiteral("Acme Proofing"));
    QTest::keyClicks(w->printername, QStringLiteral("Epson 7880"));
    w->targetlist->setCurrentIndex(w->targetlist->count() - 1);
    say("chosen_chart", w->targetlist->currentData().toString());
    QTest::mouseClick(w->OK, Qt::LeftButton);
    say("firstrun_visible_after_ok", w->isVisible());
    say("setdefaultsvisible_after_ok", App::setdefaultsvisible);
    say("main_visible_after_ok", Windows::mainwindowIfAny()->widget()->isVisible());
    say("main_chart_after_ok", mainWindowChart());
    say("currenttarget", ColourManager::currenttarget);
    sayPlaces();
}

// Too-short names first, then good ones.
void driveNameCheck()
{
    class setdefaultswindow* w = firstRunWindow();
    if (!w)
        return;
    const QByteArray before = preferencesBytes();
    QTest::keyClicks(w->companyname, QStringLiteral("Acme Proofing"));
    QTest::keyClicks(w->printername, QStringLiteral("Ep"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    say("visible_after_refusal", w->isVisible());
    say("printers_after_refusal", ColourManager::totalprinters);
    say("preferences_same_after_refusal", preferencesBytes() == before);
    QTest::keyClicks(w->printername, QStringLiteral("son 7880"));
    QTest::mouseClick(w->OK, Qt::LeftButton);
    say("visible_after_ok", w->isVisible());
    say("main_visible_after_ok", Windows::mainwindowIfAny()->widget()->isVisible());
    say("main_chart_after_ok", mainWindowChart());
    say("inspector_visible_after_ok", Windows::infowindowVisible && Windows::infowindowVisible());
}

// Italian chosen and confirmed, with a proofer name too short to keep.
void driveLanguageSwitch()
{
    class setdefaultswindow* w = firstRunWindow();
    if (!w)
        return;
    QTest::keyClicks(w->companyname, QStringLiteral("Acme Proofing"));
    QTest::keyClicks(w->printername, QStringLiteral("Ep"));
    w->languagemenu->setCurrentIndex(w->languagemenu->findData(QStringLiteral("it")));
    QTest::mouseClick(w->OK, Qt::LeftButton);
}

// The main window minimised behind another window; then a save of the preferences that stops
// at its write until the main window has come to the front again, as a later start asks, or
// a minute has passed.
void saveWhileAnotherStartComes()
{
    QWidget* main = Windows::mainwindowIfAny()->widget();
    auto* other = new QWidget;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [other] { delete other; });
    other->show();
    other->activateWindow();
    main->showMinimized();
    say("minimised_behind", QTest::qWaitFor([main] { return main->isMinimized() && !main->isActiveWindow(); }, 60000));
    ColourManager::companyname = QStringLiteral("Saved While Another Start Came");
    SafeFile::systemCalls.write = [main](const QString& path, int fd, const void* data, size_t size) {
        if (path.endsWith(QStringLiteral("/Preferenced181"))) {
            say("saving", true);
            say("raised", QTest::qWaitFor([main] { return !main->isMinimized() && main->isActiveWindow(); }, 60000));
        }
        return ::write(fd, data, size);
    };
    say("save_ok", App::SetPreferences(true));
    SafeFile::systemCalls = {};
}

// A start on a disk that cannot take the user's files: the boxes until the first-run window
// (when one opens), then names typed into it, which is the user acting, and another save.
void startOnAFaultyDisk()
{
    reportStart();
    if (App::windowtoopen == QStringLiteral("setdefaultswindow") || visible("setdefaultswindow")) {
        class setdefaultswindow* w = firstRunWindow();
        say("boxes_before_firstrun", E2E::messagesShown);
        if (!w)
            return;
        // Answering a message box is no action of its own: the failure stays told.
        {
            const std::unique_ptr<QMessageBox> box =
                Platform::MakeMessageBox({QStringLiteral("Answered"), QString(), Platform::MsgOKOnly});
            box->show();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
        App::SetPreferences(true);
        say("boxes_after_answering", E2E::messagesShown);
        QTest::keyClicks(w->companyname, QStringLiteral("Acme Proofing"));
    } else {
        say("boxes_at_start", E2E::messagesShown);
    }
    say("saved_after_acting", App::SetPreferences(true));
    say("boxes_after_acting", E2E::messagesShown);
}

// The first-run window as the program opens it itself, through the main window's
// activation, with Cancel pressed at the first run of the event loop once it is shown: inside
// the opening when the opening lets the event loop run, right after it otherwise. With
// keyFirst, a key is pressed in the main window as it becomes active, before its activation
// opens the first-run window: the user acting between the start's box and that opening.
class CancelInOwnOpening : public QObject {
public:
    explicit CancelInOwnOpening(bool keyFirst) : keyFirst_(keyFirst) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && !cancelQueued_ && w->objectName() == QLatin1String("setdefaultswindow")) {
            cancelQueued_ = true;
            say("firstrun_opened_by_program", true);
            QPointer<class setdefaultswindow> firstRun = static_cast<class setdefaultswindow*>(w);
            QTimer::singleShot(0, firstRun, [firstRun] {
                say("firstrun_shown", firstRun->isVisible());
                say("boxes_before_firstrun", E2E::messagesShown);
                QTest::mouseClick(firstRun->cancel, Qt::LeftButton);
            });
        } else if (keyFirst_ && !keyQueued_ && e->type() == QEvent::ActivationChange && w->isActiveWindow()
                   && Windows::existingMainwindowIfAny() && w == Windows::existingMainwindowIfAny()->widget()) {
            // Queued before the activation's own dispatcher, which the main window queues
            // after this filter has seen the change.
            keyQueued_ = true;
            QPointer<QWidget> main = w;
            QTimer::singleShot(0, main, [main] {
                say("key_before_opening", !visible("setdefaultswindow"));
                QTest::keyClick(main, Qt::Key_Shift);
            });
        }
        return false;
    }

private:
    bool keyFirst_;
    bool cancelQueued_ = false;
    bool keyQueued_ = false;
};

int runChild(const QString& phase, const QString& package, int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    E2E::setUpChildProgram(package);

    // The package's language made Italian, as a user's switch leaves it.
    if (phase == QLatin1String("italian"))
        return Languages::setlang(QStringLiteral("it")) ? 0 : 1;
    // A start that the running copy does not answer gives up after half a second.
    if (phase == QLatin1String("unanswered"))
        Startup::answerWaitSeconds = 0.5;

    // Runs then() once the step the program takes a moment after its main window came up (the
    // page-setup object, the window pictures) is done; the limit only keeps a fault from
    // hanging the child.
    auto afterSettling = [](std::function<void()> then) {
        auto* poll = new QTimer(qApp);
        QElapsedTimer since;
        since.start();
        QObject::connect(poll, &QTimer::timeout, [poll, since, then] {
            const bool settled = App::PS != nullptr && !Images::about.isNull();
            if (!settled && since.elapsed() < 60000)
                return;
            poll->stop();
            poll->deleteLater();
            then();
        });
        poll->start(10);
    };
    // Quits through the File menu's Quit once the windows have settled, as a user would.
    auto quitLater = [afterSettling] { afterSettling([] { MenuHandlers::quitApplication(); }); };

    // The first start is killed in the middle of the install of the factory charts: inside
    // the write of chart number QV_KILL_AT_CHART (from 1), or, with 0, once they are all
    // copied, before they are put in place.
    if (phase == QLatin1String("killed_in_install")) {
        static const int killAt = qEnvironmentVariableIntValue("QV_KILL_AT_CHART");
        static int written = 0;
        if (killAt > 0) {
            static QString last;
            SafeFile::systemCalls.write = [](const QString& path, int fd, const void* data, size_t size) {
                if (path.endsWith(QStringLiteral(".vqk")) && path != last) {
                    last = path;
                    if (++written == killAt)
                        std::_Exit(9);
                }
                return ::write(fd, data, size);
            };
        } else {
            static const int total = static_cast<int>(QDir(package + QStringLiteral("/Resources/Charts")).entryList(QDir::Files).size());
            App::copychartsStepHook = [](const QString&) {
                if (++written == total)
                    std::_Exit(9);
                return true;
            };
        }
    }

    QTimer driver;
    bool driven = false;
    QObject::connect(&driver, &QTimer::timeout, [&, quitLater] {
        // As a user's input: never while a handler lets the event loop run.
        if (driven || !Startup::opened() || Platform::InsideYield())
            return;
        driven = true;
        if (phase == QLatin1String("first")) {
            driveFirstStart();
            quitLater();
        } else if (phase == QLatin1String("second")) {
            reportStart();
            say("company", ColourManager::companyname);
            sayPlaces();
            // The page-setup object is made and the pictures are read a moment after the main
            // window came up.
            afterSettling([] {
                say("page_setup_object", App::PS != nullptr);
                say("pictures_later", !Images::about.isNull() && !Images::eyeonemeasure.isNull()
                                          && !Images::eyeonecalibrated.isNull());
                MenuHandlers::quitApplication();
            });
        } else if (phase == QLatin1String("names")) {
            driveNameCheck();
            quitLater();
        } else if (phase == QLatin1String("language")) {
            driveLanguageSwitch();   // the switch itself ends the program
        } else if (phase == QLatin1String("again")) {
            firstRunWindow();
            say("langcode", Languages::langcode);
            quitLater();
        } else if (phase == QLatin1String("listing")) {
            reportStart();
            QStringList listed;
            for (int32_t i = 0; i < ColourManager::knowncharts; ++i)
                listed << ColourManager::chartfilenames.at(i);
            say("listed_charts", listed.join(QLatin1Char('|')));
            quitLater();
        } else if (phase == QLatin1String("killed_in_saves")) {
            // The program is killed while a factory chart's copy and a preferences save both
            // stand under their temporary names, just before their renames.
            SafeFile::systemCalls.rename = [](const QString& path, const char* from, const char* to) {
                if (path.endsWith(QStringLiteral("/Preferenced181")))
                    std::_Exit(9);
                if (path.endsWith(QStringLiteral(".vqk")))
                    App::SetPreferences(true);
                return ::rename(from, to);
            };
            App::copycharts();
            say("not_killed", true);
            quitLater();
        } else if (phase == QLatin1String("holder")) {
            reportStart();
            saveWhileAnotherStartComes();
            quitLater();
        } else if (phase == QLatin1String("second_copy")) {
            reportStart();
            quitLater();
        } else if (phase == QLatin1String("faulty_disk")) {
            startOnAFaultyDisk();
            quitLater();
        } else if (phase == QLatin1String("cancel_first_run")) {
            // The user presses Cancel in the first-run window, which ends the program.
            class setdefaultswindow* w = firstRunWindow();
            say("boxes_before_firstrun", E2E::messagesShown);
            if (w)
                QTest::mouseClick(w->cancel, Qt::LeftButton);
        } else if (phase == QLatin1String("cancel_in_own_opening") || phase == QLatin1String("key_then_cancel_in_own_opening")) {
            // The filter below presses Cancel; should the program never open the window,
            // the child ends rather than wait for the parent's time-out.
            QTimer::singleShot(60000, qApp, [] {
                say("firstrun_never_opened", true);
                MenuHandlers::quitApplication();
            });
        } else if (phase == QLatin1String("throw")) {
            say("resets_before", simulatorResets(package));
            QTimer::singleShot(0, [] { throw std::runtime_error("Index out of bounds in a handler"); });
            // Queued after the throwing handler, so it runs once that handler's error is handled.
            QTimer::singleShot(0, [package, quitLater] {
                say("alive", true);
                say("resets_after", simulatorResets(package));
                quitLater();
            });
        } else {
            reportStart();
        }
    });
    driver.start(10);
    FirstShowWatcher watcher;
    app.installEventFilter(&watcher);
    std::unique_ptr<CancelInOwnOpening> canceller;
    if (phase.endsWith(QLatin1String("cancel_in_own_opening"))) {
        canceller = std::make_unique<CancelInOwnOpening>(phase.startsWith(QLatin1String("key_then")));
        app.installEventFilter(canceller.get());
    }

    const int code = Startup::run(app);
    say("exit", code);
    say("quit_requested", Startup::quitRequested());
    say("resets_at_exit", simulatorResets(package));
    return code;
}

// ---- parent side ------------------------------------------------------------------------

// A start after a completed first start: the main window with the stored choices, no
// first-run window, no message.
void expectStraightToTheMainWindow(const Installation& inst, const QString& chart)
{
    const ChildRun second = inst.start(QStringLiteral("second"));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.messages.isEmpty()) << second.messages.join(" | ").toStdString();
    EXPECT_EQ(second.facts.value("windowtoopen"), "");
    EXPECT_EQ(second.facts.value("firstrun_requested"), "0");
    EXPECT_EQ(second.facts.value("firstrun_visible"), "0");
    EXPECT_EQ(second.facts.value("main_visible"), "1");
    EXPECT_EQ(second.facts.value("main_chart"), chart);
    EXPECT_EQ(second.facts.value("company"), "Acme Proofing");
    EXPECT_EQ(second.facts.value("page_setup_object"), "1");
    // Neither the image-format plugins nor the pictures are loaded before the main window
    // is shown; the pictures are read a moment later.
    EXPECT_EQ(second.facts.value("imageformats_at_show"), "0");
    EXPECT_EQ(second.facts.value("pictures_at_show"), "0");
    EXPECT_EQ(second.facts.value("pictures_later"), "1");
    // The suggestions window would open below the main window's frame.
    EXPECT_EQ(second.facts.value("main_framed"), "1");
    EXPECT_GT(second.facts.value("stored_suggesttop").toInt(), second.facts.value("main_frame_bottom").toInt());
}

} // namespace

TEST(StartUp, FirstStartThenSecondStart)
{
    Installation inst;
    ASSERT_GT(inst.chartCount, 0);

    const ChildRun first = inst.start(QStringLiteral("first"));
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(first.messages.isEmpty()) << first.messages.join(" | ").toStdString();
    EXPECT_EQ(first.facts.value("opened"), "1");
    EXPECT_EQ(first.facts.value("main_visible"), "1");
    EXPECT_EQ(first.facts.value("firstrun_requested"), "1");
    EXPECT_EQ(first.facts.value("firstrun_shown"), "1");
    EXPECT_EQ(first.facts.value("setdefaultsvisible"), "1");
    EXPECT_EQ(first.facts.value("firstrun_rows").toInt(), inst.chartCount);
    EXPECT_EQ(first.facts.value("firstrun_visible_after_wm_close"), "1");
    // The chart in force at the first start is stored, never the initial "0".
    const QString firstStored = first.facts.value("first_stored_chart");
    EXPECT_TRUE(firstStored.endsWith(QStringLiteral(".vqk"))) << firstStored.toStdString();
    EXPECT_TRUE(QFile::exists(inst.dataHome + QStringLiteral("/Quorvanel/Charts/") + firstStored));
    const QString chosen = first.facts.value("chosen_chart");
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_EQ(first.facts.value("firstrun_visible_after_ok"), "0");
    EXPECT_EQ(first.facts.value("setdefaultsvisible_after_ok"), "0");
    EXPECT_EQ(first.facts.value("main_visible_after_ok"), "1");
    EXPECT_EQ(first.facts.value("main_chart_after_ok"), chosen);
    EXPECT_EQ(first.facts.value("currenttarget"), chosen);
    EXPECT_GE(first.facts.value("resets_at_exit").toInt(), 1);   // the application's Close event

    // Folders made, factory charts copied, the four files written with the choices.
    EXPECT_EQ(QDir(inst.dataHome + QStringLiteral("/Quorvanel/Charts")).entryList(QDir::Files).size(), inst.chartCount);
    for (const char* f : {"Preferenced181", "windowpositions", "pagesettings", "language"})
        EXPECT_TRUE(QFile::exists(inst.userFile(QString::fromLatin1(f)))) << f;
    BinaryReader r(readFile(inst.userFile(QStringLiteral("Preferenced181"))));
    EXPECT_EQ(r.readPString(), QStringLiteral("1.4"));
    EXPECT_EQ(r.readPString(), QStringLiteral("Acme Proofing"));
    EXPECT_EQ(r.readPString(), chosen);
    r.skip(1 + 4 * 8);
    EXPECT_EQ(r.readPString(), QStringLiteral("Epson 7880"));
    EXPECT_EQ(r.readInt8(), 1);
    EXPECT_EQ(readFile(inst.userFile(QStringLiteral("language"))), QByteArray("en\n"));
    // The suggestions window's first place, worked out before the main window had its frame,
    // is stored below the frame by the OK and again by the closing save.
    EXPECT_EQ(first.facts.value("main_framed"), "1");
    const int frameBottom = first.facts.value("main_frame_bottom").toInt();
    EXPECT_GT(first.facts.value("stored_suggesttop").toInt(), frameBottom);
    BinaryReader positions(readFile(inst.userFile(QStringLiteral("windowpositions"))));
    positions.skip(8);
    EXPECT_GT(positions.readInt16(), frameBottom);

    // The second start reads it all back and asks nothing.
    expectStraightToTheMainWindow(inst, chosen);
}

TEST(StartUp, FirstRunWindowRefusesShortNamesThenBringsUpTheMainWindow)
{
    Installation inst;
    const QString eci = QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk");
    const ChildRun first = inst.start(QStringLiteral("names"));
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.facts.value("firstrun_shown"), "1");
    EXPECT_EQ(first.facts.value("firstrun_title"), "Set Defaults");
    EXPECT_EQ(first.facts.value("preselected_chart"), eci);
    // One message for the short proofer name; nothing stored, the window still open.
    EXPECT_EQ(first.messages, QStringList{QStringLiteral("Please use a proofer name longer than 2 characters\\r")});
    EXPECT_EQ(first.facts.value("visible_after_refusal"), "1");
    EXPECT_EQ(first.facts.value("printers_after_refusal"), "0");
    EXPECT_EQ(first.facts.value("preferences_same_after_refusal"), "1");
    // Then the main window with the chosen chart and the inspector.
    EXPECT_EQ(first.facts.value("visible_after_ok"), "0");
    EXPECT_EQ(first.facts.value("main_visible_after_ok"), "1");
    EXPECT_EQ(first.facts.value("main_chart_after_ok"), eci);
    EXPECT_EQ(first.facts.value("inspector_visible_after_ok"), "1");

    expectStraightToTheMainWindow(inst, eci);
}

TEST(StartUp, FirstRunLanguageSwitchStoresTheCodeButNotAShortName)
{
    Installation inst;
    inst.installLanguages();
    const ChildRun run = inst.start(QStringLiteral("language"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.facts.value("firstrun_shown"), "1");
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("Resetting language. The application will quit. Re-launch to see the changes.")});
    EXPECT_EQ(readFile(inst.userFile(QStringLiteral("language"))), QByteArray("it\n"));

    // The proofer name was too short to keep, so the next start asks again, now in Italian.
    const ChildRun again = inst.start(QStringLiteral("again"));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.messages.isEmpty()) << again.messages.join(" | ").toStdString();
    EXPECT_EQ(again.facts.value("langcode"), "it");
    EXPECT_EQ(again.facts.value("firstrun_shown"), "1");
    EXPECT_EQ(again.facts.value("firstrun_title"), "Impostazioni iniziali");
}

TEST(StartUp, MissingInstrumentLibraryLeavesThePreferencesByteForByte)
{
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    QMap<QString, QByteArray> before;
    for (const char* f : {"Preferenced181", "windowpositions", "pagesettings", "language"})
        before.insert(QString::fromLatin1(f), readFile(inst.userFile(QString::fromLatin1(f))));

    inst.removeLibrary();
    const ChildRun run = inst.start(QStringLiteral("nolib"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("Error Loading Libraries")});
    EXPECT_EQ(run.facts.value("quit_requested"), "1");
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_EQ(readFile(inst.userFile(it.key())), it.value()) << it.key().toStdString();
}

TEST(StartUp, ErrorInsideAnEventHandler)
{
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    const ChildRun run = inst.start(QStringLiteral("throw"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("Index out of bounds in a handler")});
    EXPECT_EQ(run.facts.value("alive"), "1");
    EXPECT_EQ(run.facts.value("resets_after").toInt() - run.facts.value("resets_before").toInt(), 1);
}

// The user's own files beside the stored preferences and charts, named as a person names a
// copy, survive every start, and a chart among them is listed; the temporaries the write
// helper left when the program was killed in the middle of a save go at the next start.
TEST(StartUp, TheUsersFilesSurviveAndOnlyTheHelpersLeftoversGo)
{
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    const QString user = inst.dataHome + QStringLiteral("/Quorvanel");
    const QString charts = user + QStringLiteral("/Charts");
    const QByteArray prefs = readFile(user + QStringLiteral("/Preferenced181"));
    TestSupport::ChartBytes myProof;
    myProof.name = QStringLiteral("My Proof");
    const QMap<QString, QByteArray> own = {
        {QStringLiteral("language.backup"), "it\n"},
        {QStringLiteral("Preferenced181.backup"), prefs},
        {QStringLiteral("Preferenced181.a1B2c3"), prefs},
        {QStringLiteral("Charts/MyProof.vqk.backup"), myProof.bytes()},
        {QStringLiteral("Charts/Notes.vqk.Ab12Cd"), "notes"},
    };
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
        QFile f(user + QLatin1Char('/') + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(it.value()), it.value().size());
    }
    const ChildRun killed = inst.start(QStringLiteral("killed_in_saves"));
    EXPECT_EQ(killed.exitCode, 9);
    EXPECT_FALSE(killed.facts.contains(QStringLiteral("not_killed")));
    EXPECT_EQ(readFile(user + QStringLiteral("/Preferenced181")), prefs);   // the old file whole

    auto names = [&] {
        QStringList all;
        for (const QString& name : TestSupport::entries(user))
            if (name != QLatin1String("Charts"))
                all << name;
        for (const QString& name : TestSupport::entries(charts))
            all << QStringLiteral("Charts/") + name;
        return all;
    };
    const QStringList before = names();
    QStringList leftovers;
    for (const QString& name : before)
        if (SafeFile::isWriteTemporary(QFileInfo(name).fileName()))
            leftovers << name;
    ASSERT_EQ(leftovers.size(), 2) << before.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(leftovers.at(0).startsWith(QStringLiteral(".Preferenced181.quorvanel-tmp-")));
    EXPECT_TRUE(leftovers.at(1).startsWith(QStringLiteral("Charts/.")));

    const ChildRun run = inst.start(QStringLiteral("listing"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(" | ").toStdString();
    EXPECT_EQ(run.facts.value("main_visible"), "1");
    const QStringList listed = run.facts.value("listed_charts").split(QLatin1Char('|'));
    const QStringList after = names();

    // The table of names: before and after the start, and whether the chart list shows it.
    std::printf("%-72s %-6s %s\n", "name", "after", "listed");
    for (const QString& name : before) {
        const bool chart = name.startsWith(QStringLiteral("Charts/"));
        std::printf("%-72s %-6s %s\n", qPrintable(name), after.contains(name) ? "kept" : "gone",
                    !chart ? "" : listed.contains(name.mid(7)) ? "yes" : "no");
    }
    for (const QString& name : leftovers)
        EXPECT_FALSE(after.contains(name)) << name.toStdString();
    QStringList expected = before;
    for (const QString& name : leftovers)
        expected.removeAll(name);
    EXPECT_EQ(after, expected);
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        EXPECT_EQ(readFile(user + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("MyProof.vqk.backup"))) << listed.join(' ').toStdString();
    EXPECT_EQ(listed.size(), inst.chartCount + 1) << listed.join(' ').toStdString();   // notes are no chart
}

// A second start while the program runs: it ends at once with 0 and opens nothing, the running
// copy's main window comes to the front, and the save that copy has in progress completes
// (the second start's clean-up of leftovers does not take its temporary). The same after a
// copy was killed: its lock and its socket do not stand in the way.
TEST(StartUp, ASecondStartBringsTheRunningCopyToTheFrontAndEnds)
{
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    const QString lock = inst.dataHome + QStringLiteral("/.Quorvanel.quorvanel-lock");
    const QString socket = Platform::SingleCopySocketPath(inst.dataHome + QStringLiteral("/Quorvanel"));
    ASSERT_FALSE(socket.isEmpty());
    EXPECT_FALSE(SafeFile::existsAsItem(socket));   // the first start ended normally
    for (const bool afterAKill : {false, true}) {
        SCOPED_TRACE(afterAKill ? "after a copy was killed" : "first round");
        if (afterAKill) {
            const std::unique_ptr<E2E::RunningChild> killed = inst.startInBackground(QStringLiteral("stays"));
            ASSERT_TRUE(killed->waitFor("opened", 60000));
            killed->kill();
            EXPECT_TRUE(QFile::exists(lock));
            EXPECT_TRUE(SafeFile::existsAsItem(socket));   // stale, replaced by the next copy
        }
        const std::unique_ptr<E2E::RunningChild> holder = inst.startInBackground(QStringLiteral("holder"));
        ASSERT_TRUE(holder->waitFor("saving", 60000));

        QElapsedTimer took;
        took.start();
        const ChildRun second = inst.start(QStringLiteral("second_copy"));
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_LT(took.elapsed(), 10000);
        EXPECT_FALSE(second.facts.contains(QStringLiteral("opened")));
        EXPECT_TRUE(second.messages.isEmpty()) << second.messages.join(" | ").toStdString();

        const ChildRun first = holder->finish();
        EXPECT_EQ(first.exitCode, 0);
        EXPECT_EQ(first.facts.value("minimised_behind"), "1");
        EXPECT_EQ(first.facts.value("raised"), "1");
        EXPECT_EQ(first.facts.value("save_ok"), "1");
        EXPECT_TRUE(first.messages.isEmpty()) << first.messages.join(" | ").toStdString();
        EXPECT_TRUE(readFile(inst.userFile(QStringLiteral("Preferenced181"))).contains("Saved While Another Start Came"));
        EXPECT_FALSE(SafeFile::existsAsItem(socket));   // removed at the normal end
    }
}

// A second start that the running copy does not answer tells the user so, once, in the
// interface language, and ends with 1 without opening or making anything.
TEST(StartUp, ASecondStartThatGetsNoAnswerSaysSoAndEnds)
{
    Installation inst;
    inst.installLanguages();
    ASSERT_EQ(inst.start(QStringLiteral("italian")).exitCode, 0);
    const QString folder = inst.dataHome + QStringLiteral("/Quorvanel");
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "a socket that never answers" : "no socket");
        const TestSupport::SilentCopy running(folder, listening);
        ASSERT_TRUE(running.holds());
        ASSERT_EQ(running.listening(), listening);
        const ChildRun run = inst.start(QStringLiteral("unanswered"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.messages, QStringList{QStringLiteral("Quorvanel è già in esecuzione ma non risponde.")})
            << run.messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(run.facts.contains(QStringLiteral("opened")));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("does not answer"))) << run.standardError.toStdString();
    }
}

// A start that cannot take the lock (something that is no file in its place) runs, but
// leaves the temporaries in the user folder alone: they may be another copy's saves. Here
// one is, held as a running save holds its temporary.
TEST(StartUp, WithoutTheLockNoTemporaryIsTaken)
{
    Installation inst;
    ASSERT_EQ(inst.start(QStringLiteral("first")).exitCode, 0);
    const QString temporary = inst.userFile(QStringLiteral(".Preferenced181.quorvanel-tmp-Ab12Cd"));
    QFile planted(temporary);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(planted.handle(), LOCK_EX | LOCK_NB), 0);
    const QString lock = inst.dataHome + QStringLiteral("/.Quorvanel.quorvanel-lock");
    ASSERT_TRUE(QFile::remove(lock));   // left by the first start, as it always is
    ASSERT_TRUE(QDir().mkpath(lock));
    const ChildRun run = inst.start(QStringLiteral("listing"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.facts.value("main_visible"), "1");
    EXPECT_TRUE(QFile::exists(temporary));
}

// A first start on a full disk: one box, naming the system's reason, where the start used to
// show one for every file it tried. Once the user has acted, a save that fails again is told
// again.
TEST(StartUp, AStartOnAFullDiskTellsTheReasonOnce)
{
    Installation inst;
    TestSupport::TmpfsMount disk(inst.dataHome, 64);
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.skipReason());
    ASSERT_TRUE(disk.fill());
    const ChildRun run = inst.start(QStringLiteral("faulty_disk"));
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.messages.isEmpty());
    EXPECT_EQ(run.facts.value("firstrun_shown"), "1");
    EXPECT_EQ(run.facts.value("boxes_before_firstrun"), "1");
    EXPECT_EQ(run.facts.value("boxes_after_answering"), "1");
    const QString charts = QDir::toNativeSeparators(inst.dataHome + QStringLiteral("/Quorvanel/Charts"));
    EXPECT_TRUE(run.messages.first().startsWith(QStringLiteral("The files could not be saved in the folder \"") + charts))
        << run.messages.first().toStdString();
    EXPECT_TRUE(run.messages.first().contains(QStringLiteral(".vqk: ") + qt_error_string(ENOSPC)))
        << run.messages.first().toStdString();
    EXPECT_EQ(run.facts.value("saved_after_acting"), "0");
    EXPECT_EQ(run.facts.value("boxes_after_acting"), "2");
    ASSERT_GE(run.messages.size(), 2);
    EXPECT_TRUE(run.messages.at(1).contains(QStringLiteral(": ") + qt_error_string(ENOSPC)));
}

// A first start on read-only storage, with no user folder yet or with one: one box, naming
// the folder that could not be made and the system's reason, and the lock file's own reason
// on standard error.
TEST(StartUp, AFirstStartOnReadOnlyStorageNamesTheFolderAndTheReason)
{
    const QString readOnly = qt_error_string(EROFS);
    for (const bool userFolderExists : {false, true}) {
        SCOPED_TRACE(userFolderExists ? "the user folder without its charts" : "no user folder");
        Installation inst;
        TestSupport::TmpfsMount disk(inst.dataHome, 64);
        if (!disk.mounted())
            GTEST_SKIP() << qPrintable(disk.skipReason());
        const QString user = inst.dataHome + QStringLiteral("/Quorvanel");
        ASSERT_TRUE(!userFolderExists || QDir().mkpath(user));
        ASSERT_TRUE(disk.makeReadOnly());
        const ChildRun run = inst.start(QStringLiteral("faulty_disk"));
        EXPECT_EQ(run.exitCode, 0);
        const QString expected = userFolderExists
                                     ? QStringLiteral("Cannot Create Chart Folder\\r") + user + QStringLiteral("/Charts: ") + readOnly
                                     : QStringLiteral("Cannot Create Preferences Folder\\r") + user + QStringLiteral(": ") + readOnly;
        EXPECT_EQ(run.messages.value(0).toStdString(), expected.toStdString());
        EXPECT_EQ(run.facts.value(userFolderExists ? "boxes_before_firstrun" : "boxes_at_start"), "1");
        const QString lock = inst.dataHome + QStringLiteral("/.Quorvanel.quorvanel-lock");
        EXPECT_TRUE(run.standardError.contains(lock + QStringLiteral(": ") + readOnly)) << run.standardError.toStdString();
    }
}

// A plain file where the user's folder or its chart folder belongs: the first start says
// once why the charts cannot be put there. The first-run window's opening, which tries the
// install again, and Cancel in that window, which ends the program and saves the preferences
// (rebuilding the chart list in vain), say it no more, nor that no chart is available, although
// the user has pressed a button since; in whichever order the window opens and the user acts:
// as it comes, with Cancel pressed while the program's own opening still runs, and with a key
// pressed in the main window before that opening.
TEST(StartUp, AFileInTheWayIsToldOnceOverTheFirstStartAndItsCancel)
{
    const QString notAFolder = qt_error_string(ENOTDIR);
    struct Case {
        const char* name;
        const char* blocked;   // the item under the data home that is a plain file
        QString box;           // the one box, from its start
    };
    const Case cases[] = {
        {"a file as the user folder", "Quorvanel", QStringLiteral("Cannot Create Chart Folder\\r%1/Quorvanel/Charts: ") + notAFolder},
        {"a file as the chart folder", "Quorvanel/Charts", QStringLiteral("The files could not be saved in the folder \"%1/Quorvanel/Charts\"")},
    };
    const char* const orders[] = {"cancel_first_run", "cancel_in_own_opening", "key_then_cancel_in_own_opening"};
    for (const Case& c : cases) {
        for (const char* order : orders) {
            SCOPED_TRACE(std::string(c.name) + ", " + order);
            Installation inst;
            const QString blocked = inst.dataHome + QLatin1Char('/') + QLatin1String(c.blocked);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).absolutePath()));
            QFile file(blocked);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a folder") == 12);
            file.close();
            const ChildRun run = inst.start(QLatin1String(order));
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.facts.value("exit"), "0");
            EXPECT_EQ(run.facts.value("firstrun_shown"), "1");
            if (QLatin1String(order) != QLatin1String("cancel_first_run")) {
                EXPECT_EQ(run.facts.value("firstrun_opened_by_program"), "1");
            }
            if (QLatin1String(order).startsWith(QLatin1String("key_then"))) {
                EXPECT_EQ(run.facts.value("key_before_opening"), "1");
            }
            EXPECT_EQ(run.facts.value("boxes_before_firstrun"), "1");
            EXPECT_EQ(run.messages.size(), 1) << run.messages.join(" | ").toStdString();
            const QString box = c.box.arg(QDir::toNativeSeparators(inst.dataHome));
            EXPECT_TRUE(run.messages.value(0).startsWith(box)) << run.messages.value(0).toStdString();
            EXPECT_EQ(readFile(blocked), QByteArray("not a folder"));
        }
    }
}

// A first start killed anywhere in the install of the factory charts leaves no chart folder
// or the whole set, never a few: the next start then lists every factory chart, and the
// temporary folder of the killed install is gone.
TEST(StartUp, AFirstStartKilledDuringTheChartInstallLeavesAllChartsOrNone)
{
    Installation probe;
    ASSERT_GE(probe.chartCount, 2);
    for (int killAt = 0; killAt <= probe.chartCount; ++killAt) {
        SCOPED_TRACE(killAt == 0 ? std::string("killed after the last copy") : "killed in chart " + std::to_string(killAt));
        Installation inst;
        const QString user = inst.dataHome + QStringLiteral("/Quorvanel");
        const QString charts = user + QStringLiteral("/Charts");
        const ChildRun killed = inst.start(QStringLiteral("killed_in_install"),
                                           {{QStringLiteral("QV_KILL_AT_CHART"), QString::number(killAt)}});
        EXPECT_EQ(killed.exitCode, 9);
        EXPECT_FALSE(killed.facts.contains(QStringLiteral("opened")));
        EXPECT_FALSE(QFileInfo::exists(charts));
        // What the kill left: the temporary folder with the charts copied so far.
        const QStringList left = TestSupport::entries(user);
        ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(SafeFile::isWriteTemporary(left.at(0))) << left.at(0).toStdString();
        EXPECT_EQ(TestSupport::entries(user + QLatin1Char('/') + left.at(0)).size(), killAt == 0 ? probe.chartCount : killAt - 1);

        const ChildRun again = inst.start(QStringLiteral("listing"));
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(again.messages.isEmpty()) << again.messages.join(" | ").toStdString();
        EXPECT_EQ(again.facts.value("listed_charts").split(QLatin1Char('|')).size(), inst.chartCount);
        EXPECT_EQ(QDir(charts).entryList(QDir::Files | QDir::Hidden).size(), inst.chartCount);
        QStringList userItems = TestSupport::entries(user);
        EXPECT_FALSE(userItems.contains(left.at(0)));
        EXPECT_TRUE(userItems.filter(QStringLiteral("quorvanel-tmp")).isEmpty()) << userItems.join(' ').toStdString();
    }
}

int main(int argc, char** argv)
{
    return E2E::runPhaseOrTests(argc, argv, runChild);
}
