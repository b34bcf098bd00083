/*
 * Implements the modal measuring dialog. A 10 ms timer polls the instrument's button; on a press,
 * Measure reads the current row's patches, passes them with the chart's reference values and the
 * slots' previous values to RowReading::readRow, writes the results into ColourManager's colour
 * table and moves on to the next row. Event_Open resets the measurement to row 1 and sets opened_
 * only at its end, and no row is read before that. FlagScope raises the static reading_ and
 * opening_ flags for the length of a read or an opening, and the main window's timer skips its
 * work while either is set. After each call that may run the event loop, the code checks
 * Platform::ClosedOrQuitting before touching the dialog again.
 */
#include "main_window/measurewindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/i1cmodul.h"
#include "colour_engine/rowreading.h"
#include "localisation/languages.h"
#include "main_window/mainwindow.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <utility>

namespace {

// Sets a flag for the life of a scope and puts the old value back, also on an exception.
class FlagScope {
public:
    // std::exchange saves the previous value and sets the flag in one step; because the destructor
    // restores that value rather than false, a nested scope on the same flag leaves it set until
    // the outer scope ends.
    explicit FlagScope(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

const QString lineEnd = QStringLiteral("\n");

} // namespace

class measurewindow* measurewindow::existingInstance()
{
    return SingleInstance<class measurewindow>::existing();
}

class measurewindow* measurewindow::instance()
{
    // Creates the dialog when none exists and gives SingleInstance Event_Open as the step to run
    // on the new instance.
    return SingleInstance<class measurewindow>::obtain(
        [] { return new class measurewindow(); }, [](class measurewindow* w) { w->Event_Open(); }, true);
}

class measurewindow* measurewindow()
{
    return measurewindow::instance();
}

class measurewindow* measurewindowIfExists()
{
    return measurewindow::existingInstance();
}

// With WA_DeleteOnClose the dialog is deleted once it closes, so code that may outlive it holds it
// through a QPointer, as the main window's timer does.
measurewindow::measurewindow() : QDialog(mainwindowIfExists())
{
    setObjectName(QStringLiteral("measurewindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Movable modal dialog with a close box, without minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(Languages::lang_win_measure_title());
    setFixedSize(488, 327);
    setFocusPolicy(Qt::StrongFocus);
    UiKit::paintBackground(this);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignTop;
    StaticText1 = UiKit::staticText(this, "StaticText1", 20, 61, 448, 66,
                                    Languages::lang_win_measure_label_measureinstructions(), left);
    StaticText1->setWordWrap(true);
    pleasemeasure = UiKit::staticText(this, "pleasemeasure", 20, 130, 240, 20,
                                      Languages::lang_win_measure_label_measurerow(), Qt::AlignLeft);

    // The timer runs from construction on, but detector_Action does nothing until Event_Open has
    // set opened_.
    detector = new QTimer(this);
    detector->setObjectName(QStringLiteral("detector"));
    detector->setInterval(10);
    detector->setSingleShot(false);
    connect(detector, &QTimer::timeout, this, [this] { detector_Action(); });
    detector->start();

    StaticText2 = UiKit::staticText(this, "StaticText2", 20, 275, 297, 33,
                                    Languages::lang_win_measure_label_measurerowtip(), left, UiKit::smallSystemFont());
    StaticText2->setWordWrap(true);
    measuremessage = UiKit::staticText(this, "measuremessage", 20, 163, 240, 100, QString(), left);
    measuremessage->setWordWrap(true);

    QFont bold = UiKit::systemFont();
    bold.setBold(true);
    StaticText3 = UiKit::staticText(this, "StaticText3", 20, 14, 433, 20,
                                    Languages::lang_win_measure_label_measurecontrolstrip(), Qt::AlignLeft, bold);
    chartname = UiKit::staticText(this, "chartname", 20, 38, 433, 20, QString(), Qt::AlignLeft, bold);
    chartname->setToolTip(QStringLiteral("Chart standard"));

    cancelbutton = UiKit::pushButton(this, "cancelbutton", 381, 287, 80, 20, Languages::lang_button_cancel());
    cancelbutton->setAutoDefault(false);
    cancelbutton->setDefault(false);
    // The dialog keeps the keyboard focus: every key goes to its key handler.
    cancelbutton->setFocusPolicy(Qt::NoFocus);
    connect(cancelbutton, &QPushButton::clicked, this, [this] { cancelbutton_Action(); });

    measurecanvas = UiKit::canvas(this, "measurecanvas", 286, 141, 161, 107);
    measurecanvas->setFocusPolicy(Qt::NoFocus);
    measurecanvas_Open();
}

measurewindow::~measurewindow()
{
    SingleInstance<class measurewindow>::release(this);
}

void measurewindow::measurecanvas_Open()
{
    App::ensureImagesLoaded();
    const QImage picture = Images::eyeonemeasure;
    if (picture.isNull())
        return;
    // The handler captures its own QImage by value; when the image failed to load, the canvas gets
    // no paint handler and draws nothing.
    measurecanvas->paintHandler = [picture](QPainter& g) { g.drawImage(0, 0, picture); };
}

void measurewindow::Event_Open()
{
    // opening_ stays true for the whole of Event_Open, including its early returns, so the main
    // window's timer ignores the button while the measurement is being reset.
    FlagScope openingDialog(opening_);
    App::windowtoopen.clear();
    // Every opening starts over at row 1 and discards the previous measurement and its printed
    // state.
    ColourManager::currentrow = 1;
    ColourManager::reportprinted = false;   // a new measurement has no label yet
    App::resetmeasurements();
    if (Platform::ClosedOrQuitting(this))
        return;
    App::suggestionsclosed = false;
    UiKit::setText(pleasemeasure, Languages::getlang(Languages::lang_win_measure_label_measurerow()));
    if (class mainwindow* mw = mainwindowIfExists()) {
        // updatetolerances may run the event loop and destroy the main window; the QPointer is
        // then null and the repaint is skipped.
        QPointer<class mainwindow> main(mw);
        mw->updatetolerances();
        if (main)
            main->update();
    }
    if (Platform::ClosedOrQuitting(this))
        return;
    UiKit::setText(chartname, ColourManager::targetname);
    DialogKit::placeOverMainWindow(this);
    setFocus();
    // Set last, so an opening cut short by a close leaves Measure and the poll inactive.
    opened_ = true;
}

void measurewindow::Event_Activate()
{
    setFocus();
}

bool measurewindow::Event_KeyDown(const QString& key)
{
    // Keys other than Escape are swallowed without effect, because the return value is true for
    // every key.
    if (key == DialogKit::escapeKey) {
        // The reset lets the event loop run; the poll may close the dialog meanwhile.
        App::resetmeasurements();
        if (!Platform::ClosedOrQuitting(this))
            close();
    }
    return true;
}

void measurewindow::cancelbutton_Action()
{
    App::resetmeasurements();
    if (!Platform::ClosedOrQuitting(this))
        close();
}

void measurewindow::detector_Action()
{
    // Nothing while the dialog is still opening, a row is being read, a calibration runs or
    // the chart lists are being rebuilt.
    if (!opened_ || reading_ || CalibrateThread::calibrating())
        return;
    // ::mainwindow() builds the main window if none exists. ali1Connected is kept by the main
    // window's own poll, so a disconnect seen there closes this dialog on the next tick.
    class mainwindow* mw = ::mainwindow();
    if (!mw->menusbuilt)
        return;
    if (!mw->ali1Connected) {
        close();
        return;
    }
    if (I1CModul::I1KeyPressed())
        Measure();
}

void measurewindow::Measure()
{
    namespace CM = ColourManager;

    // A read is never nested inside another, never made before the dialog has finished
    // opening (it would be overwritten by the opening's request for row 1), and there is
    // nothing to read once every row has been read.
    if (reading_ || !opened_)
        return;
    if (!CM::colours || !CM::targetcolours)
        return;
    const int32_t perRow = CM::targetnumpatches;
    const int32_t row = CM::currentrow;
    if (perRow < 1 || row < 1 || row > CM::targetnumrows)
        return;
    // For example, with 12 patches per row and currentrow 3, base is 24 and the row fills slots 24
    // to 35. The product is taken in 64 bits so that it cannot overflow before the comparison with
    // slotCount.
    const int64_t base64 = static_cast<int64_t>(row - 1) * perRow;
    // A row that would reach beyond the patch table's last slot is not read.
    if (base64 + perRow > colourvalues::slotCount)
        return;
    const int32_t base = static_cast<int32_t>(base64);

    // reading_ stays set until Measure returns, on every path below.
    FlagScope readingRow(reading_);
    QPointer<class mainwindow> mw(mainwindowIfExists());
    colourvalues& c = *CM::colours;

    App::windowtoopen.clear();
    CM::timeread = DialogKit::timeOfReading(App::dateformat);
    if (mw)
        mw->setPrintResultsEnabled(false);

    int32_t code = I1CModul::I1TriggerMeasurement();
    if (Platform::ClosedOrQuitting(this))
        return;
    measuremessage->clear();
    update();

    // The row fails when the trigger returns a non-zero code or when the number of samples differs
    // from the patches per row; in the second case failRow receives the trigger's code, which is
    // zero.
    bool good = code == 0;
    int32_t n = 0;
    if (good) {
        n = I1CModul::I1GetNumberOfAvailableSamples();
        if (n != perRow)
            good = false;
    }
    if (code == 0 && n == perRow) {
        RowReading::RowInput in;
        std::array<float, 3> values{};
        for (int32_t j = 0; j < n; ++j) {
            // A failed tristimulus read marks the row bad but the loop goes on, so in.readings can
            // hold fewer entries than n.
            code = I1CModul::I1GetTriStimulus(values, j);
            if (code == 0)
                in.readings.push_back(RowReading::stored(values[0], values[1], values[2]));
            else
                good = false;
            App::yield();
            if (Platform::ClosedOrQuitting(this))
                return;
        }

        // Rounding, differences and the backwards-strip rule; the readings fill the row's
        // slots from the first.
        const colourvalues& reference = *CM::targetcolours;
        in.method = RowReading::methodNamed(CM::demethod);
        for (int32_t j = 0; j < n; ++j) {
            const int32_t i = base + j;
            in.reference.push_back({reference.L.at(i), reference.a.at(i), reference.b.at(i)});
            in.before.push_back({{c.L.at(i), c.a.at(i), c.b.at(i)}, c.deltaE.at(i), c.deltaH.at(i)});
        }
        const RowReading::RowResult result = RowReading::readRow(in);
        for (int32_t j = 0; j < n; ++j) {
            // Slots the scan did not reach keep what they held unless the row was reversed.
            if (!result.reversed && static_cast<size_t>(j) >= in.readings.size())
                continue;
            const RowReading::Patch& p = result.patches.at(static_cast<size_t>(j));
            const int32_t i = base + j;
            c.L.at(i) = p.lab.L;
            c.a.at(i) = p.lab.a;
            c.b.at(i) = p.lab.b;
            c.deltaE.at(i) = p.deltaE;
            c.deltaH.at(i) = p.deltaH;
            CM::convertlabtorgb(i, false);
        }
        // The readings are written into the slots before readRow's verdict is checked; a rejected
        // row is reported as failed, and its slots are not marked active.
        if (!result.accepted)
            good = false;
    }

    if (!good) {
        failRow(code);
        return;
    }

    // A good row.
    Platform::Beep();
    // Patches become active only for a good row, one at a time, with the event loop run between
    // them.
    for (int32_t j = 0; j < n; ++j) {
        c.active.at(base + j) = true;
        App::yield();
        if (Platform::ClosedOrQuitting(this))
            return;
    }
    if (mw)
        mw->refresh(false);
    // For example, with 4 rows, reading row 4 sets currentrow to 5; that exceeds targetnumrows, so
    // the measurement is finished and the dialog closes.
    CM::currentrow = row + 1;
    if (CM::currentrow > CM::targetnumrows) {
        CM::finished = true;
        // No further press is taken once the measurement is complete.
        detector->stop();
        if (mw) {
            mw->setPrintResultsEnabled(true);
            mw->updatemainwindow();
        }
        if (!Platform::ClosedOrQuitting(this))
            close();
        return;
    }
    UiKit::setTextColour(measuremessage, UiKit::black);
    UiKit::setText(pleasemeasure, Languages::getlang(Languages::lang_win_main_codetext_measurerow()) + QStringLiteral(" ")
                                      + QString::number(CM::currentrow));
}

void measurewindow::failRow(int32_t code)
{
    // Two beeps mark a failed row, against the single beep of a good one.
    Platform::Beep();
    Platform::Beep();
    const QString name = I1CModul::I1GetErrorType(code);
    if (name.compare(QStringLiteral("DeviceNotCalibrated"), Qt::CaseInsensitive) == 0) {
        // The dialog is on its way out: no press is taken while the message is up.
        detector->stop();
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_recalibrateeyeone()));
        // The main window's Event_Activate opens the calibration window by this name once it
        // becomes active again after this dialog closes.
        App::windowtoopen = QStringLiteral("calibratewindow");
        if (!Platform::ClosedOrQuitting(this))
            close();
        return;
    }
    UiKit::setTextColour(measuremessage, UiKit::red);
    QString text = Languages::getlang(Languages::lang_win_measure_codetext_errorpatches()) + lineEnd;
    if (name.compare(QStringLiteral("StripRecognitionFailed"), Qt::CaseInsensitive) == 0)
        text += Languages::getlang(Languages::lang_win_measure_codetext_whiteendstrip());
    else
        text += Languages::getlang(Languages::lang_win_measure_codetext_moveeyeonesmoot()) + lineEnd + name;
    UiKit::setText(measuremessage, text);
}

bool measurewindow::event(QEvent* e)
{
    // Key events are taken here before QDialog sees them, so Escape reaches Event_KeyDown rather
    // than QDialog's own handling.
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Keys typed in the dialog are its own; no menu shortcut takes them.
        e->accept();
        return true;
    case QEvent::KeyPress:
        Event_KeyDown(DialogKit::keyText(static_cast<QKeyEvent*>(e)));
        e->accept();
        return true;
    case QEvent::KeyRelease:
        e->accept();
        return true;
    default:
        return QDialog::event(e);
    }
}

void measurewindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    DialogKit::undoMinimise(this, e);
    // Each activation gives the keyboard focus back to the dialog, where every key is handled.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void measurewindow::reject()
{
    // Escape handling and the close box both go through close, so closeEvent's stopping and
    // release always run.
    close();
}

void measurewindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    // Polling stops at once; the object itself is deleted later through WA_DeleteOnClose, and the
    // instance is released both here and in the destructor.
    detector->stop();
    SingleInstance<class measurewindow>::release(this);
}
