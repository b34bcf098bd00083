// The main window's instrument poll, status lamps and action buttons, and its lifecycle:
// the window-opening protocol on activation, minimising and restoring, menu enabling and
// closing.
#include "main_window/mainwindow.h"

#include "app_shell/app.h"
#include "app_shell/savefailures.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "main_window/calibratewindow.h"
#include "main_window/infowindow.h"
#include "main_window/measurewindow.h"
#include "main_window/newmeasurementwindow.h"
#include "main_window/suggestions.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

void fillLamp(QPainter& g, const QWidget* canvas, bool connected)
{
    g.fillRect(0, 0, canvas->width(), canvas->height(), connected ? UiKit::green : UiKit::red);
}

// Runs the main window's menu enabling when a shortcut may be about to fire while the main
// window is the active window, so that a shortcut meets the same enabled items as the menus.
class ShortcutMenuEnabler : public QObject {
public:
    explicit ShortcutMenuEnabler(class mainwindow* w) : QObject(w), window_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The event travels up the widget chain; the items are set once per keystroke.
            if (!done_ && window_ && QApplication::activeWindow() == window_.data()
                && (static_cast<const QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
                done_ = true;
                window_->Event_EnableMenuItems();
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            done_ = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<class mainwindow> window_;
    bool done_ = false;
};

} // namespace

void mainwindow::bindInstrumentHandlers()
{
    alI1ConnectionStatusCanvas->paintHandler = [this](QPainter& g) { alI1ConnectionStatusCanvas_Paint(g); };
    Canvas2->paintHandler = [this](QPainter& g) { Canvas2_Paint(g); };
    connect(alCalibrateButton, &QPushButton::clicked, this, [this] { alCalibrateButton_Action(); });
    connect(alMeasureButton, &QPushButton::clicked, this, [this] { alMeasureButton_Action(); });
    connect(printresults, &QPushButton::clicked, this, [this] { printresults_Action(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });

    if (auto* bar = qobject_cast<QMenuBar*>(menuWidget())) {
        for (QMenu* m : bar->findChildren<QMenu*>())
            connect(m, &QMenu::aboutToShow, this, [this] { Event_EnableMenuItems(); });
    }
    qApp->installEventFilter(new ShortcutMenuEnabler(this));
}

void mainwindow::alI1ConnectionStatusCanvas_Paint(QPainter& g)
{
    fillLamp(g, alI1ConnectionStatusCanvas, ali1Connected);
}

void mainwindow::Canvas2_Paint(QPainter& g)
{
    fillLamp(g, Canvas2, ali1Connected);
}

void mainwindow::Timer1_Action()
{
    if (!(App::upgradeclosed && !App::setdefaultsvisible))
        return;
    // Skipped while a calibration holds the instrument, a row is being read, the measuring
    // dialog is still opening or the pop-ups are being rebuilt; the next tick looks again.
    if (CalibrateThread::calibrating() || measurewindow::reading() || measurewindow::opening() || !menusbuilt)
        return;

    const bool connected = I1CModul::I1IsConnected();
    if (!connected)
        App::calibclosed = true;

    if (connected != ali1Connected) {
        ali1Connected = connected;
        alI1ConnectionStatusCanvas->repaint();
        if (connected) {
            UiKit::setText(isconnected, Languages::getlang(Languages::lang_label_connected()));
            alCalibrateButton->setEnabled(true);
            alMeasureButton->setEnabled(false);
            printresults->setEnabled(false);
            I1CModul::I1_Setup();
            bringUp(::calibratewindow());
        } else {
            alCalibrateButton->setEnabled(false);
            alMeasureButton->setEnabled(false);
            UiKit::setText(isconnected, Languages::getlang(Languages::lang_label_notconnected()));
        }
    }
    if (Platform::ClosedOrQuitting(this) || !connected)
        return;

    if (I1CModul::I1KeyPressed() && App::calibclosed) {
        QPointer<class measurewindow> w = ::measurewindow();
        if (w) {
            bringUp(w);
            w->repaint();
        }
        if (w)
            w->Measure();
    }
}

void mainwindow::alCalibrateButton_Action()
{
    bringUp(::calibratewindow());
    Windows::hideSuggestionsIfVisible();
}

void mainwindow::alMeasureButton_Action()
{
    Windows::hideSuggestionsIfVisible();
    bringUp(::measurewindow());
}

void mainwindow::printresults_Action()
{
    if (Windows::showPrintwindow)
        Windows::showPrintwindow();
}

void mainwindow::Event_Activate()
{
    // The window asked for opens on the program's own account: its opening does not tell again
    // a failure the user has heard of in this run.
    const SaveFailures::OwnOpening opening;
    const QString name = App::windowtoopen;
    auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("newmeasurementwindow")) {
        bringUp(::newmeasurementwindow());
    } else if (is("measurewindow")) {
        bringUp(::measurewindow());
    } else if (is("Prefswindow")) {
        if (Windows::showPrefswindow)
            Windows::showPrefswindow();
    } else if (is("calibratewindow")) {
        bringUp(::calibratewindow());
    } else if (is("setdefaultswindow")) {
        App::setdefaultsvisible = true;
        if (Windows::showSetdefaultswindow)
            Windows::showSetdefaultswindow();
    }
    if (App::infovisible && !App::setdefaultsvisible && Windows::showInfowindow)
        Windows::showInfowindow();
}

void mainwindow::notePositions()
{
    // A left of -30000 or less means the window is off the screen: its place is not kept.
    const QPoint corner = UiKit::frameCorner(this);
    if (corner.x() > -30000) {
        Windowpositions::mainwindowtop = corner.y();
        Windowpositions::mainwindowleft = corner.x();
    }
    class infowindow* inspector = infowindowIfExists();
    if (inspector && inspector->isVisible())
        inspector->Event_CancelClose();
    // The suggestions window shown or hidden: hiding does not move it, and its own close,
    // which may come after this save, would store the same place.
    if (class suggestions* s = suggestionsIfExists())
        s->notePosition();
}

bool mainwindow::Event_CancelClose(bool)
{
    notePositions();
    if (Windows::closeInfowindow)
        Windows::closeInfowindow();
    // The program ends with this window: its save tells no failure the user has heard of.
    const SaveFailures::Ending ending;
    App::SetPreferences(true);
    return false;
}

void mainwindow::Event_Close()
{
    // A calibration still running ends before the program does, or by its time-out; one given
    // up is still inside the instrument, which is then not reset.
    calibratewindow::waitForWorkers();
    I1CModul::I1Reset(QStringLiteral("All"));
    Platform::Quit(0);
}

void mainwindow::Event_EnableMenuItems()
{
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar)
        return;
    auto item = [bar](const char* name) { return bar->findChild<QAction*>(QString::fromLatin1(name)); };
    if (QAction* a = item("FilePrint"))
        a->setEnabled(ColourManager::finished);
    // While a calibration holds the instrument the items keep their state rather than wait
    // for it.
    if (CalibrateThread::calibrating())
        return;
    if (QAction* a = item("windowmeasure"))
        a->setEnabled(ColourManager::i1iscalibrated && I1CModul::I1IsConnected());
    if (QAction* a = item("windowcalibrate"))
        a->setEnabled(I1CModul::I1IsConnected());
}

void mainwindow::Event_Minimize()
{
    class infowindow* inspector = infowindowIfExists();
    if (inspector && inspector->isVisible()) {
        App::reopeninfo = true;
        inspector->close();
    } else {
        App::reopeninfo = false;
    }
}

void mainwindow::Event_Restore()
{
    if (App::reopeninfo && Windows::showInfowindow)
        Windows::showInfowindow();
}

void mainwindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The dispatcher runs once the activation has been delivered: windows it shows take
        // the activation themselves, which must not happen inside this one. A window that is
        // closing opens nothing.
        if (isActiveWindow() && !closing_) {
            QTimer::singleShot(0, this, [this] {
                if (isActiveWindow() && !closing_)
                    Event_Activate();
            });
        }
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool was = change->oldState() & Qt::WindowMinimized;
        const bool is = windowState() & Qt::WindowMinimized;
        if (is && !was)
            Event_Minimize();
        else if (!is && was)
            Event_Restore();
    }
}

void mainwindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    if (Event_CancelClose(false)) {
        closing_ = false;
        event->ignore();
        return;
    }
    event->accept();
    Event_Close();
}
