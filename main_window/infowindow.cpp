/*
 * Runs the colour inspector as a single floating tool window. instance() builds it on first use
 * through SingleInstance and runs Event_Open to place it, while existingInstance() only looks. As
 * the mouse moves over the main window's chart, fill(i) copies the reference and measured values
 * of patch i from ColourManager into the labels and keeps the swatch colours that paintSample
 * draws; refill() repeats the last fill. A close asked for by the program saves the frame corner
 * into Windowpositions and releases the instance, and WA_DeleteOnClose then deletes the widget, so
 * the next getter call builds a fresh one.
 */
#include "main_window/infowindow.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/mainwindow.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

// Mask passed to NumberFormat::format for every Lab and delta value; the CMYK values go through
// NumberFormat::plain instead.
const QString signedMask = QStringLiteral("-0.00");

} // namespace

class infowindow* infowindow::existingInstance()
{
    return SingleInstance<class infowindow>::existing();
}

class infowindow* infowindow::instance()
{
    // The factory reaches the private constructor, and the second lambda runs Event_Open on the
    // window so a new inspector is placed from the saved position.
    return SingleInstance<class infowindow>::obtain(
        [] { return new class infowindow(); }, [](class infowindow* w) { w->Event_Open(); }, true);
}

// This free function shares the class's name and hides it, which is why the type is spelled class
// infowindow throughout.
class infowindow* infowindow()
{
    return infowindow::instance();
}

class infowindow* infowindowIfExists()
{
    return infowindow::existingInstance();
}

// Parented to the main window when one exists, else top level; as a Qt::Tool window it floats over
// its parent.
infowindow::infowindow()
    : QWidget(mainwindowIfExists(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("infowindow"));
    // Closing deletes the widget, so closeEvent must release the SingleInstance slot before this
    // object is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(Languages::lang_win_infowindow_title());
    setFixedSize(258, 114);
    UiKit::paintBackground(this);

    const QFont font = UiKit::systemFont(10);
    // Every label is 20 pixels high, right aligned and in the size-10 system font; only the
    // position, width and text vary.
    auto text = [&](const char* name, int x, int y, int w, const QString& t) {
        return UiKit::staticText(this, name, x, y, w, 20, t, Qt::AlignRight, font);
    };
    StaticText5 = text("StaticText5", 7, 14, 70, Languages::lang_win_infowindow_label_cmyk());
    C = text("C", 94, 14, 24, QString());
    M = text("M", 128, 14, 24, QString());
    Y = text("Y", 163, 14, 23, QString());
    K = text("K", 194, 14, 23, QString());
    StaticText1 = text("StaticText1", 7, 29, 70, Languages::lang_win_infowindow_label_targetlab());
    expectedl = text("expectedl", 83, 29, 41, QString());
    expecteda = text("expecteda", 128, 29, 42, QString());
    expectedb = text("expectedb", 176, 29, 41, QString());
    measuredlabel = text("measuredlabel", 7, 46, 70, Languages::lang_win_infowindow_label_measuredlab());
    actualL = text("actualL", 83, 46, 41, QString());
    actuala = text("actuala", 128, 46, 42, QString());
    actualb = text("actualb", 176, 46, 41, QString());
    deltaelabel = text("deltaelabel", 36, 64, 41, Languages::lang_win_infowindow_label_DeltaEab());
    // fill enables it only for a patch whose measurement is active.
    deltaelabel->setEnabled(false);
    deltaE = text("deltaE", 84, 64, 40, QString());
    deltaelabel1 = text("deltaelabel1", 36, 82, 41, Languages::lang_win_infowindow_label_DeltaH());
    deltaelabel1->setEnabled(false);
    deltaH = text("deltaH", 84, 82, 40, QString());
    sample = UiKit::canvas(this, "sample", 150, 70, 20, 32);
    UiKit::paintBackground(sample);
    sample->setToolTip(QStringLiteral("Target colour sample. If the colour has been read in, then the measured colour is "
                                      "shown in the top right triangle"));
    // Repaints of the swatch go to paintSample, which draws from the colours fill stored rather
    // than reading ColourManager again.
    sample->paintHandler = [this](QPainter& g) { paintSample(g); };
}

void infowindow::Event_Open()
{
    // Keeps the saved top at 32 or more and the left at 0 or more, then, with a usable display
    // area, pulls each back to 32 short of the edge; e.g. a saved top of 2000 on a 1080-high area
    // becomes 1048. With an empty area the window is not moved.
    if (Windowpositions::infowindowtop < 32)
        Windowpositions::infowindowtop = 32;
    if (Windowpositions::infowindowleft < 0)
        Windowpositions::infowindowleft = 0;
    const QRect screen = Platform::DisplayArea();
    const int W = screen.width();
    const int H = screen.height();
    if (W >= 1 && H >= 1) {
        if (Windowpositions::infowindowtop >= H - 32)
            Windowpositions::infowindowtop = H - 32;
        if (Windowpositions::infowindowleft >= W - 32)
            Windowpositions::infowindowleft = W - 32;
        move(Windowpositions::infowindowleft, Windowpositions::infowindowtop);
    }
}

void infowindow::Event_Activate()
{
    // The inspector never keeps the focus: keystrokes belong to the main window.
    if (class mainwindow* w = mainwindowIfExists())
        w->activateWindow();
}

void infowindow::Event_CancelClose()
{
    // Records the frame's corner, the same point move() positions, so Event_Open puts the window
    // back where it was.
    const QPoint corner = UiKit::frameCorner(this);
    Windowpositions::infowindowtop = corner.y();
    Windowpositions::infowindowleft = corner.x();
}

void infowindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Reacts only when activation arrives, handing it straight to the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void infowindow::closeEvent(QCloseEvent* event)
{
    // The inspector has no close box: it is shown and hidden from the Window menu, and a
    // close asked for by the window manager is refused.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // The position is saved before accepting, while the widget still exists.
    Event_CancelClose();
    event->accept();
    // The instance is gone from now on; the next use of the getter builds a new one.
    SingleInstance<class infowindow>::release(this);
}

void infowindow::fill(int i)
{
    // Both chart sets must be loaded; if either is missing the call returns before touching any
    // label, filledPatch_ or the swatch.
    const colourvalues* reference = ColourManager::targetcolours.get();
    const colourvalues* measured = ColourManager::colours.get();
    if (!reference || !measured)
        return;
    UiKit::setTextWithin(expectedl, NumberFormat::format(reference->L.at(i), signedMask));
    UiKit::setTextWithin(expecteda, NumberFormat::format(reference->a.at(i), signedMask));
    UiKit::setTextWithin(expectedb, NumberFormat::format(reference->b.at(i), signedMask));
    // Remembered so refill can show this patch again later.
    filledPatch_ = i;
    sampleFilled_ = true;
    // Channels are clamped to 0..255 so QColor gets valid values; a Red of 300 becomes 255 and -5
    // becomes 0.
    sampleReference_ = QColor(qBound(0, reference->Red.at(i), 255), qBound(0, reference->Green.at(i), 255),
                              qBound(0, reference->Blue.at(i), 255));
    UiKit::setTextWithin(C, NumberFormat::plain(reference->cyan.at(i)));
    UiKit::setTextWithin(M, NumberFormat::plain(reference->magenta.at(i)));
    UiKit::setTextWithin(Y, NumberFormat::plain(reference->yellow.at(i)));
    UiKit::setTextWithin(K, NumberFormat::plain(reference->black.at(i)));
    // The measured column is shown only when the patch's active flag is set; otherwise its values
    // are cleared and the triangle dropped, so an inactive patch never keeps an earlier patch's
    // reading.
    if (measured->active.at(i)) {
        UiKit::setTextWithin(deltaE, NumberFormat::format(measured->deltaE.at(i), signedMask));
        UiKit::setTextWithin(deltaH, NumberFormat::format(measured->deltaH.at(i), signedMask));
        UiKit::setTextWithin(actualL, NumberFormat::format(measured->L.at(i), signedMask));
        UiKit::setTextWithin(actuala, NumberFormat::format(measured->a.at(i), signedMask));
        UiKit::setTextWithin(actualb, NumberFormat::format(measured->b.at(i), signedMask));
        deltaelabel->setEnabled(true);
        measuredlabel->setEnabled(true);
        sampleMeasured_ = true;
        sampleMeasuredColour_ = QColor(qBound(0, measured->Red.at(i), 255), qBound(0, measured->Green.at(i), 255),
                                       qBound(0, measured->Blue.at(i), 255));
    } else {
        for (QLabel* l : {actualL, actuala, actualb, deltaE, deltaH})
            l->clear();
        deltaelabel->setEnabled(false);
        measuredlabel->setEnabled(false);
        sampleMeasured_ = false;
    }
    // Schedules a repaint of the swatch with the new colours.
    sample->update();
}

void infowindow::refill()
{
    // The -1 held before the first fill fails this test, so refill does nothing until fill has run
    // once.
    if (filledPatch_ >= 0 && filledPatch_ <= colourvalues::upperBound)
        fill(filledPatch_);
}

void infowindow::paintSample(QPainter& g)
{
    // Before the first fill only the painted background shows.
    if (!sampleFilled_)
        return;
    const int w = sample->width();
    const int h = sample->height();
    g.fillRect(0, 0, w, h, sampleReference_);
    if (sampleMeasured_) {
        g.setPen(Qt::NoPen);
        g.setBrush(sampleMeasuredColour_);
        // The triangle above the diagonal from the top left to the bottom right corner.
        g.drawPolygon(QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h)}));
    }
    g.setPen(QPen(QColor(0, 0, 0), 1));
    g.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the 1-pixel pen inside the widget: a 20 by 32 swatch gets its border
    // from 0,0 to 19,31.
    g.drawRect(0, 0, w - 1, h - 1);
}
