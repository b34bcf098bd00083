// Every handler that lets the event loop run, with the program's quit, the system's end signal
// or a close of its window (the window manager's request, as the close box sends it) arriving
// inside the handler's first, a middle or its last yield. The window outlives the handler, the handler ends without
// its later steps, and the program ends or the window closes as asked once the handler has
// returned. A second table delivers the quit, or the main window's close, at each yield of the
// handlers that change what the program stores, and reads the stored files back.
#include "../../main_window/measuring/measuring_fixture.h"

#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "app_shell/periodicyield.h"
#include "app_shell/savefailures.h"
#include "app_shell/singleinstance.h"
#include "main_window/infowindow.h"
#include "platform/binarystream.h"
#include "platform/endsignals.h"
#include "platform/guardedapplication.h"
#include "reports/install.h"
#include "reports/printwindow.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/striplayouts.h"
#include "setup_windows/install.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace {

using MeasuringTest::Lab;

enum class Arrival {
    None,
    Quit,              // the program's own quit
    CloseBox,          // the window manager closes the handler's window
    MainWindowClose,   // the window manager closes the main window, which ends the program
    Signal,            // the system ends the program (SIGTERM), as at a shutdown
};

// Which of the handler's yields the arrival comes in.
enum class At { First, Middle, Last };

// What a close of the window from the window manager does.
enum class CloseBox {
    Closes,        // the window closes; the program runs on
    EndsProgram,   // closing it ends the program (the main window)
    Refused,       // the window has no close box: it stays and the handler goes on
};

const std::vector<Lab> stripLabs = {
    {20, 0, 0}, {45, 0, 0}, {50, 0, 0}, {55, 0, 0}, {80, 0, 0},
    {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}, {70, 0, 0},
};

const QString startChart = QStringLiteral("Test strip.vqk");
const QString sameLayout = QStringLiteral("Same layout.vqk");
const QString otherLayout = QStringLiteral("Other layout.vqk");

class HandlerLifetime;

struct Row {
    const char* name;
    CloseBox closeBox;
    bool handlerQuits;   // the handler ends the program itself
    // Opens the window whose handler runs, with the state the handler needs.
    std::function<QWidget*(HandlerLifetime&)> prepare;
    // Runs the handler as the user starts it, through runHandler.
    std::function<void(HandlerLifetime&, QWidget*)> run;
    // What holds afterwards, when the arrival ended the handler (ended) or not.
    std::function<void(HandlerLifetime&, bool ended)> after;
    // The handler is the window's opening: prepare hands the window over before it is shown.
    bool opening = false;
    // What holds afterwards when the arrival came at the handler's last yield: the steps after
    // that yield ran only in a handler that went on.
    std::function<void(HandlerLifetime&, bool ended)> afterLast = nullptr;
};

const std::vector<Row>& rows();

// The stored files of the user folder, by their path in it: what a later start reads. The
// window positions (the main window's close stores where it stands) and the simulated
// instrument's script are left out.
using Stored = std::map<QString, QByteArray>;

class HandlerLifetime : public MeasuringTest::Test {
public:
    using MeasuringTest::Test::attachCalibrated;
    using MeasuringTest::Test::messages;
    using MeasuringTest::Test::mw;
    using MeasuringTest::Test::setScript;

    void TestBody() override {}

    void SetUp() override
    {
        MeasuringTest::Test::SetUp();
        installSetupWindowsSubsystem();
        installReportsSubsystem();
        ASSERT_TRUE(out.isValid());
        const QString picture = qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Resources/Labdiagram.tif");
        ASSERT_TRUE(QFile::copy(picture, env.resources() + QStringLiteral("/Labdiagram.tif")));

        loadChart(5, 2, stripLabs);
        ASSERT_TRUE(MainWindowFixture::writeChart(sameLayout, QStringLiteral("Same layout"), 5, 2));
        ASSERT_TRUE(MainWindowFixture::writeChart(otherLayout, QStringLiteral("Other layout"), 6, 3));
        ASSERT_TRUE(App::buildtargetlist());
        ASSERT_EQ(ColourManager::knowncharts, 3);
        TestSupport::setProoferList({QStringLiteral("Proofer A"), QStringLiteral("Proofer B")});
        mw->updatelists();
        mw->updatemainwindow();
        Preferences::readInThisRun = true;
        ASSERT_TRUE(App::SetPreferences(true));

        // Every pass of a tight loop lets the event loop run, so the yields of a handler are the
        // same on every run.
        yieldInterval = std::exchange(PeriodicYield::intervalMs, 0);
        MenuHandlers::quitApplicationHandler = nullptr;   // the program's own quit
        Platform::quitHandler = [this](int code) { exits << code; };
        ASSERT_TRUE(Startup::takeSystemRequests());
    }

    void TearDown() override
    {
        delete PrefswindowIfExists();
        delete addprinterwindowIfExists();
        delete SingleInstance<class addstandardwindow>::existing();
        delete SingleInstance<class setdefaultswindow>::existing();
        delete printwindowIfExists();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MenuHandlers::pageSetupDialogHandler = nullptr;
        App::PS.reset();
        Preferences::readInThisRun = false;
        Platform::ForgetQuit();
        Platform::ReleaseEndSignals();
        Startup::resetQuitRequest();
        PeriodicYield::intervalMs = yieldInterval;
        MeasuringTest::Test::TearDown();
    }

    // Runs handler with the arrival queued just before it, to be delivered by the handler's
    // arriveAt-th yield (none when 0). Counts the handler's yields.
    void runHandler(QWidget* w, const std::function<void()>& handler)
    {
        window = w;
        windowAtStart = w != nullptr;
        deletedOnClose = w && w->testAttribute(Qt::WA_DeleteOnClose);
        const long long start = Platform::YieldsEntered();
        if (arrival != Arrival::None && arriveAt > 0)
            postArrival(start + arriveAt);
        inHandler = true;
        handler();
        inHandler = false;
        yieldsInHandler = Platform::YieldsEntered() - start;
        aliveAtReturn = !windowAtStart || !window.isNull();
    }

    // The arrival, delivered by the first run of the event loop once the yield it waits for
    // has begun.
    void postArrival(long long atYield)
    {
        QMetaObject::invokeMethod(qApp, [this, atYield] {
            if (inHandler && Platform::YieldsEntered() < atYield) {
                postArrival(atYield);
                return;
            }
            arrived = true;
            arrivedInHandler = inHandler;
            deliverArrival();
        }, Qt::QueuedConnection);
    }

    void deliverArrival()
    {
        QWindow* closed = nullptr;
        switch (arrival) {
        case Arrival::None:
            return;
        case Arrival::Quit:
            MenuHandlers::quitApplication();
            return;
        case Arrival::Signal: {
            // The handler takes the signal at once and the event loop runs its end: here, until
            // the end has begun.
            ASSERT_EQ(::raise(SIGTERM), 0);
            QElapsedTimer limit;
            limit.start();
            while (!Platform::Quitting() && limit.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            EXPECT_TRUE(Platform::Quitting()) << "the signal's end never began";
            return;
        }
        case Arrival::CloseBox:
            closed = window ? window->windowHandle() : nullptr;
            break;
        case Arrival::MainWindowClose:
            closed = mw ? mw->windowHandle() : nullptr;
            break;
        }
        if (closed) {
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            QApplication::sendEvent(closed, &close);
        }
    }

    // The event loop runs once outside every handler: what was put off is carried out.
    static void runOutsideHandlers()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Stored stored() const
    {
        Stored files;
        const QDir folder(env.userFolder());
        QDirIterator it(env.userFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = folder.relativeFilePath(path);
            if (name == QStringLiteral("windowpositions") || name == QStringLiteral("instrument-simulator.txt"))
                continue;
            QFile f(path);
            files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        }
        return files;
    }

    class Prefswindow* openPreferences()
    {
        App::FilePreferences_Action();
        // The activation that follows the showing refills the lists.
        QApplication::processEvents();
        return PrefswindowIfExists();
    }

    static void choose(QComboBox* list, const QVariant& data)
    {
        const int row = list->findData(data);
        ASSERT_GE(row, 0) << data.toString().toStdString();
        list->setCurrentIndex(row);
    }

    // A complete measurement of the chart in force, equal to its reference values.
    static void finishMeasurement() { ASSERT_TRUE(TestSupport::finishMeasurementAtReference()); }

    QString outFile(const QString& name) const { return out.path() + QLatin1Char('/') + name; }

    Arrival arrival = Arrival::None;
    long long arriveAt = 0;
    int yieldInterval = 0;
    bool arrived = false;
    bool arrivedInHandler = false;
    bool inHandler = false;
    long long yieldsInHandler = 0;
    QPointer<QWidget> window;
    bool windowAtStart = false;
    bool aliveAtReturn = false;
    bool deletedOnClose = false;
    QList<int> exits;
    int saveAttempts = 0;
    Stored before;
    QTemporaryDir out;
};

void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The preferences window opened from the menu; the arrival comes inside the fill of its lists
// that its activation runs.
void runOpeningFill(HandlerLifetime& t, QWidget*)
{
    struct OnActivation : QObject {
        HandlerLifetime* t = nullptr;
        bool done = false;
        bool eventFilter(QObject* target, QEvent* event) override
        {
            if (done || event->type() != QEvent::ActivationChange || target != PrefswindowIfExists())
                return false;
            done = true;
            // The opening's own fill is undone: the proofer pop-up shows whether the
            // activation's fill went on past the chart pop-up.
            static_cast<class Prefswindow*>(target)->printerlist->clear();
            // Delivered here, inside runHandler, and not delivered again.
            t->runHandler(static_cast<QWidget*>(target), [&] { QCoreApplication::sendEvent(target, event); });
            return true;
        }
    } onActivation;
    onActivation.t = &t;
    qApp->installEventFilter(&onActivation);
    App::FilePreferences_Action();
    EXPECT_TRUE(QTest::qWaitFor([&] { return onActivation.done && !t.inHandler; }, 10000));
    qApp->removeEventFilter(&onActivation);
}

QWidget* preferencesWith(HandlerLifetime& t, bool measured)
{
    if (measured)
        HandlerLifetime::finishMeasurement();
    return t.openPreferences();
}

QWidget* firstRunWindow(HandlerLifetime&)
{
    class setdefaultswindow* w = setdefaultswindow();
    w->show();
    w->printername->setText(QStringLiteral("Epson 7880"));
    w->companyname->setText(QStringLiteral("Acme Proofing"));
    return w;
}

QWidget* printWindow(HandlerLifetime&)
{
    Windows::showPrintwindow();
    return printwindowIfExists();
}

QWidget* measuringDialog(HandlerLifetime& t)
{
    t.attachCalibrated(MeasuringTest::scanLine({stripLabs.begin(), stripLabs.begin() + 5}));
    return measurewindow();
}

const std::vector<Row>& rows()
{
    using namespace ColourManager;
    static const std::vector<Row> table = {
        {"PreferencesOpeningFill", CloseBox::Closes, false, [](HandlerLifetime&) -> QWidget* { return nullptr; },
         runOpeningFill,
         [](HandlerLifetime& t, bool ended) {
             // The proofer pop-up is filled after the chart pop-up, by a fill that went on.
             if (ended) {
                 EXPECT_EQ(static_cast<class Prefswindow*>(t.window.data())->printerlist->count(), 0);
             }
         }},
        {"PreferencesOK", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, true));
             HandlerLifetime::choose(w->targetlist, otherLayout);
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->OK); }); },
         [](HandlerLifetime&, bool ended) {
             // The chosen chart never became current.
             if (ended) {
                 EXPECT_EQ(currenttarget, startChart);
             }
         }},
        // With no measurement finished, OK stores what it accepted all the same.
        {"PreferencesOKNotMeasured", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, false));
             HandlerLifetime::choose(w->targetlist, otherLayout);
             w->companyname->setText(QStringLiteral("Accepted Company"));
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->OK); }); },
         [](HandlerLifetime&, bool ended) {
             // Nothing was taken before the first yield.
             if (ended) {
                 EXPECT_EQ(currenttarget, startChart);
                 EXPECT_NE(companyname, QStringLiteral("Accepted Company"));
             }
         }},
        {"PreferencesCancel", CloseBox::Closes, false,
         [](HandlerLifetime& t) {
             QWidget* w = preferencesWith(t, true);
             control<QLabel>(t.mw, "PaperTolerance")->setText(QStringLiteral("mark"));
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->Cancel); }); },
         [](HandlerLifetime& t, bool ended) {
             // The main window's tolerances are shown anew only by a handler that went on.
             EXPECT_EQ(control<QLabel>(t.mw, "PaperTolerance")->text() == QStringLiteral("mark"), ended);
         }},
        {"PreferencesDefaults", CloseBox::Closes, false,
         [](HandlerLifetime& t) {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, false));
             if (w)
                 w->PrimaryDE->setText(QStringLiteral("mark"));
             return static_cast<QWidget*>(w);
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->defaults); }); },
         [](HandlerLifetime& t, bool ended) {
             // The default tolerances are shown only by a handler that went on.
             EXPECT_EQ(static_cast<class Prefswindow*>(t.window.data())->PrimaryDE->text() == QStringLiteral("mark"), ended);
         }},
        {"PreferencesRemoveChart", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, true));
             HandlerLifetime::choose(w->targetlist, sameLayout);
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->removestandard); });
         },
         [](HandlerLifetime& t, bool ended) {
             // The rebuild is whole: the file and its entry are gone, the chart in force stays.
             EXPECT_FALSE(QFileInfo::exists(App::chartsFolder() + QLatin1Char('/') + sameLayout));
             EXPECT_EQ(knowncharts, 2);
             EXPECT_EQ(currenttarget, startChart);
             // The window's pop-up is filled anew only by a handler that went on.
             EXPECT_EQ(static_cast<class Prefswindow*>(t.window.data())->targetlist->count(), ended ? 3 : 2);
         }},
        {"PreferencesRemoveProofer", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, false));
             HandlerLifetime::choose(w->printerlist, 0);
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->removeprinterbutton); });
         },
         [](HandlerLifetime& t, bool ended) {
             // The list is closed up whole.
             EXPECT_EQ(totalprinters, 1);
             EXPECT_EQ(printers.at(0), QStringLiteral("Proofer B"));
             EXPECT_EQ(printers.at(1), QString());
             // The window's pop-up is filled anew only by a handler that went on.
             EXPECT_EQ(static_cast<class Prefswindow*>(t.window.data())->printerlist->count(), ended ? 2 : 1);
         }},
        {"AddProofer", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             click(static_cast<class Prefswindow*>(preferencesWith(t, false))->addprinterbutton);
             class addprinterwindow* w = addprinterwindowIfExists();
             if (w)
                 w->printername->setText(QStringLiteral("Proofer C"));
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class addprinterwindow*>(w)->OK); }); },
         [](HandlerLifetime&, bool ended) { EXPECT_EQ(totalprinters, ended ? 2 : 3); }},
        {"AddStandardChartBuild", CloseBox::Refused, false,
         [](HandlerLifetime& t) -> QWidget* {
             const QString profile = t.outFile(QStringLiteral("cmyk.icc"));
             QFile f(profile);
             if (!f.open(QIODevice::WriteOnly) || f.write(TestSupport::syntheticCmykProfile()) <= 0)
                 return nullptr;
             f.close();
             Platform::openFileDialogHandler = [profile](const QString&, const QString&) { return profile; };
             Windows::showAddstandardwindow();
             class addstandardwindow* w = SingleInstance<class addstandardwindow>::existing();
             if (w)
                 click(w->selectprofile);
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class addstandardwindow*>(w)->Add); }); },
         [](HandlerLifetime&, bool ended) {
             // The new chart is made current only by a handler that went on.
             EXPECT_EQ(currenttarget == startChart, ended);
         }},
        {"FirstRunOK", CloseBox::Refused, false, firstRunWindow,
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class setdefaultswindow*>(w)->OK); }); },
         [](HandlerLifetime&, bool ended) {
             // The names are stored only by a handler that went on.
             EXPECT_EQ(currentprinter, ended ? QStringLiteral("Proofer A") : QStringLiteral("Epson 7880"));
         }},
        // The first-run window opened with no chart list yet: its opening builds it.
        {"FirstRunOpening", CloseBox::Refused, false,
         [](HandlerLifetime&) -> QWidget* {
             ColourManager::knowncharts = 0;
             return setdefaultswindow();
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { w->show(); }); },
         [](HandlerLifetime&, bool ended) {
             // The list is built whole; the window's pop-up is filled only by an opening that
             // went on.
             EXPECT_EQ(knowncharts, 3);
             EXPECT_EQ(SingleInstance<class setdefaultswindow>::existing()->targetlist->count(), ended ? 0 : 3);
         },
         true},
        // The first-run window opened with the chart list known: reading the preselected chart
        // is its first yield.
        {"FirstRunOpeningKnownList", CloseBox::Refused, false,
         [](HandlerLifetime& t) -> QWidget* {
             // No row chosen in the main window's pop-up: the opening chooses one as it goes on.
             const QSignalBlocker block(control<QComboBox>(t.mw, "targetlist"));
             control<QComboBox>(t.mw, "targetlist")->setCurrentIndex(-1);
             // The opening's last step gives the company name the focus.
             class setdefaultswindow* w = setdefaultswindow();
             w->printername->setFocus();
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { w->show(); }); },
         [](HandlerLifetime& t, bool ended) {
             EXPECT_EQ(SingleInstance<class setdefaultswindow>::existing()->targetlist->count(), 3);
             // The main window's pop-ups are filled anew only by an opening that went on.
             EXPECT_EQ(control<QComboBox>(t.mw, "targetlist")->currentIndex() < 0, ended);
         },
         true,
         [](HandlerLifetime&, bool ended) {
             // Its last yield is the main window's list refill; only an opening that went on
             // gives the company name the focus.
             class setdefaultswindow* w = SingleInstance<class setdefaultswindow>::existing();
             EXPECT_EQ(w->focusWidget() == w->companyname, !ended);
         }},
        {"FirstRunCancel", CloseBox::Refused, true, firstRunWindow,
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class setdefaultswindow*>(w)->cancel); });
         },
         // Its one step after the yield is the quit it asks for.
         nullptr},
        {"PrintWindowReport", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             HandlerLifetime::finishMeasurement();
             const QString file = t.outFile(QStringLiteral("report.pdf"));
             Platform::saveFileDialogHandler = [file](const QString&, const QString&, const QString&) { return file; };
             Platform::openDocumentHandler = [](const QString&) { return true; };
             return printWindow(t);
         },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class printwindow*>(w)->savepdf); }); },
         [](HandlerLifetime& t, bool ended) {
             // A report given up writes nothing.
             EXPECT_EQ(QFileInfo::exists(t.outFile(QStringLiteral("report.pdf"))), !ended);
         }},
        {"PrintWindowLabel", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             HandlerLifetime::finishMeasurement();
             App::PS = std::make_shared<QPrinter>(QPrinter::HighResolution);
             App::PS->setOutputFormat(QPrinter::PdfFormat);
             App::PS->setOutputFileName(t.outFile(QStringLiteral("label.pdf")));
             MenuHandlers::pageSetupDialogHandler = [](QPrinter&) { return true; };
             Platform::printDialogHandler = [](QPrinter& printer) -> QPaintDevice* { return &printer; };
             QWidget* w = printWindow(t);
             // A job name that takes the label's text fitting through several sizes.
             if (w)
                 static_cast<class printwindow*>(w)->jobID->setText(QStringLiteral("Job ").repeated(60));
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class printwindow*>(w)->printreport); });
         },
         [](HandlerLifetime& t, bool) {
             // Once the printer is chosen the label is drawn whole: a half label would print
             // all the same.
             EXPECT_TRUE(reportprinted);
             EXPECT_GT(QFileInfo(t.outFile(QStringLiteral("label.pdf"))).size(), 0);
         }},
        // A chart of another layout after a complete measurement: confirmed, the measurement is
        // cleared, which yields. (The proofer choice and a choice without a measurement never
        // let the event loop run.)
        {"MainWindowChartChoice", CloseBox::EndsProgram, false,
         [](HandlerLifetime& t) -> QWidget* {
             HandlerLifetime::finishMeasurement();
             return t.mw;
         },
         [](HandlerLifetime& t, QWidget* w) {
             // As the user picks the row: the pop-up's activation runs the handler.
             QComboBox* list = control<QComboBox>(w, "targetlist");
             t.runHandler(w, [list] {
                 HandlerLifetime::choose(list, otherLayout);
                 emit list->activated(list->currentIndex());
             });
         },
         [](HandlerLifetime& t, bool ended) {
             // Reading the chart is the first yield; the question whether to clear the
             // measurement is asked only by a handler that went on.
             EXPECT_EQ(t.messages.empty(), ended);
         }},
        {"MeasuringDialogRow", CloseBox::Closes, false, measuringDialog,
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { static_cast<class measurewindow*>(w)->Measure(); }); },
         [](HandlerLifetime&, bool ended) {
             // A row given up is not taken.
             EXPECT_EQ(currentrow, ended ? 1 : 2);
             EXPECT_EQ(colours->active.at(0), !ended);
         }},
        {"MeasuringDialogCancel", CloseBox::Closes, false, measuringDialog,
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class measurewindow*>(w)->cancelbutton); });
         },
         nullptr},
        {"CalibrationDialog", CloseBox::Refused, false,
         [](HandlerLifetime& t) -> QWidget* {
             t.setScript(QStringLiteral("calibrate 0 0.3\n"));
             return calibratewindow();
         },
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class calibratewindow*>(w)->calibratebutton); });
         },
         [](HandlerLifetime&, bool ended) {
             // A calibration whose dialog was closed by the quit is not taken.
             EXPECT_EQ(i1iscalibrated, !ended);
         }},
    };
    return table;
}

// Runs row in a set-up of its own: prepares the window, runs the handler with the arrival
// at the given yield (none when 0), hands the set-up to atReturn, lets the event loop run
// outside the handler, and hands the set-up to check before it is taken down.
// With storeBefore the state the handler starts from is stored first (as a quit would store
// it) and taken as the state before the handler.
void withRun(const Row& row, Arrival arrival, long long at, const std::function<void(HandlerLifetime&)>& check,
             const std::function<void(HandlerLifetime&)>& atReturn = nullptr, bool storeBefore = false)
{
    HandlerLifetime t;
    t.arrival = arrival;
    t.arriveAt = at;
    t.SetUp();
    if (!testing::Test::HasFatalFailure()) {
        QWidget* w = row.prepare(t);
        if (std::string(row.name) != "PreferencesOpeningFill") {
            EXPECT_TRUE(w && (w->isVisible() || row.opening)) << "the window to test did not open";
        }
        if (storeBefore) {
            EXPECT_TRUE(App::SetPreferences(true));
            t.before = t.stored();
        }
        if (!testing::Test::HasFailure()) {
            row.run(t, w);
            if (atReturn)
                atReturn(t);
            HandlerLifetime::runOutsideHandlers();
            check(t);
        }
    }
    t.TearDown();
}

// How many times the row's handler lets the event loop run when nothing arrives.
long long yieldsOf(const Row& row)
{
    long long yields = 0;
    withRun(row, Arrival::None, 0, [&yields](HandlerLifetime& t) { yields = t.yieldsInHandler; });
    return yields;
}

class HandlerTable : public testing::TestWithParam<std::tuple<int, Arrival, At>> {};

TEST_P(HandlerTable, ArrivalInsideAYield)
{
    const Row& row = rows().at(static_cast<size_t>(std::get<0>(GetParam())));
    const Arrival arrival = std::get<1>(GetParam());
    const At where = std::get<2>(GetParam());
    long long at = 1;
    if (where != At::First) {
        const long long yields = yieldsOf(row);
        ASSERT_GE(yields, 1) << "the handler never let the event loop run";
        at = where == At::Last ? yields : (yields + 1) / 2;
    }
    SCOPED_TRACE(testing::Message() << "arrival at yield " << at);

    // A close box that the window refuses leaves the handler going on.
    const bool ends = arrival == Arrival::Quit || arrival == Arrival::Signal;
    const bool ended = ends || row.closeBox != CloseBox::Refused;
    const auto atReturn = [&](HandlerLifetime& t) {
        ASSERT_TRUE(t.arrived) << "the handler never let the event loop run";
        EXPECT_TRUE(t.arrivedInHandler) << "the arrival came after the handler";
        EXPECT_TRUE(t.aliveAtReturn) << "the window was destroyed under its handler";
        // What the handler does after its first yield (in the table's words, its later steps)
        // is told apart from what it does before.
        if (row.after && where == At::First)
            row.after(t, ended);
        if (row.afterLast && where == At::Last)
            row.afterLast(t, ended);
    };
    withRun(row, arrival, at, [&](HandlerLifetime& t) {
        for (int code : t.exits)
            EXPECT_EQ(code, 0);
        if (ends) {
            EXPECT_FALSE(t.exits.isEmpty()) << "the program did not end";
            EXPECT_TRUE(!t.window || !t.window->isVisible());
            EXPECT_FALSE(t.mw->isVisible());
        } else {
            switch (row.closeBox) {
            case CloseBox::Closes:
                EXPECT_TRUE(!t.window || !t.window->isVisible());
                EXPECT_EQ(t.exits.isEmpty(), !row.handlerQuits);
                break;
            case CloseBox::EndsProgram:
                EXPECT_FALSE(t.exits.isEmpty()) << "closing the main window did not end the program";
                break;
            case CloseBox::Refused:
                EXPECT_EQ(t.exits.isEmpty(), !row.handlerQuits);
                break;
            }
        }
        // A window deleted on closing is gone once the event loop has run outside the handler.
        if ((!t.window || !t.window->isVisible()) && t.deletedOnClose) {
            EXPECT_TRUE(t.window.isNull());
        }
    }, atReturn);
}

std::string rowName(const testing::TestParamInfo<std::tuple<int, Arrival, At>>& info)
{
    static const char* const arrivals[] = {"None", "Quit", "CloseBox", "MainWindowClose", "Signal"};
    static const char* const places[] = {"First", "Middle", "Last"};
    return std::string(rows().at(static_cast<size_t>(std::get<0>(info.param))).name) + "_"
           + arrivals[static_cast<int>(std::get<1>(info.param))] + "_" + places[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, HandlerTable,
                         testing::Combine(testing::Range(0, static_cast<int>(rows().size())),
                                          testing::Values(Arrival::Quit, Arrival::Signal, Arrival::CloseBox),
                                          testing::Values(At::First, At::Middle, At::Last)),
                         rowName);

// The yields an arrival is delivered at: every one, or a spread over a handler that yields
// many times.
std::vector<long long> yieldsToTry(long long yields)
{
    std::vector<long long> at;
    if (yields <= 24) {
        for (long long k = 1; k <= yields; ++k)
            at.push_back(k);
        return at;
    }
    for (long long k : {1LL, 2LL, 3LL, yields / 4, yields / 2, 3 * yields / 4, yields - 2, yields - 1, yields})
        at.push_back(k);
    return at;
}

// Every file named in any of the states.
QStringList filesOf(std::initializer_list<Stored> states)
{
    QStringList names;
    for (const Stored& s : states) {
        for (const auto& entry : s) {
            if (!names.contains(entry.first))
                names << entry.first;
        }
    }
    return names;
}

const QByteArray* storedFile(const Stored& s, const QString& file)
{
    const auto it = s.find(file);
    return it == s.end() ? nullptr : &it->second;
}

std::string bytesText(const QByteArray* bytes)
{
    return bytes ? bytes->toHex().toStdString() : std::string("(missing)");
}

// The handlers that change what the program stores, with the quit or the main window's close
// arriving at each of their yields in turn. After the program has ended, every stored file
// reads as it was before the handler or as the handler leaves it when nothing arrives, never
// a mix of the two.
class StoredState : public testing::TestWithParam<std::tuple<const char*, Arrival>> {};

TEST_P(StoredState, IsAsBeforeOrAsAfterTheHandler)
{
    const char* name = std::get<0>(GetParam());
    const auto row = std::find_if(rows().begin(), rows().end(), [name](const Row& r) { return std::string(r.name) == name; });
    ASSERT_NE(row, rows().end());
    const Arrival arrival = std::get<1>(GetParam());

    // As the program ends after the handler: the quit, once the handler has returned.
    auto endProgram = [](HandlerLifetime& t) {
        if (t.exits.isEmpty()) {
            MenuHandlers::quitApplication();
            HandlerLifetime::runOutsideHandlers();
        }
        EXPECT_FALSE(t.exits.isEmpty()) << "the program did not end";
    };

    long long yields = 0;
    Stored after;
    withRun(*row, Arrival::None, 0, [&](HandlerLifetime& t) {
        yields = t.yieldsInHandler;
        endProgram(t);
        after = t.stored();
    }, nullptr, true);
    ASSERT_GE(yields, 1);

    for (long long at : yieldsToTry(yields)) {
        SCOPED_TRACE(testing::Message() << "arrival at yield " << at << " of " << yields);
        withRun(*row, arrival, at, [&](HandlerLifetime& t) {
            EXPECT_TRUE(t.arrivedInHandler) << "the arrival came after the handler";
            endProgram(t);
            const Stored now = t.stored();
            for (const QString& file : filesOf({now, t.before, after})) {
                const QByteArray* was = storedFile(t.before, file);
                const QByteArray* is = storedFile(now, file);
                const QByteArray* leftBy = storedFile(after, file);
                const auto same = [](const QByteArray* a, const QByteArray* b) { return a == b || (a && b && *a == *b); };
                EXPECT_TRUE(same(is, was) || same(is, leftBy))
                    << file.toStdString() << " is " << bytesText(is) << "\nbefore " << bytesText(was) << "\nafter "
                    << bytesText(leftBy);
            }
        }, nullptr, true);
        if (HasFailure())
            break;
    }
}

std::string storedName(const testing::TestParamInfo<std::tuple<const char*, Arrival>>& info)
{
    static const std::map<Arrival, const char*> names = {
        {Arrival::Quit, "_Quit"}, {Arrival::MainWindowClose, "_MainWindowClose"}, {Arrival::Signal, "_Signal"}};
    return std::string(std::get<0>(info.param)) + names.at(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(SavingHandlers, StoredState,
                         testing::Combine(testing::Values("PreferencesOK", "PreferencesOKNotMeasured", "PreferencesCancel",
                                                          "PreferencesDefaults", "PreferencesRemoveChart", "PreferencesRemoveProofer",
                                                          "AddProofer", "AddStandardChartBuild", "FirstRunOK",
                                                          "FirstRunOpening", "FirstRunOpeningKnownList",
                                                          "MainWindowChartChoice"),
                                          testing::Values(Arrival::Quit, Arrival::MainWindowClose, Arrival::Signal)),
                         storedName);


// A question answered OK in the very instant that the program's end arrives, while the
// question still holds the event loop: the end wins, as if the question had been cancelled.
// Nothing it asked about is removed or overwritten, and every stored file reads as before.
class AnsweredAsTheProgramEnds : public testing::TestWithParam<std::tuple<const char*, Arrival>> {};

TEST_P(AnsweredAsTheProgramEnds, DoesNothingTheQuestionAskedAbout)
{
    const std::string name = std::get<0>(GetParam());
    const Arrival arrival = std::get<1>(GetParam());
    const bool overwrite = name == "OverwriteChart";
    const auto row = std::find_if(rows().begin(), rows().end(), [&](const Row& r) {
        return std::string(r.name) == (overwrite ? std::string("AddStandardChartBuild") : name);
    });
    ASSERT_NE(row, rows().end());

    // The file the question is about: the chart to remove, or the chart already at the place the
    // new one is to take.
    QString asked;
    Row answered = *row;
    answered.prepare = [&](HandlerLifetime& t) -> QWidget* {
        QWidget* w = row->prepare(t);
        if (overwrite) {
            auto* add = static_cast<class addstandardwindow*>(w);
            const StripLayout* layout = StripLayouts::find(add->layout->currentData().toString());
            if (!layout)
                return nullptr;
            asked = App::chartsFolder() + QLatin1Char('/')
                    + ChartBuilder::chartFileName(ChartBuilder::chartName(*layout, add->description->text()));
            QFile old(asked);
            if (!old.open(QIODevice::WriteOnly) || old.write("the chart there before") <= 0)
                return nullptr;
        } else if (name == "PreferencesRemoveChart") {
            asked = App::chartsFolder() + QLatin1Char('/') + sameLayout;
        }
        Platform::msgBoxHandler = [&t, arrival](const Platform::MessageBoxCall& call) {
            t.messages.push_back(call);
            const Platform::YieldScope yielding;   // as the box lets the event loop run
            t.arrival = arrival;
            t.deliverArrival();
            return Platform::MsgOK;
        };
        return w;
    };
    QByteArray askedBefore;
    withRun(answered, Arrival::None, 0, [&](HandlerLifetime& t) {
        EXPECT_EQ(t.messages.size(), 1u) << "the question was not asked once";
        EXPECT_FALSE(t.exits.isEmpty()) << "the program did not end";
        for (const QString& file : filesOf({t.stored(), t.before}))
            EXPECT_EQ(bytesText(storedFile(t.stored(), file)), bytesText(storedFile(t.before, file))) << file.toStdString();
        if (!asked.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(asked));
        }
        EXPECT_EQ(ColourManager::totalprinters, 2);
    }, nullptr, true);
}

std::string answeredName(const testing::TestParamInfo<std::tuple<const char*, Arrival>>& info)
{
    return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) == Arrival::Quit ? "_Quit" : "_Signal");
}

INSTANTIATE_TEST_SUITE_P(Questions, AnsweredAsTheProgramEnds,
                         testing::Combine(testing::Values("PreferencesRemoveChart", "PreferencesRemoveProofer", "OverwriteChart"),
                                          testing::Values(Arrival::Quit, Arrival::Signal)),
                         answeredName);

// A save failure told in this run, then the user acts; the program's end arrives inside a
// handler, so its closing save is made once the handler has returned. That save fails for the
// same reason and, as the closing save does, does not tell it again.
TEST(ClosingSaveAfterAYield, TellsNoFailureToldInThisRun)
{
    for (const Arrival arrival : {Arrival::Quit, Arrival::Signal}) {
        SCOPED_TRACE(arrival == Arrival::Quit ? "the program's quit" : "the end signal");
        Row row = *std::find_if(rows().begin(), rows().end(),
                                [](const Row& r) { return std::string(r.name) == "PreferencesCancel"; });
        row.prepare = [prepare = row.prepare](HandlerLifetime& t) {
            QWidget* w = prepare(t);
            SaveFailures::clearRun();
            TestSupport::failWritesTo([&t](const QString& target) {
                const bool preferences = target.endsWith(QStringLiteral("/Preferenced181"));
                t.saveAttempts += preferences ? 1 : 0;
                return preferences;
            });
            EXPECT_FALSE(App::SetPreferences(true));
            EXPECT_EQ(t.messages.size(), 1u) << "the failure was not told";
            SaveFailures::forget();   // the user acts
            return w;
        };
        withRun(row, arrival, 1, [&](HandlerLifetime& t) {
            EXPECT_FALSE(t.exits.isEmpty()) << "the program did not end";
            EXPECT_EQ(t.messages.size(), 1u) << "the failure was told again";
            EXPECT_EQ(t.saveAttempts, 2) << "the closing save was not made";
        }, nullptr);
    }
}

// A session manager's request to save, as the application announces it (commitDataRequest).
// Only the platform makes a QSessionManager; the program's slot does not look at it, so the
// request carries a stand-in of the same size that is never read.
void requestSessionSave()
{
    alignas(QSessionManager) unsigned char standIn[sizeof(QSessionManager)] = {};
    emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(standIn));
}

// The program ended by the arrival, or a session save asked for (None), outside every handler.
void endOrSave(HandlerLifetime& t, Arrival arrival)
{
    if (arrival == Arrival::None) {
        requestSessionSave();
    } else {
        t.arrival = arrival;
        t.deliverArrival();
    }
    HandlerLifetime::runOutsideHandlers();
}

// A session manager's request to save before the session ends: the places of the main window
// and the inspector and the preferences are stored as the closing save stores them, and the
// program goes on with its windows open. Asked for while a handler lets the event loop run,
// the save is made once the handler has returned.
TEST(SessionSave, StoresWhatTheClosingSaveStoresAndGoesOn)
{
    for (const bool insideYield : {false, true}) {
        SCOPED_TRACE(insideYield ? "inside a yield" : "outside every handler");
        HandlerLifetime t;
        t.SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        t.mw->move(300, 200);
        Windows::showInfowindow();
        class infowindow* inspector = infowindowIfExists();
        ASSERT_TRUE(inspector && inspector->isVisible());
        inspector->move(40, 60);
        ColourManager::companyname = QStringLiteral("Session Co");
        const QString positions = App::userFolder() + QStringLiteral("/windowpositions");
        const QString preferences = App::userFolder() + QStringLiteral("/Preferenced181");
        const QByteArray before = TestSupport::readFile(positions);
        if (insideYield) {
            const Platform::YieldScope yielding;
            requestSessionSave();
            EXPECT_EQ(TestSupport::readFile(positions), before);
            EXPECT_FALSE(TestSupport::readFile(preferences).contains("Session Co"));
        } else {
            requestSessionSave();
        }
        HandlerLifetime::runOutsideHandlers();
        BinaryReader r(TestSupport::readFile(positions));
        EXPECT_EQ(r.readInt16(), 300);
        EXPECT_EQ(r.readInt16(), 200);
        EXPECT_EQ(r.readInt16(), 40);
        EXPECT_EQ(r.readInt16(), 60);
        EXPECT_TRUE(TestSupport::readFile(preferences).contains("Session Co"));
        EXPECT_TRUE(t.exits.isEmpty());
        EXPECT_FALSE(Platform::Quitting());
        EXPECT_TRUE(t.mw->isVisible());
        EXPECT_TRUE(inspector->isVisible());
        t.TearDown();
    }
}

// The suggestions window moved and still there, shown or hidden, as the program ends or a
// session save is asked for: the save stores where it stands. The main window's close comes
// first, before the suggestions window's own close could note its place.
TEST(ClosingSave, StoresWhereTheSuggestionsWindowStands)
{
    struct Case {
        const char* name;
        Arrival arrival;   // None: a session manager's request to save
    };
    const Case cases[] = {
        {"the main window closed first", Arrival::MainWindowClose},
        {"the program's quit", Arrival::Quit},
        {"the end signal", Arrival::Signal},
        {"a session save", Arrival::None},
    };
    const QPoint movedTo(333, 444);
    for (const Case& c : cases) {
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hidden ? ", hidden" : ", shown"));
            HandlerLifetime t;
            t.SetUp();
            if (testing::Test::HasFatalFailure())
                return;
            class suggestions* s = suggestions();
            s->move(movedTo);
            if (hidden)
                Windows::hideSuggestions();
            endOrSave(t, c.arrival);
            EXPECT_EQ(t.exits.isEmpty(), c.arrival == Arrival::None);
            BinaryReader r(TestSupport::readFile(App::userFolder() + QStringLiteral("/windowpositions")));
            r.skip(8);
            EXPECT_EQ(r.readInt16(), movedTo.y());
            EXPECT_EQ(r.readInt16(), movedTo.x());
            t.TearDown();
        }
    }
}

// The main preferences file removed while the program runs (a clean-up or a synchronising
// tool): every save stores the settings in force whole, opens no window, resets nothing, and
// the program ends where it should.
TEST(ClosingSave, AMainFileRemovedMeanwhileStoresWhatIsInForce)
{
    struct Case {
        const char* name;
        Arrival arrival;   // None: Preferences' OK or a session manager's request to save
        bool preferencesOk;
    };
    const Case cases[] = {
        {"Preferences' OK", Arrival::None, true},
        {"the main window closed", Arrival::MainWindowClose, false},
        {"the program's quit", Arrival::Quit, false},
        {"the end signal", Arrival::Signal, false},
        {"a session save", Arrival::None, false},
    };
    const QPoint place(210, 170);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerLifetime t;
        t.SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        ColourManager::usecharttolerances = false;
        ColourManager::companyname = QStringLiteral("Kept Ltd");
        t.mw->move(place);
        Windowpositions::mainwindowleft = place.x();
        Windowpositions::mainwindowtop = place.y();
        ASSERT_TRUE(App::SetPreferences(true));
        const QString preferences = App::userFolder() + QStringLiteral("/Preferenced181");
        ASSERT_TRUE(QFile::remove(preferences));

        if (c.preferencesOk) {
            class Prefswindow* w = t.openPreferences();
            ASSERT_NE(w, nullptr);
            click(w->OK);
            HandlerLifetime::runOutsideHandlers();
        } else {
            endOrSave(t, c.arrival);
        }

        EXPECT_EQ(t.exits.isEmpty(), c.arrival == Arrival::None);
        EXPECT_EQ(SingleInstance<class setdefaultswindow>::existing(), nullptr);
        EXPECT_TRUE(App::windowtoopen.isEmpty());
        EXPECT_FALSE(ColourManager::usecharttolerances);
        EXPECT_TRUE(t.messages.empty());
        BinaryReader r(TestSupport::readFile(preferences));
        EXPECT_EQ(r.readPString(), QStringLiteral("1.4"));
        EXPECT_EQ(r.readPString(), QStringLiteral("Kept Ltd"));
        EXPECT_EQ(r.readPString(), startChart);
        EXPECT_FALSE(r.readBoolean());   // "Use tolerances from chart definition" as it was
        BinaryReader places(TestSupport::readFile(App::userFolder() + QStringLiteral("/windowpositions")));
        EXPECT_EQ(places.readInt16(), place.x());
        EXPECT_EQ(places.readInt16(), place.y());
        t.TearDown();
    }
}

} // namespace
