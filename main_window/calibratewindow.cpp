#include "main_window/calibratewindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "main_window/mainwindow.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

// A calibration worker started by the dialog, with the moment its time-out gives it up.
struct Worker {
    QPointer<CalibrateThread> thread;
    QDeadlineTimer givenUpAt;
};

// Every calibration worker started by the dialog. A worker deletes itself once it has
// ended; the list only lets the program wait for the ones still running when it ends.
std::vector<Worker>& workers()
{
    static std::vector<Worker> list;
    return list;
}

// Result code that stands for a calibration that did not answer in time ("Exception").
constexpr int32_t timedOut = 9;

// Lets the event loop run until the worker has ended or timeoutMs have passed. True when
// the worker has ended. The wait also ends early when the application quits.
bool waitForWorker(const QPointer<CalibrateThread>& worker, int timeoutMs)
{
    auto ended = [&worker] { return !worker || worker->isFinished(); };
    if (!ended()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ended())
                loop.quit();
        });
        QObject::connect(worker.data(), &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        poll.start();
        if (!ended()) {
            const Platform::YieldScope yielding;
            loop.exec();
        }
    }
    if (!ended())
        return false;
    if (worker)
        worker->wait();   // joined: the code its status hook stored in App::i1status is visible here
    return true;
}

} // namespace

// The progress wheel.

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    turn_ = new QTimer(this);
    turn_->setInterval(80);
    connect(turn_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const double r = std::min(width(), height()) / 2.0;
    g.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        const int shade = 60 + ((i - step_ + 12) % 12) * 15;
        g.setPen(QPen(QColor(shade, shade, shade), 1.6, Qt::SolidLine, Qt::RoundCap));
        const double angle = i * M_PI / 6.0;
        g.drawLine(QPointF(std::cos(angle) * r * 0.45, std::sin(angle) * r * 0.45),
                   QPointF(std::cos(angle) * r * 0.9, std::sin(angle) * r * 0.9));
    }
}

void ProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_->start();
}

void ProgressWheel::hideEvent(QHideEvent* event)
{
    turn_->stop();
    QWidget::hideEvent(event);
}

// The dialog.

class calibratewindow* calibratewindow::existingInstance()
{
    return SingleInstance<class calibratewindow>::existing();
}

class calibratewindow* calibratewindow::instance()
{
    return SingleInstance<class calibratewindow>::obtain(
        [] { return new class calibratewindow(); }, [](class calibratewindow* w) { w->Event_Open(); }, true);
}

class calibratewindow* calibratewindow()
{
    return calibratewindow::instance();
}

class calibratewindow* calibratewindowIfExists()
{
    return calibratewindow::existingInstance();
}

calibratewindow::calibratewindow() : QDialog(mainwindowIfExists())
{
    setObjectName(QStringLiteral("calibratewindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Movable modal dialog: no close box, no minimise or maximise box, fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(Languages::lang_win_calibrate_title());
    setFixedSize(314, 324);
    UiKit::paintBackground(this);

    calibratebutton = UiKit::pushButton(this, "calibratebutton", 214, 284, 80, 20, Languages::lang_button_calibrate());
    cancelbutton = UiKit::pushButton(this, "cancelbutton", 116, 284, 80, 20, Languages::lang_button_cancel());
    // One default button: Return calibrates (or confirms); Cancel is never pressed by Return.
    calibratebutton->setDefault(true);
    calibratebutton->setAutoDefault(true);
    cancelbutton->setDefault(false);
    cancelbutton->setAutoDefault(false);

    StaticText1 = UiKit::staticText(this, "StaticText1", 32, 190, 275, 41,
                                    Languages::lang_win_calibrate_button_eyeoneoncalibplate(),
                                    Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setWordWrap(true);
    calibrationresult = UiKit::staticText(this, "calibrationresult", 33, 234, 264, 38, QString(),
                                          Qt::AlignLeft | Qt::AlignTop);
    calibrationresult->setWordWrap(true);

    ProgressWheel1 = new ProgressWheel(this);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(163, 245, 16, 16);
    ProgressWheel1->hide();

    calibratecanvas = UiKit::canvas(this, "calibratecanvas", 83, 20, 161, 151);
    calibratecanvas->setFocusPolicy(Qt::NoFocus);
    UiKit::paintBackground(calibratecanvas);
    calibratecanvas_Open();

    connect(calibratebutton, &QPushButton::clicked, this, [this] { calibratebutton_Action(); });
    connect(cancelbutton, &QPushButton::clicked, this, [this] { cancelbutton_Action(); });
}

calibratewindow::~calibratewindow()
{
    // Destroyed without closing (the program is ending): the dialog is no longer open.
    if (SingleInstance<class calibratewindow>::existing() == this) {
        SingleInstance<class calibratewindow>::release(this);
        Event_Close();
    }
}

void calibratewindow::Event_Open()
{
    App::windowtoopen.clear();
    calibratepressed = false;
    App::calibclosed = false;
    DialogKit::placeOverMainWindow(this);
}

void calibratewindow::calibratecanvas_Open()
{
    App::ensureImagesLoaded();
    const QImage picture = Images::eyeonecalibrated;
    if (picture.isNull())
        return;
    calibratecanvas->paintHandler = [picture](QPainter& g) { g.drawImage(0, 0, picture); };
}

void calibratewindow::calibratebutton_Action()
{
    // Return or a click while the worker runs must not start a second calibration.
    if (calibrating_)
        return;
    UiKit::setText(calibrationresult, Languages::getlang(Languages::lang_win_calibrate_codetext_calibrating()));
    repaint();

    if (calibratepressed) {
        if (class mainwindow* mw = mainwindowIfExists())
            mw->setMeasureButtonEnabled(true);
        ColourManager::i1iscalibrated = true;
        close();
        return;
    }

    ProgressWheel1->setVisible(true);
    repaint();

    // A calibration that timed out earlier is still inside the instrument: this one cannot run.
    if (CalibrateThread::stillRunning()) {
        showFailure();
        return;
    }

    // No parent: the worker outlives the dialog when it has to, and deletes itself once it
    // has ended, never while it runs.
    QPointer<CalibrateThread> worker = new CalibrateThread();
    connect(worker.data(), &QThread::finished, worker.data(), &QObject::deleteLater);
    std::erase_if(workers(), [](const Worker& w) { return !w.thread; });
    workers().push_back({worker, QDeadlineTimer(calibrationTimeoutMs)});
    calibrating_ = true;
    worker->Run();
    const bool ended = waitForWorker(worker, calibrationTimeoutMs);
    // A worker that did not answer in time is given up: the instrument poll and the menus
    // carry on without it, and quitting does not wait for it.
    if (!ended && worker)
        worker->abandon();
    calibrating_ = false;
    if (Platform::ClosedOrQuitting(this))
        return;

    int32_t code = ended ? App::i1status : timedOut;
    // Success is only success with an instrument still attached.
    if (code == 0 && !I1CModul::I1IsConnected())
        code = CalibrateThread::deviceNotConnected;
    if (code != 0) {
        showFailure();
        return;
    }

    UiKit::setTextColour(calibrationresult, UiKit::black);
    UiKit::setText(calibrationresult, Languages::getlang(Languages::lang_win_calibrate_codetext_calibrationsuccess()));
    calibratebutton->setText(Languages::getlang(Languages::lang_button_ok()));
    calibratepressed = true;
    ColourManager::i1iscalibrated = true;
    if (class mainwindow* mw = mainwindowIfExists())
        mw->setMeasureButtonEnabled(true);
    ProgressWheel1->setVisible(false);
    I1CModul::I1_Setup();
}

void calibratewindow::showFailure()
{
    UiKit::setTextColour(calibrationresult, UiKit::red);
    UiKit::setText(calibrationresult, Languages::getlang(Languages::lang_win_calibrate_codetext_calibrationerror()));
    ProgressWheel1->setVisible(false);
    Platform::Beep();
}

void calibratewindow::cancelbutton_Action()
{
    if (calibrating_)
        return;
    close();
}

bool calibratewindow::Event_KeyDown(const QString& key)
{
    if (key == DialogKit::escapeKey && !calibrating_)
        close();
    return false;
}

void calibratewindow::Event_Close()
{
    App::calibclosed = true;
}

void calibratewindow::keyPressEvent(QKeyEvent* event)
{
    const QString key = DialogKit::keyText(event);
    Event_KeyDown(key);
    // Escape has had its effect; any other key goes on to the dialog (Return presses the
    // default button).
    if (key == DialogKit::escapeKey)
        return;
    QDialog::keyPressEvent(event);
}

void calibratewindow::reject()
{
    close();
}

void calibratewindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    DialogKit::undoMinimise(this, event);
}

void calibratewindow::closeEvent(QCloseEvent* event)
{
    // The dialog has no close box: a close asked for by the window manager is refused
    // (Cancel and Escape close it). It also stays while its calibration runs, unless the
    // program quits: the handler waiting for the worker then ends without touching it.
    if (event->spontaneous() || (calibrating_ && !Platform::Quitting())) {
        event->ignore();
        return;
    }
    event->accept();
    Event_Close();
    SingleInstance<class calibratewindow>::release(this);
}

void calibratewindow::waitForWorkers()
{
    // The press that waits for a worker, and with it its time-out, may lie beneath this wait
    // (a signal's end taken during the calibration): the wait keeps that time-out itself.
    for (Worker& w : workers()) {
        if (w.thread && !w.thread->abandoned() && !w.thread->wait(w.givenUpAt))
            w.thread->abandon();
    }
    std::erase_if(workers(), [](const Worker& w) { return !w.thread; });
}
