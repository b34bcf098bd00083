// The main window as built: every control's class, place, text, help tag, enabled state,
// font size and alignment, the window's attributes, and how the controls follow the
// window's size.
#include "../main_window_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

using MainWindowFixture::setChart;

// The class each row expects: kindMatches maps the first four to Qt classes and accepts
// subclasses, while Canvas requires a widget whose meta-object is exactly QWidget's.
enum Kind { Group, Text, Popup, Button, Canvas };
// NA skips the check; the other values are compared only with the horizontal bits of a label's
// alignment.
enum Align { Right, Left, Centre, NA };
constexpr int small = 11;  // small system font, pixels
constexpr int system = 13; // system font, pixels

// One expected control; x, y, w and h are in the client area's coordinates as windowRect gives
// them, not in the parent group's.
struct Control {
    const char* name;
    Kind kind;
    int x, y, w, h;
    // nullptr skips the text check, while "" requires the text to be empty.
    const char* text;
    // Always compared; "" means the control must have no tooltip.
    const char* tip;
    bool enabled;
    int fontPixels; // 0: not checked
    Align align;
};

// Shared by the three column-heading labels of the tolerances group.
const char* const chartTip = "Chart Tolerances";

// The controls in creation order, as the window's layout gives them.
const Control controls[] = {
    {"boxlayout", Group, 21, 120, 584, 109, "Chart Layout", "", true, small, NA},
    {"Chart", Canvas, 28, 141, 571, 79, nullptr, "", true, 0, NA},
    {"boxeyeone", Group, 619, 364, 151, 69, "Eye One", "", true, small, NA},
    {"alI1ConnectionStatusCanvas", Canvas, 738, 400, 20, 20, nullptr, "Eye One connected?", true, 0, NA},
    {"isconnected", Text, 631, 400, 100, 20, "not connected", "", false, small, Right},
    {"boxpassfail", Group, 615, 120, 155, 221, "Pass/Fail", "", true, small, NA},
    {"PassFail", Text, 626, 274, 138, 56, "", "", true, 28, Centre},
    {"StaticText1", Text, 619, 141, 107, 20, "Primaries \u2206E", "", true, small, Right},
    {"StaticText2", Text, 619, 164, 107, 20, "Average \u2206E", "", true, small, Right},
    {"StaticText3", Text, 619, 187, 106, 20, "Maximum \u2206E", "", true, small, Right},
    {"StaticText4", Text, 619, 210, 105, 20, "Paper \u2206E", "", true, small, Right},
    {"primarypasslabel", Text, 725, 141, 39, 20, "", "", true, small, Right},
    {"avepasslabel", Text, 725, 164, 39, 20, "", "", true, small, Right},
    {"maxpasslabel", Text, 725, 185, 39, 20, "", "", true, small, Right},
    {"paperpasslabel", Text, 725, 209, 39, 20, "", "", true, small, Right},
    {"StaticText6", Text, 619, 232, 106, 20, "Primaries \u2206H", "", true, small, Right},
    {"primarydhlabelpass", Text, 725, 232, 39, 20, "", "", true, small, Right},
    {"StaticText7", Text, 619, 255, 105, 20, "Grey Balance \u2206H", "", true, small, Right},
    {"greybalancedhlabelpass", Text, 725, 254, 39, 20, "", "", true, small, Right},
    {"boxmeasurementstolerances", Group, 21, 232, 584, 201, "Measurements and Tolerances", "", true, small, NA},
    {"averagelabel", Text, 42, 288, 100, 20, "Average \u2206E", "Average \u2206E for all the patces in the chart", true, system, Right},
    {"Maximumlabel", Text, 42, 315, 100, 20, "Maximum \u2206E", "Maximum \u2206E for all the patces in the chart", true, system, Right},
    {"PaperLabel", Text, 32, 342, 109, 20, "Paper Colour \u2206E", "How accurate your paper colour is to the standard", true, system, Right},
    {"CyanDE", Text, 358, 289, 42, 20, "", "", true, system, Right},
    {"MagentaDE", Text, 358, 316, 42, 20, "", "", true, system, Right},
    {"YellowDE", Text, 358, 343, 42, 20, "", "", true, system, Right},
    {"CyanLabel", Text, 286, 290, 61, 20, "Cyan", "", true, system, Right},
    {"MagentaLabel", Text, 267, 317, 80, 20, "Magenta", "", true, system, Right},
    {"YellowLabel", Text, 277, 344, 70, 20, "Yellow", "", true, system, Right},
    {"BlackLabel", Text, 277, 372, 70, 20, "Black", "", true, system, Right},
    {"BlackDE", Text, 358, 371, 42, 20, "", "", true, system, Right},
    {"AverageDE", Text, 157, 288, 45, 20, "", "", true, system, Right},
    {"MaximumDE", Text, 157, 315, 45, 20, "", "", true, system, Right},
    {"paperDE", Text, 157, 342, 45, 20, "", "", true, system, Right},
    {"AverageTolerance", Text, 223, 288, 45, 20, "", "", true, system, Right},
    {"MaximumTolerance", Text, 223, 315, 45, 20, "", "", true, system, Right},
    {"PaperTolerance", Text, 223, 342, 45, 20, "", "", true, system, Right},
    {"BlackTolerance", Text, 412, 371, 42, 20, "", "", true, system, Right},
    {"demethodlabel", Text, 157, 390, 109, 20, "\u2206E 76(ab)", "de method", true, system, Left},
    {"tolmessage", Text, 67, 414, 508, 20, "", "Are you using custom preferences?", true, 10, Left},
    {"tol11", Text, 146, 265, 149, 14, "Measured Tolerances", chartTip, true, small, Centre},
    {"tol111", Text, 333, 253, 140, 30, "\u2206E\nMeasured    Tolerance ", chartTip, true, small, Centre},
    {"PaperLabel21", Text, 25, 368, 117, 20, "Grey Balance \u2206H", "Average \u2206H for the grey balance patches", true, system, Right},
    {"greybalanceDHTol", Text, 224, 368, 45, 20, "", "", true, system, Right},
    {"greybalanceDH", Text, 158, 368, 45, 20, "", "", true, system, Right},
    {"tol1111", Text, 473, 253, 126, 30, "\u2206H (Hue)\nMeasured  Tolerance", chartTip, true, small, Centre},
    {"CyanDH", Text, 488, 288, 42, 20, "", "", true, system, Right},
    {"MagentaDH", Text, 488, 315, 42, 20, "", "", true, system, Right},
    {"YellowDH", Text, 488, 342, 42, 20, "", "", true, system, Right},
    {"BlackDH", Text, 488, 370, 42, 20, "", "", true, system, Right},
    {"PaperLabel11", Text, 32, 390, 109, 20, "\u2206E method", "", true, system, Right},
    {"CyanTolerance", Text, 412, 289, 42, 20, "", "", true, system, Right},
    {"MagentaTolerance", Text, 412, 316, 42, 20, "", "", true, system, Right},
    {"YellowTolerance", Text, 412, 343, 42, 20, "", "", true, system, Right},
    {"CyanDHTol", Text, 542, 288, 42, 20, "", "", true, system, Right},
    {"MagentaDHTol", Text, 542, 315, 42, 20, "", "", true, system, Right},
    {"YellowDHTol", Text, 542, 342, 42, 20, "", "", true, system, Right},
    {"BlackDHTol", Text, 542, 370, 42, 20, "", "", true, system, Right},
    {"boxchartsettings", Group, 21, 12, 584, 105, "Chart Settings", "", true, small, NA},
    {"standardlabel", Text, 47, 77, 118, 20, "Proof Target", "", true, system, Right},
    {"StaticText5", Text, 47, 43, 118, 20, "Proofer", "", true, system, Right},
    {"targetlist", Popup, 177, 77, 343, 20, "",
     "Select the current chart standard. Standards can be added or removed from within the preferences window", true,
     system, NA},
    {"printerlist", Popup, 177, 43, 343, 20, "",
     "Select the proofer which has printed the control strip. Proofers can be added or removed from within the "
     "preferences window",
     true, system, NA},
    {"boxactions", Group, 614, 12, 162, 105, "Actions", "", true, small, NA},
    {"alCalibrateButton", Button, 621, 33, 148, 20, "Calibrate", "Calibrate the Eye One", false, 12, NA},
    {"alMeasureButton", Button, 621, 60, 148, 20, "Measure", "Start measurement", false, 12, NA},
    {"printresults", Button, 621, 88, 148, 20, "Reports && Labels", "Save PDF report, or print out the certification label",
     false, 12, NA},
    {"Canvas2", Canvas, -389, -158, 48, 48, nullptr, "", true, 0, NA},
};

// Maps the control's origin through each parent up to the client area, so nested controls compare
// in one frame; PassFail at 626, 274 sits at 11, 154 inside boxpassfail at 615, 120. The client
// area must be an ancestor of c.
QRect windowRect(class mainwindow* w, QWidget* c)
{
    return QRect(c->mapTo(w->client(), QPoint(0, 0)), c->size());
}

// Casts without checking, so the widget must really be of the class the kind names.
QString textOf(QWidget* c, Kind kind)
{
    switch (kind) {
    case Group: return static_cast<QGroupBox*>(c)->title();
    case Text: return static_cast<QLabel*>(c)->text();
    case Popup: return static_cast<QComboBox*>(c)->currentText();
    case Button: return static_cast<QPushButton*>(c)->text();
    case Canvas: return QString();
    }
    // Reached only for a value that is none of the enumerators.
    return QString();
}

bool kindMatches(QWidget* c, Kind kind)
{
    switch (kind) {
    case Group: return qobject_cast<QGroupBox*>(c) != nullptr;
    case Text: return qobject_cast<QLabel*>(c) != nullptr;
    case Popup: return qobject_cast<QComboBox*>(c) != nullptr;
    case Button: return qobject_cast<QPushButton*>(c) != nullptr;
    case Canvas:
        return c->metaObject() == &QWidget::staticMetaObject; // a plain drawing surface
    }
    return false;
}

// Empty subclass that gives these tests their own suite name.
class MainWindowLayout : public MainWindowFixture::Test {};

TEST_F(MainWindowLayout, EveryControlAsLaidOut)
{
    // The window is shown so the geometry read below is the laid-out one.
    class mainwindow* w = openedMainWindow();
    int seen = 0;
    // Rows are checked in table order; SCOPED_TRACE tags each failure with the row's name, and a
    // missing name stops the test.
    for (const Control& row : controls) {
        SCOPED_TRACE(row.name);
        // findChild searches recursively, so controls inside group boxes are found by name alone.
        auto* c = w->client()->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(c, nullptr);
        ++seen;
        EXPECT_TRUE(kindMatches(c, row.kind));
        EXPECT_EQ(windowRect(w, c), QRect(row.x, row.y, row.w, row.h));
        if (row.text) {
            EXPECT_EQ(textOf(c, row.kind), QString::fromUtf8(row.text));
        }
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(row.tip));
        EXPECT_EQ(c->isEnabled(), row.enabled);
        if (row.fontPixels) {
            EXPECT_EQ(c->font().pixelSize(), row.fontPixels);
        }
        // Only group boxes are bold; every other non-canvas control must have a regular weight.
        if (row.kind != Canvas) {
            EXPECT_EQ(c->font().bold(), row.kind == Group);
        }
        // The cast holds because every row with an alignment other than NA is a Text row.
        if (row.align != NA) {
            const Qt::Alignment h = static_cast<QLabel*>(c)->alignment() & Qt::AlignHorizontal_Mask;
            const Qt::Alignment want = row.align == Right ? Qt::AlignRight : row.align == Left ? Qt::AlignLeft : Qt::AlignHCenter;
            EXPECT_EQ(h, want);
        }
        // Only labels and group boxes must show black text in the active palette.
        if (row.kind == Text || row.kind == Group) {
            EXPECT_EQ(c->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
        }
    }
    // Equals the number of rows in controls, so adding a row means raising this count.
    EXPECT_EQ(seen, 68); // the 69th control is the timer
    // The timer is not a widget, so it is looked up separately: a repeating 2000 ms poll already
    // running after opening.
    const QTimer* timer = control<QTimer>(w, "Timer1");
    EXPECT_EQ(timer->objectName(), QStringLiteral("Timer1"));
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());

    // Each control lies inside the group box it belongs to.
    for (QGroupBox* box : w->client()->findChildren<QGroupBox*>())
        for (QWidget* c : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(QRect(QPoint(0, 0), box->size()).adjusted(0, 0, 0, 1).contains(c->geometry()))
                << qPrintable(c->objectName()) << " in " << qPrintable(box->objectName());
}

TEST_F(MainWindowLayout, WindowAttributesAndFocus)
{
    class mainwindow* w = openedMainWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quorvanel"));
    EXPECT_TRUE(w->isVisible());
    // The design size, as no chart has been set.
    EXPECT_EQ(w->client()->size(), QSize(790, 434));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()); // the user cannot resize it
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->client()->palette().color(QPalette::Window), QColor(238, 238, 238));
    EXPECT_FALSE(w->ali1Connected);
    EXPECT_TRUE(control<QPushButton>(w, "alMeasureButton")->isDefault());
    EXPECT_EQ(mainwindow(), w); // the getter builds once

    // Focus moves through the two pop-ups and the three buttons only.
    QStringList focusable;
    for (QWidget* c : w->client()->findChildren<QWidget*>()) // the named controls, not their inner parts
        if (!c->objectName().isEmpty() && c->focusPolicy() != Qt::NoFocus)
            focusable << c->objectName();
    // Sorting makes the set comparison independent of creation order; the order itself is checked
    // below.
    focusable.sort();
    EXPECT_EQ(focusable.join(' '), QStringLiteral("alCalibrateButton alMeasureButton printerlist printresults targetlist"));
    // The expected tab order; each step follows the focus chain from one control to the next
    // focusable one.
    const QStringList order{"targetlist", "printerlist", "alCalibrateButton", "alMeasureButton", "printresults"};
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* from = w->client()->findChild<QWidget*>(order[i]);
        QWidget* next = from->nextInFocusChain();
        // The chain also passes through labels and group boxes, which take no focus and are
        // skipped.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName(), order[i + 1]);
    }
}

TEST_F(MainWindowLayout, SharedMenuBarSitsAboveTheControls)
{
    QPointer<QMenuBar> bar = new QMenuBar;
    bar->addMenu(QStringLiteral("File"));
    // The hook supplies the bar while the window is built and is cleared at once, since its lambda
    // refers to this test's local bar.
    Windows::menuBar = [&] { return bar.data(); };
    class mainwindow* w = openedMainWindow();
    Windows::menuBar = nullptr;
    EXPECT_EQ(w->menuBar(), bar.data());
    // A 24 x 3 chart gives an 818 x 464 client area.
    setChart(24, 3);
    w->setwidth();
    // Lets the pending layout work run before the sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(w->client()->size(), QSize(818, 464));
    // The client area starts below the bar, so the window's height is the client height plus the
    // bar height.
    EXPECT_EQ(w->client()->y(), bar->height());
    EXPECT_EQ(w->height(), 464 + bar->height());
}

TEST_F(MainWindowLayout, ReturnPressesMeasureOnlyWhileItIsEnabled)
{
    class mainwindow* w = openedMainWindow();
    int presses = 0;
    QObject::connect(control<QPushButton>(w, "alMeasureButton"), &QPushButton::clicked, [&] { ++presses; });
    // The measure button is the default button but starts disabled, so the first Return must not
    // click it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &key);
    EXPECT_EQ(presses, 0);
    w->setMeasureButtonEnabled(true);
    QApplication::sendEvent(w, &key);
    EXPECT_EQ(presses, 1);
}

// A wider and taller window: the right-hand groups move with the right edge, the left-hand
// groups stretch, and every control keeps its place inside its group.
TEST_F(MainWindowLayout, ControlsFollowTheWindowSize)
{
    class mainwindow* w = openedMainWindow();
    setChart(27, 3);
    w->setwidth(); // 884 x 464: 94 wider, 30 higher than the design size
    ASSERT_EQ(w->client()->size(), QSize(884, 464));
    auto rect = [&](const char* name) {
        return windowRect(w, control<QWidget>(w->client(), name));
    };
    // Right-hand groups and their contents move 94 to the right; the Eye One group, at the bottom,
    // also moves 30 down.
    EXPECT_EQ(rect("boxpassfail"), QRect(615 + 94, 120, 155, 221));
    EXPECT_EQ(rect("PassFail"), QRect(626 + 94, 274, 138, 56));
    EXPECT_EQ(rect("boxactions"), QRect(614 + 94, 12, 162, 105));
    EXPECT_EQ(rect("printresults"), QRect(621 + 94, 88, 148, 20));
    EXPECT_EQ(rect("boxeyeone"), QRect(619 + 94, 364 + 30, 151, 69));
    EXPECT_EQ(rect("alI1ConnectionStatusCanvas"), QRect(738 + 94, 400 + 30, 20, 20));
    EXPECT_EQ(rect("isconnected"), QRect(631 + 94, 400 + 30, 100, 20)); // beside the lamp
    // Left-hand groups widen by 94; the layout group also grows 30 in height, so the tolerances
    // group below it moves down 30.
    EXPECT_EQ(rect("boxchartsettings"), QRect(21, 12, 584 + 94, 105));
    EXPECT_EQ(rect("boxlayout"), QRect(21, 120, 584 + 94, 109 + 30));
    EXPECT_EQ(rect("boxmeasurementstolerances"), QRect(21, 232 + 30, 584 + 94, 201));
    EXPECT_EQ(rect("tolmessage"), QRect(67, 414 + 30, 508, 20)); // at the foot of its group
    EXPECT_EQ(rect("AverageDE"), QRect(157, 288 + 30, 45, 20));
    // 22 pixels per patch plus 88: 27 x 22 + 88 = 682 wide; three rows give 100 high.
    EXPECT_EQ(rect("Chart"), QRect(28, 141, 22 * 27 + 88, 100));
    // Even this control, placed outside the visible area, moves with the bottom-right corner.
    EXPECT_EQ(rect("Canvas2"), QRect(-389 + 94, -158 + 30, 48, 48));

    // Back to a small chart: everything returns to the design places.
    setChart(12, 2);
    // 12 x 22 + 88 = 352 is narrower than the design width, so the window returns to its design
    // size and every offset to zero.
    w->setwidth();
    EXPECT_EQ(rect("boxpassfail"), QRect(615, 120, 155, 221));
    EXPECT_EQ(rect("tolmessage"), QRect(67, 414, 508, 20));
    EXPECT_EQ(rect("Chart"), QRect(28, 141, 12 * 22 + 88, 70));
}

} // namespace
