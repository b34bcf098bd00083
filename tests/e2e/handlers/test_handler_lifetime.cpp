// Every handler that lets the event loop run, with the program's quit or a close of its window
// (the window manager's request, as the close box sends it) arriving inside the handler's
// first yield. The window is never destroyed under the handler, the handler ends without its
// later steps, and the program ends or the window closes as asked.
#include "../../main_window/measuring/measuring_fixture.h"

#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/periodicyield.h"
#include "app_shell/singleinstance.h"
#include "platform/guardedapplication.h"
#include "reports/install.h"
#include "reports/printwindow.h"
#include "setup_windows/addprinterwindow.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/install.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <tuple>
#include <utility>

namespace {

using MeasuringTest::Lab;

enum class Arrival { Quit, CloseBox };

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
};

const std::vector<Row>& rows();

class HandlerLifetime : public MeasuringTest::Test, public testing::WithParamInterface<std::tuple<int, Arrival>> {
public:
    using MeasuringTest::Test::attachCalibrated;
    using MeasuringTest::Test::mw;
    using MeasuringTest::Test::setScript;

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

        // Every pass of a tight loop lets the event loop run, so the first yield of a handler
        // is the same on every run.
        yieldInterval = std::exchange(PeriodicYield::intervalMs, 0);
        MenuHandlers::quitApplicationHandler = nullptr;   // the program's own quit
        Platform::quitHandler = [this](int code) { exits << code; };
        arrival = std::get<1>(GetParam());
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
        PeriodicYield::intervalMs = yieldInterval;
        MeasuringTest::Test::TearDown();
    }

    // Runs handler with the arrival queued just before it: the first run of the event loop
    // inside the handler delivers it.
    void runHandler(QWidget* w, const std::function<void()>& handler)
    {
        window = w;
        deletedOnClose = w && w->testAttribute(Qt::WA_DeleteOnClose);
        QMetaObject::invokeMethod(qApp, [this] {
            arrived = true;
            arrivedInHandler = inHandler;
            if (arrival == Arrival::Quit) {
                MenuHandlers::quitApplication();
            } else if (window && window->windowHandle()) {
                QCloseEvent close;
                QSpontaneKeyEvent::setSpontaneous(&close);
                QApplication::sendEvent(window->windowHandle(), &close);
            }
        }, Qt::QueuedConnection);
        inHandler = true;
        handler();
        inHandler = false;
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

    Arrival arrival = Arrival::Quit;
    int yieldInterval = 0;
    bool arrived = false;
    bool arrivedInHandler = false;
    bool inHandler = false;
    QPointer<QWidget> window;
    bool deletedOnClose = false;
    QList<int> exits;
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
         runOpeningFill, nullptr},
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
        {"PreferencesCancel", CloseBox::Closes, false, [](HandlerLifetime& t) { return preferencesWith(t, true); },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->Cancel); }); },
         nullptr},
        {"PreferencesDefaults", CloseBox::Closes, false, [](HandlerLifetime& t) { return preferencesWith(t, false); },
         [](HandlerLifetime& t, QWidget* w) { t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->defaults); }); },
         nullptr},
        {"PreferencesRemoveChart", CloseBox::Closes, false,
         [](HandlerLifetime& t) -> QWidget* {
             auto* w = static_cast<class Prefswindow*>(preferencesWith(t, true));
             HandlerLifetime::choose(w->targetlist, sameLayout);
             return w;
         },
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class Prefswindow*>(w)->removestandard); });
         },
         [](HandlerLifetime&, bool) {
             // The rebuild is whole: the file and its entry are gone, the chart in force stays.
             EXPECT_FALSE(QFileInfo::exists(App::chartsFolder() + QLatin1Char('/') + sameLayout));
             EXPECT_EQ(knowncharts, 2);
             EXPECT_EQ(currenttarget, startChart);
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
         [](HandlerLifetime&, bool) {
             // The list is closed up whole.
             EXPECT_EQ(totalprinters, 1);
             EXPECT_EQ(printers.at(0), QStringLiteral("Proofer B"));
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
        {"FirstRunCancel", CloseBox::Refused, true, firstRunWindow,
         [](HandlerLifetime& t, QWidget* w) {
             t.runHandler(w, [w] { click(static_cast<class setdefaultswindow*>(w)->cancel); });
         },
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
         nullptr},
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
         nullptr},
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

TEST_P(HandlerLifetime, ArrivalInsideTheFirstYield)
{
    const Row& row = rows().at(static_cast<size_t>(std::get<0>(GetParam())));
    QWidget* w = row.prepare(*this);
    if (std::string(row.name) != "PreferencesOpeningFill") {
        ASSERT_TRUE(w && (w->isVisible() || row.opening)) << "the window to test did not open";
    }
    row.run(*this, w);

    ASSERT_TRUE(arrived) << "the handler never let the event loop run";
    EXPECT_TRUE(arrivedInHandler) << "the arrival came after the handler";
    for (int code : exits)
        EXPECT_EQ(code, 0);

    bool ended = true;
    if (arrival == Arrival::Quit) {
        EXPECT_FALSE(exits.isEmpty()) << "the program did not end";
        EXPECT_TRUE(!window || !window->isVisible());
        EXPECT_FALSE(mw->isVisible());
    } else {
        switch (row.closeBox) {
        case CloseBox::Closes:
            EXPECT_TRUE(!window || !window->isVisible());
            EXPECT_EQ(exits.isEmpty(), !row.handlerQuits);
            break;
        case CloseBox::EndsProgram:
            EXPECT_FALSE(exits.isEmpty()) << "closing the main window did not end the program";
            break;
        case CloseBox::Refused:
            ended = false;
            EXPECT_EQ(exits.isEmpty(), !row.handlerQuits);
            break;
        }
    }
    if (row.after)
        row.after(*this, ended);

    // A window deleted on closing is gone once the event loop has run outside the handler.
    const bool closed = !window || !window->isVisible();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (closed && deletedOnClose) {
        EXPECT_TRUE(window.isNull());
    }
}

std::string rowName(const testing::TestParamInfo<std::tuple<int, Arrival>>& info)
{
    return std::string(rows().at(static_cast<size_t>(std::get<0>(info.param))).name)
           + (std::get<1>(info.param) == Arrival::Quit ? "_Quit" : "_CloseBox");
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, HandlerLifetime,
                         testing::Combine(testing::Range(0, static_cast<int>(rows().size())),
                                          testing::Values(Arrival::Quit, Arrival::CloseBox)),
                         rowName);

} // namespace
