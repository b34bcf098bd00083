/*
 * Builds and drives the application's main window, a single instance obtained through
 * SingleInstance. The constructor creates the central client widget, lays each control out in
 * window coordinates inside its group box, registers it with anchors_, binds the instrument
 * handlers and fixes the size. The first showEvent runs Event_Open, which places the window, fills
 * the target and printer popups and then, through updatemainwindow, loads the chosen chart,
 * resizes to it with setwidth and refreshes the tolerances. The chart canvas paints through
 * PatchChart and, while App::infovisible is set, feeds the patch under the mouse to the colour
 * inspector.
 */
#include "main_window/mainwindow.h"

#include "app_shell/app.h"
#include "app_shell/singleinstance.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/infowindow.h"
#include "main_window/patchchart.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

using UiKit::AnchorBottom;
using UiKit::AnchorLeft;
using UiKit::AnchorRight;
using UiKit::AnchorTop;

namespace {

// Anchor sets handed to anchors_.add with each control; setClientSize passes every new client size
// through anchors_.resizeContainer.
constexpr int LT = AnchorLeft | AnchorTop;
constexpr int TR = AnchorTop | AnchorRight;
constexpr int RB = AnchorRight | AnchorBottom;
constexpr int LTR = AnchorLeft | AnchorTop | AnchorRight;
constexpr int LRB = AnchorLeft | AnchorRight | AnchorBottom;
constexpr int LTRB = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

// Bold small system font for group box captions; a size of 0 goes to smallSystemFont unchanged,
// and Event_Open asks for an explicit size for Chinese captions.
QFont groupCaptionFont(int size = 0)
{
    QFont f = UiKit::smallSystemFont(size);
    f.setBold(true);
    return f;
}

} // namespace

class mainwindow* mainwindow::existingInstance()
{
    return SingleInstance<class mainwindow>::existing();
}

class mainwindow* mainwindow::instance()
{
    return SingleInstance<class mainwindow>::obtain([] { return new class mainwindow(); });
}

class mainwindow* mainwindow()
{
    return mainwindow::instance();
}

class mainwindow* mainwindowIfExists()
{
    return mainwindow::existingInstance();
}

mainwindow::mainwindow()
{
    // Window: title, menu bar, attributes.
    setWindowTitle(Languages::lang_win_main_title());
    // The menu bar is installed only when the Windows::menuBar hook is set and hands back a bar.
    if (Windows::menuBar) {
        if (QMenuBar* bar = Windows::menuBar())
            setMenuBar(bar);
    }
    // The flags leave out the maximise button, and setClientSize fixes the size as well.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Controls sit on client_, the central widget, so the menu bar's height never shifts their
    // coordinates.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("mainwindowclient"));
    UiKit::paintBackground(client_);
    UiKit::paintBackground(this);
    setCentralWidget(client_);
    // Built at the design width; the requested height of 453 is held to the window's
    // height limit of 434, the frame the controls' positions are given in.
    client_->resize(designWidth, designHeight);
    // buildControls fills anchors_, so it runs before setClientSize hands the client size to
    // anchors_.resizeContainer.
    buildControls();
    bindInstrumentHandlers();
    setClientSize(designWidth, designHeight);
    // Centred on the main screen until Event_Open places it.
    const QRect screen = Platform::DisplayArea();
    // Skipped on an empty display area, leaving the window where Qt puts it.
    if (screen.width() > 0 && screen.height() > 0)
        move(screen.x() + (screen.width() - designWidth) / 2, screen.y() + (screen.height() - designHeight) / 2);
}

mainwindow::~mainwindow() = default;

void mainwindow::buildControls()
{
    QWidget* const top = client_;
    // Group boxes get the bold caption font, take no focus and show black captions.
    auto box = [&](const char* name, int x, int y, int w, int h, int anchors, const QString& caption) {
        QGroupBox* b = UiKit::groupBox(top, name, x, y, w, h, caption);
        b->setFont(groupCaptionFont());
        b->setFocusPolicy(Qt::NoFocus);
        UiKit::setTextColour(b, UiKit::black);
        anchors_.add(b, anchors);
        return b;
    };
    // A static text inside a group box, placed by window coordinates.
    auto text = [&](QGroupBox* in, const char* name, int x, int y, int w, int h, int anchors, const QString& t,
                    Qt::Alignment align = Qt::AlignRight, const QFont& font = UiKit::systemFont()) {
        // Converts window coordinates to the box's own: PassFail at 626,274 in boxpassfail at
        // 615,120 lands at 11,154.
        QLabel* l = UiKit::staticText(in, name, x - in->x(), y - in->y(), w, h, t, align, font);
        anchors_.add(l, anchors);
        return l;
    };
    // A drawing surface, placed inside its parent.
    auto canvas = [&](QWidget* in, const char* name, int x, int y, int w, int h, int anchors) {
        // Unlike text, canvas takes coordinates already relative to its parent, which is why
        // callers subtract the box origin themselves.
        UiKit::Canvas* c = UiKit::canvas(in, name, x, y, w, h);
        anchors_.add(c, anchors);
        return c;
    };
    auto tip = [](QWidget* w, const char* t) { w->setToolTip(QString::fromUtf8(t)); return w; };
    const QFont small = UiKit::smallSystemFont();

    // Chart Layout.
    boxlayout = box("boxlayout", 21, 120, 584, 109, LTRB, Languages::lang_win_main_label_chartlayout());
    // 7,21 inside the box is window point 28,141.
    Chart = canvas(boxlayout, "Chart", 28 - 21, 141 - 120, 571, 79, LTR);
    // Tracking delivers move events without a pressed button, which Chart_MouseMove needs to
    // follow the pointer.
    Chart->setMouseTracking(true);
    UiKit::paintBackground(Chart);
    Chart->paintHandler = [this](QPainter& g) { Chart_Paint(g); };
    Chart->mouseMoveHandler = [this](int x, int y) { Chart_MouseMove(x, y); };

    // Eye One.
    boxeyeone = box("boxeyeone", 619, 364, 151, 69, RB, Languages::lang_label_eyeone());
    alI1ConnectionStatusCanvas = canvas(boxeyeone, "alI1ConnectionStatusCanvas", 738 - 619, 400 - 364, 20, 20, RB);
    tip(alI1ConnectionStatusCanvas, "Eye One connected?");
    isconnected = text(boxeyeone, "isconnected", 631, 400, 100, 20, TR, Languages::lang_win_main_label_notconnected(),
                       Qt::AlignRight, small);
    isconnected->setEnabled(false);

    // Pass/Fail.
    boxpassfail = box("boxpassfail", 615, 120, 155, 221, TR, Languages::lang_win_main_label_passfail());
    PassFail = text(boxpassfail, "PassFail", 626, 274, 138, 56, TR, QString(), Qt::AlignHCenter, UiKit::systemFont(28));
    StaticText1 = text(boxpassfail, "StaticText1", 619, 141, 107, 20, TR, Languages::lang_win_main_label_primariesDeltaE(),
                       Qt::AlignRight, small);
    StaticText2 = text(boxpassfail, "StaticText2", 619, 164, 107, 20, TR, Languages::lang_label_averagede(), Qt::AlignRight, small);
    StaticText3 = text(boxpassfail, "StaticText3", 619, 187, 106, 20, TR, Languages::lang_label_maximumde(), Qt::AlignRight, small);
    StaticText4 = text(boxpassfail, "StaticText4", 619, 210, 105, 20, TR, Languages::lang_win_main_label_paperDeltaE(),
                       Qt::AlignRight, small);
    primarypasslabel = text(boxpassfail, "primarypasslabel", 725, 141, 39, 20, TR, QString(), Qt::AlignRight, small);
    avepasslabel = text(boxpassfail, "avepasslabel", 725, 164, 39, 20, TR, QString(), Qt::AlignRight, small);
    maxpasslabel = text(boxpassfail, "maxpasslabel", 725, 185, 39, 20, TR, QString(), Qt::AlignRight, small);
    paperpasslabel = text(boxpassfail, "paperpasslabel", 725, 209, 39, 20, TR, QString(), Qt::AlignRight, small);
    StaticText6 = text(boxpassfail, "StaticText6", 619, 232, 106, 20, TR, Languages::lang_primariesdh(), Qt::AlignRight, small);
    primarydhlabelpass = text(boxpassfail, "primarydhlabelpass", 725, 232, 39, 20, TR, QString(), Qt::AlignRight, small);
    StaticText7 = text(boxpassfail, "StaticText7", 619, 255, 105, 20, TR, Languages::lang_label_greybalancedh(),
                       Qt::AlignRight, small);
    greybalancedhlabelpass = text(boxpassfail, "greybalancedhlabelpass", 725, 254, 39, 20, TR, QString(), Qt::AlignRight, small);

    // Measurements and Tolerances.
    QGroupBox* m = boxmeasurementstolerances =
        box("boxmeasurementstolerances", 21, 232, 584, 201, LRB, Languages::lang_win_main_label_measurementstols());
    averagelabel = text(m, "averagelabel", 42, 288, 100, 20, LT, Languages::lang_label_averagede());
    tip(averagelabel, "Average \u2206E for all the patces in the chart");
    Maximumlabel = text(m, "Maximumlabel", 42, 315, 100, 20, LT, Languages::lang_label_maximumde());
    tip(Maximumlabel, "Maximum \u2206E for all the patces in the chart");
    PaperLabel = text(m, "PaperLabel", 32, 342, 109, 20, LT, Languages::lang_label_papercolourde());
    tip(PaperLabel, "How accurate your paper colour is to the standard");
    CyanDE = text(m, "CyanDE", 358, 289, 42, 20, LT, QString());
    MagentaDE = text(m, "MagentaDE", 358, 316, 42, 20, LT, QString());
    YellowDE = text(m, "YellowDE", 358, 343, 42, 20, LT, QString());
    CyanLabel = text(m, "CyanLabel", 286, 290, 61, 20, LT, Languages::lang_label_cyan());
    MagentaLabel = text(m, "MagentaLabel", 267, 317, 80, 20, LT, Languages::lang_label_magenta());
    YellowLabel = text(m, "YellowLabel", 277, 344, 70, 20, LT, Languages::lang_label_yellow());
    BlackLabel = text(m, "BlackLabel", 277, 372, 70, 20, LT, Languages::lang_label_black());
    BlackDE = text(m, "BlackDE", 358, 371, 42, 20, LT, QString());
    AverageDE = text(m, "AverageDE", 157, 288, 45, 20, LT, QString());
    MaximumDE = text(m, "MaximumDE", 157, 315, 45, 20, LT, QString());
    paperDE = text(m, "paperDE", 157, 342, 45, 20, LT, QString());
    AverageTolerance = text(m, "AverageTolerance", 223, 288, 45, 20, LT, QString());
    MaximumTolerance = text(m, "MaximumTolerance", 223, 315, 45, 20, LT, QString());
    PaperTolerance = text(m, "PaperTolerance", 223, 342, 45, 20, LT, QString());
    BlackTolerance = text(m, "BlackTolerance", 412, 371, 42, 20, LT, QString());
    demethodlabel = text(m, "demethodlabel", 157, 390, 109, 20, LT, Languages::lang_win_main_label_methodDeltaE76ab(),
                         Qt::AlignLeft);
    tip(demethodlabel, "de method");
    tolmessage = text(m, "tolmessage", 67, 414, 508, 20, LT, QString(), Qt::AlignLeft, UiKit::systemFont(10));
    tip(tolmessage, "Are you using custom preferences?");
    tol11 = text(m, "tol11", 146, 265, 149, 14, LT, Languages::lang_win_main_label_measuredtols(), Qt::AlignHCenter, small);
    tol11->setWordWrap(true);
    tip(tol11, "Chart Tolerances");
    tol111 = text(m, "tol111", 333, 253, 140, 30, LT, Languages::lang_win_main_label_measuredtoleranceDeltaE(),
                  Qt::AlignHCenter, small);
    tol111->setWordWrap(true);
    tip(tol111, "Chart Tolerances");
    PaperLabel21 = text(m, "PaperLabel21", 25, 368, 117, 20, LT, Languages::lang_label_greybalancedh());
    tip(PaperLabel21, "Average \u2206H for the grey balance patches");
    greybalanceDHTol = text(m, "greybalanceDHTol", 224, 368, 45, 20, LT, QString());
    greybalanceDH = text(m, "greybalanceDH", 158, 368, 45, 20, LT, QString());
    tol1111 = text(m, "tol1111", 473, 253, 126, 30, LT, Languages::lang_win_main_label_measuredtolerancedeH(),
                   Qt::AlignHCenter, small);
    tol1111->setWordWrap(true);
    tip(tol1111, "Chart Tolerances");
    CyanDH = text(m, "CyanDH", 488, 288, 42, 20, LT, QString());
    MagentaDH = text(m, "MagentaDH", 488, 315, 42, 20, LT, QString());
    YellowDH = text(m, "YellowDH", 488, 342, 42, 20, LT, QString());
    BlackDH = text(m, "BlackDH", 488, 370, 42, 20, LT, QString());
    PaperLabel11 = text(m, "PaperLabel11", 32, 390, 109, 20, LT, Languages::lang_label_demethod());
    CyanTolerance = text(m, "CyanTolerance", 412, 289, 42, 20, LT, QString());
    MagentaTolerance = text(m, "MagentaTolerance", 412, 316, 42, 20, LT, QString());
    YellowTolerance = text(m, "YellowTolerance", 412, 343, 42, 20, LT, QString());
    CyanDHTol = text(m, "CyanDHTol", 542, 288, 42, 20, LT, QString());
    MagentaDHTol = text(m, "MagentaDHTol", 542, 315, 42, 20, LT, QString());
    YellowDHTol = text(m, "YellowDHTol", 542, 342, 42, 20, LT, QString());
    BlackDHTol = text(m, "BlackDHTol", 542, 370, 42, 20, LT, QString());

    // Chart Settings.
    boxchartsettings = box("boxchartsettings", 21, 12, 584, 105, LTR, Languages::lang_win_main_label_chartsettings());
    standardlabel = text(boxchartsettings, "standardlabel", 47, 77, 118, 20, LT, Languages::lang_win_main_label_prooftarget());
    StaticText5 = text(boxchartsettings, "StaticText5", 47, 43, 118, 20, LT, Languages::lang_label_proofer());
    auto popup = [&](const char* name, int x, int y, const char* help) {
        // The same window-to-box conversion: targetlist at 177,77 in the box at 21,12 sits at
        // 156,65; every popup is 343 by 20.
        QComboBox* c = UiKit::popup(boxchartsettings, name, x - boxchartsettings->x(), y - boxchartsettings->y(), 343, 20);
        c->setFocusPolicy(Qt::StrongFocus);
        c->setToolTip(QString::fromUtf8(help));
        anchors_.add(c, LT);
        return c;
    };
    targetlist = popup("targetlist", 177, 77,
                       "Select the current chart standard. Standards can be added or removed from within the preferences window");
    printerlist = popup("printerlist", 177, 43,
                        "Select the proofer which has printed the control strip. Proofers can be added or removed from within "
                        "the preferences window");
    // Only the user's own picks reach the handlers; rows selected by the program do not.
    connect(targetlist, &QComboBox::activated, this, [this](int) { targetlist_Change(); });
    connect(printerlist, &QComboBox::activated, this, [this](int) { printerlist_Change(); });

    // Actions.
    boxactions = box("boxactions", 614, 12, 162, 105, TR, Languages::lang_win_main_label_actions());
    auto button = [&](const char* name, int y, const QString& caption, const char* help) {
        QPushButton* b = UiKit::pushButton(boxactions, name, 621 - boxactions->x(), y - boxactions->y(), 148, 20, caption,
                                           UiKit::systemFont(12));
        // Buttons start disabled; setMeasureButtonEnabled and setPrintResultsEnabled turn the
        // measure and print buttons on later.
        b->setEnabled(false);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(false);
        b->setToolTip(QString::fromUtf8(help));
        anchors_.add(b, TR);
        return b;
    };
    alCalibrateButton = button("alCalibrateButton", 33, Languages::lang_button_calibrate(), "Calibrate the Eye One");
    alMeasureButton = button("alMeasureButton", 60, Languages::lang_button_measure(), "Start measurement");
    alMeasureButton->setDefault(true);
    // A doubled ampersand in a button caption shows as one.
    printresults = button("printresults", 88, Languages::lang_win_main_button_reportslabels(),
                          "Save PDF report, or print out the certification label");

    // Outside the group boxes.
    Canvas2 = canvas(top, "Canvas2", -389, -158, 48, 48, RB);
    // Repeats every 2000 ms from construction on; parented to the window, it is deleted with it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setSingleShot(false);
    Timer1->start();

    // Tab runs through the target list, the printer list, then the calibrate, measure and print
    // buttons.
    setTabOrder(targetlist, printerlist);
    setTabOrder(printerlist, alCalibrateButton);
    setTabOrder(alCalibrateButton, alMeasureButton);
    setTabOrder(alMeasureButton, printresults);
}

// Sizes of client_, which leave out the menu bar.
int mainwindow::clientWidth() const
{
    return client_->width();
}

int mainwindow::clientHeight() const
{
    return client_->height();
}

void mainwindow::setClientSize(int width, int height)
{
    // anchors_ sees the new size before client_ is fixed to it.
    anchors_.resizeContainer(client_, QSize(width, height));
    client_->setFixedSize(width, height);
    int menuHeight = 0;
    // A hidden bar takes no room, so only a shown one adds its hinted height: a 790 by 434 client
    // with a 22-pixel bar gives a 790 by 456 window.
    if (QWidget* bar = menuWidget(); bar && !bar->isHidden())
        menuHeight = bar->sizeHint().height();
    // A fixed size stops the user from resizing; setwidth changes the size by calling this again.
    setFixedSize(width, height + menuHeight);
}

void mainwindow::keyPressEvent(QKeyEvent* event)
{
    // Return presses the default button while it is enabled.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && alMeasureButton->isEnabled()) {
        alMeasureButton->click();
        return;
    }
    // Every other key, and Return while the button is disabled, goes to QMainWindow.
    QMainWindow::keyPressEvent(event);
}

void mainwindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // opened_ makes Event_Open run on the first show only; hiding and showing again neither moves
    // the window nor reloads the lists.
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
}

void mainwindow::Event_Open()
{
    const QRect screen = Platform::DisplayArea();
    const int W = screen.width();
    const int H = screen.height();
    if (W > 0 && H > 0) {
        const int32_t L = Windowpositions::mainwindowleft;
        const int32_t T = Windowpositions::mainwindowtop;
        // A saved position is replaced when left is 0 or less or not below the width, or top is
        // under 32 or past the height; e.g. on 1920 by 1080 left becomes (1920-1007)/2+285 = 741
        // after truncation and top (1080-732)/2 = 174.
        if (L <= 0 || L >= W || T < 32 || T > H) {
            int left = static_cast<int>((W - 1007) / 2.0 + 285);
            int top = static_cast<int>((H - 732) / 2.0);
            // On small screens the centred values can go negative; top is held at 32 and left at
            // 0.
            if (top < 32)
                top = 32;
            if (left < 0)
                left = 0;
            Windowpositions::mainwindowleft = left;
            Windowpositions::mainwindowtop = top;
        }
    }
    // The captions are in the language in force (the package's), whatever code this user stored.
    if (Languages::languageinforce().left(2).compare(QStringLiteral("zh"), Qt::CaseInsensitive) == 0) {
        for (QGroupBox* b : {boxchartsettings, boxeyeone, boxlayout, boxmeasurementstolerances, boxpassfail, boxactions})
            b->setFont(groupCaptionFont(UiKit::systemFont().pixelSize()));
    }
    // Runs even when the display area is empty, with the saved values as they stand.
    move(Windowpositions::mainwindowleft, Windowpositions::mainwindowtop);
    // The popups must be filled first: updatemainwindow reads the chart and proofer from their
    // current rows.
    updatelists();
    updatemainwindow();
}

void mainwindow::setwidth()
{
    // With a chart, e.g. n=30, r=2, p=60: client 950 by 434 and chart 748 by 70; with n=20 the
    // width formula gives 730, which is raised to 790.
    const int32_t n = ColourManager::targetnumpatches;
    const int32_t r = ColourManager::targetnumrows;
    const int32_t p = ColourManager::numpatchesintarget;
    if (n <= 0 || r <= 0 || p <= 0) {
        // No chart: the design size, with the chart view at its layout size.
        setClientSize(designWidth, designHeight);
        Chart->resize(571, 79);
        return;
    }
    const int width = std::max(22 * n + 290, 790);
    const int height = 30 * r + 374;
    setClientSize(width, height);
    // Computed in double and truncated, so a p that is not a multiple of n still scales: p=45,
    // n=30 gives 55.
    const int chartHeight = static_cast<int>(static_cast<double>(p) / static_cast<double>(n) * 30.0 + 10.0);
    Chart->resize(22 * n + 88, chartHeight);
}

void mainwindow::updatelists()
{
    // Selections made here are the program's own: the change handlers ignore them.
    const QSignalBlocker blockTargets(targetlist);
    // Both blockers release at the end of the function, after menusbuilt is set back to true.
    const QSignalBlocker blockPrinters(printerlist);

    // menusbuilt stays false while the popups are being refilled.
    menusbuilt = false;
    // The fill functions return a row for the current target and printer; a negative result falls
    // back to row 0 below, and an empty list keeps no selection.
    const int c = App::fillchartpopup(targetlist, ColourManager::currenttarget, true);

    const int q = App::fillprinterpopup(printerlist, ColourManager::currentprinter, true);

    if (printerlist->count() > 0)
        printerlist->setCurrentIndex(std::max(q, 0));
    if (targetlist->count() > 0)
        targetlist->setCurrentIndex(std::max(c, 0));
    menusbuilt = true;
}

void mainwindow::updatemainwindow()
{
    // Nothing is loaded until both popups have a non-empty selection.
    if (targetlist->currentText().isEmpty())
        return;
    if (printerlist->currentText().isEmpty())
        return;
    if (targetlist->currentIndex() < 0)
        return;
    // The target is taken from the row's data, the proofer from its displayed text.
    ColourManager::currenttarget = targetlist->currentData().toString();
    ColourManager::currentprinter = printerlist->currentText();
    App::loadchart(ColourManager::currenttarget);
    // Loading can close the window or start quitting, so the function stops here before touching
    // its widgets.
    if (Platform::ClosedOrQuitting(this))
        return;
    // Resized to the new chart before the tolerances are updated and the window repainted.
    setwidth();
    updatetolerances();
    update();
}

void mainwindow::Chart_Paint(QPainter& g)
{
    PatchChart::paint(g);
}

void mainwindow::Chart_MouseMove(int X, int Y)
{
    // Nothing happens unless App::infovisible is set; the inspector is only created or filled past
    // this test.
    if (!App::infovisible)
        return;
    const int i = PatchChart::hitTest(X, Y, ColourManager::targetnumpatches, ColourManager::targetnumrows);
    // A negative index is a miss; indices past colourvalues::upperBound are dropped too.
    if (i < 0 || i > colourvalues::upperBound)
        return;
    // Both colour sets are checked here so ::infowindow(), which creates the inspector when none
    // exists, is not reached for a chart without data.
    if (!ColourManager::targetcolours || !ColourManager::colours)
        return;
    ::infowindow()->fill(i);
}

void mainwindow::setPrintResultsEnabled(bool enabled)
{
    printresults->setEnabled(enabled);
}

void mainwindow::setMeasureButtonEnabled(bool enabled)
{
    alMeasureButton->setEnabled(enabled);
}

void mainwindow::refresh(bool eraseBackground)
{
    if (eraseBackground) {
        // An update of the window alone does not reach the chart canvas inside its box: the
        // chart is asked itself, and the inspector shows its patch anew, so a discarded
        // measurement leaves no measured colour or value on show.
        update();
        if (class infowindow* inspector = infowindowIfExists())
            inspector->refill();
    }
    // The chart canvas is repainted on every call, with or without the erase.
    Chart->update();
}

QString mainwindow::resultText(const char* field) const
{
    // Looks a label up by the object name buildControls gave it, searching all descendants since
    // labels sit inside group boxes; e.g. "AverageDE" returns that label's current text, and an
    // unknown name an empty string.
    const QLabel* label = findChild<QLabel*>(QString::fromLatin1(field));
    return label ? label->text() : QString();
}
