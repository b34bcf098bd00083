// The colour inspector: filling from the patch under the mouse, and its placement.
#include "../main_window_fixture.h"

#include "app_shell/numberformat.h"
#include "main_window/patchchart.h"

#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

namespace CM = ColourManager;
using MainWindowFixture::setChart;

class Inspector : public MainWindowFixture::Test {
protected:
    void SetUp() override
    {
        MainWindowFixture::Test::SetUp();
        setChart(12, 2);
        w = openedMainWindow();
        w->setwidth();
        // Patch 12 (row 2, column 1): measured; patch 13: not measured.
        colourvalues& t = *CM::targetcolours;
        t.cyan[12] = 100.0;
        t.magenta[12] = 0.0;
        t.yellow[12] = 37.5;
        t.black[12] = 5.0;
        t.L[12] = 100.0;
        t.a[12] = -1.25;
        t.b[12] = 0.5;
        t.Red[12] = 10;
        t.Green[12] = 200;
        t.Blue[12] = 30;
        colourvalues& m = *CM::colours;
        m.active[12] = true;
        m.L[12] = 99.5;
        m.a[12] = -0.004;
        m.b[12] = 12.0;
        m.deltaE[12] = 0.5;
        m.deltaH[12] = -1.25;
        m.Red[12] = 250;
        m.Green[12] = 0;
        m.Blue[12] = 0;
    }

    QStringList shown()
    {
        class infowindow* i = infowindowIfExists();
        QStringList texts;
        for (QLabel* l : {i->C, i->M, i->Y, i->K, i->expectedl, i->expecteda, i->expectedb, i->actualL, i->actuala,
                          i->actualb, i->deltaE, i->deltaH})
            texts << l->text();
        return texts;
    }

    class mainwindow* w = nullptr;
};

TEST_F(Inspector, MouseOverPatchesFillsTheInspector)
{
    w->Chart_MouseMove(55, 40); // patch 12
    class infowindow* i = infowindowIfExists();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(shown(), QStringList({"100", "0", "37.5", "5", "100.00", "-1.25", "0.50", "99.50", "0.00", "12.00", "0.50",
                                    "-1.25"}));
    EXPECT_TRUE(i->deltaelabel->isEnabled());
    EXPECT_TRUE(i->measuredlabel->isEnabled());
    EXPECT_FALSE(i->deltaelabel1->isEnabled()); // the hue caption stays greyed

    QImage sample = i->sample->grab().toImage();
    EXPECT_EQ(sample.pixelColor(2, 28), QColor(10, 200, 30)); // reference, bottom left
    EXPECT_EQ(sample.pixelColor(17, 3), QColor(250, 0, 0));   // measured, top right
    EXPECT_EQ(sample.pixelColor(0, 10), QColor(0, 0, 0));     // outline
    EXPECT_EQ(sample.pixelColor(19, 31), QColor(0, 0, 0));

    // Over the gap right of patch 12 the same patch is found; off the grid nothing changes.
    w->Chart_MouseMove(69, 59);
    w->Chart_MouseMove(10, 40);
    w->Chart_MouseMove(55, 75);
    EXPECT_EQ(shown().at(4), QStringLiteral("100.00"));
    EXPECT_EQ(shown().at(10), QStringLiteral("0.50"));

    // An unmeasured patch empties the measured values and greys their captions.
    w->Chart_MouseMove(75, 40); // patch 13
    const QStringList texts = shown();
    for (int k = 7; k < 12; ++k)
        EXPECT_TRUE(texts.at(k).isEmpty()) << k;
    EXPECT_FALSE(texts.at(4).isEmpty());
    EXPECT_FALSE(i->deltaelabel->isEnabled());
    EXPECT_FALSE(i->measuredlabel->isEnabled());
    sample = i->sample->grab().toImage();
    EXPECT_EQ(sample.pixelColor(17, 3), sample.pixelColor(2, 28)); // no triangle
}

// Values too wide for their places, as a chart file can hold them: each is shown whole, or cut
// at its end to what fits followed by "…"; never with its beginning cut off, where what is
// left reads as another number ("33.33333" as "3333", 1e+308 as "-308").
TEST_F(Inspector, ValuesTooWideForTheirPlacesEndInAnEllipsis)
{
    struct Values {
        double c, m, y, k, L, a, b, deltaE, deltaH;
    };
    const Values patches[] = {
        {33.33333, 100.5, 0.00001, 99.99999, 123456.7, -12345.67, 100000.25, 12.34, 1e-05},
        {1e308, -1e-05, 12.34, 3.125, 1e308, -1e308, 99999.99, 1234.5, 100.5},
    };
    colourvalues& t = *CM::targetcolours;
    colourvalues& m = *CM::colours;
    for (const Values& v : patches) {
        t.cyan[12] = v.c;
        t.magenta[12] = v.m;
        t.yellow[12] = v.y;
        t.black[12] = v.k;
        t.L[12] = m.L[12] = v.L;
        t.a[12] = m.a[12] = v.a;
        t.b[12] = m.b[12] = v.b;
        m.deltaE[12] = v.deltaE;
        m.deltaH[12] = v.deltaH;
        w->Chart_MouseMove(55, 40);
        class infowindow* i = infowindowIfExists();
        ASSERT_NE(i, nullptr);
        const QString mask = QStringLiteral("-0.00");
        const std::pair<QLabel*, QString> values[] = {
            {i->C, NumberFormat::plain(v.c)},
            {i->M, NumberFormat::plain(v.m)},
            {i->Y, NumberFormat::plain(v.y)},
            {i->K, NumberFormat::plain(v.k)},
            {i->expectedl, NumberFormat::format(v.L, mask)},
            {i->expecteda, NumberFormat::format(v.a, mask)},
            {i->expectedb, NumberFormat::format(v.b, mask)},
            {i->actualL, NumberFormat::format(v.L, mask)},
            {i->actuala, NumberFormat::format(v.a, mask)},
            {i->actualb, NumberFormat::format(v.b, mask)},
            {i->deltaE, NumberFormat::format(v.deltaE, mask)},
            {i->deltaH, NumberFormat::format(v.deltaH, mask)},
        };
        int shortened = 0;
        for (const auto& [label, value] : values) {
            const QString shown = label->text();
            SCOPED_TRACE(label->objectName().toStdString() + " \"" + value.toStdString() + "\" shown as \""
                         + shown.toStdString() + "\"");
            if (shown != value) {
                ++shortened;
                ASSERT_TRUE(shown.endsWith(QStringLiteral("…")));
                EXPECT_GT(shown.size(), 1) << "something of the value shows";
                EXPECT_TRUE(value.startsWith(shown.chopped(1)));
            }
            // Whole in its place as the label draws it: right-aligned, it begins inside the label.
            EXPECT_LE(QFontMetricsF(label->font(), label).horizontalAdvance(shown), label->contentsRect().width());
        }
        EXPECT_GT(shortened, 0);
        EXPECT_LT(shortened, 12);
    }
}

TEST_F(Inspector, SwitchedOffInspectorIsLeftAlone)
{
    App::infovisible = false;
    w->Chart_MouseMove(55, 40);
    EXPECT_EQ(infowindowIfExists(), nullptr);
}

TEST_F(Inspector, OpeningKeepsTheWindowOnTheScreen)
{
    struct Case {
        QRect screen;
        int left, top;         // stored
        int wantLeft, wantTop; // stored and shown afterwards
        bool moved;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, -40, 10, 0, 32, true},
        {{0, 0, 1024, 768}, 2000, 900, 992, 736, true},
        {{0, 0, 1024, 768}, 991, 735, 991, 735, true},
        {{0, 0, 0, 0}, -40, 5, 0, 32, false},
        {{0, 0, 1024, 40}, 10, 10, 10, 8, true}, // a very low screen: the lower bound wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.left).arg(c.top).toStdString());
        delete infowindowIfExists();
        screen = c.screen;
        Windowpositions::infowindowleft = c.left;
        Windowpositions::infowindowtop = c.top;
        class infowindow* i = infowindow();
        EXPECT_EQ(Windowpositions::infowindowleft, c.wantLeft);
        EXPECT_EQ(Windowpositions::infowindowtop, c.wantTop);
        if (c.moved) {
            EXPECT_EQ(i->pos(), QPoint(c.wantLeft, c.wantTop));
        }
        EXPECT_TRUE(i->isVisible());
        EXPECT_EQ(i->size(), QSize(258, 114));
        EXPECT_EQ(i->windowTitle(), QStringLiteral("Colour Inspector"));
    }
}

TEST_F(Inspector, ClosingStoresThePlaceAndEndsTheInstance)
{
    class infowindow* i = infowindow();
    i->move(123, 234);
    Windows::closeInfowindow();
    EXPECT_EQ(infowindowIfExists(), nullptr);
    EXPECT_EQ(Windowpositions::infowindowleft, 123);
    EXPECT_EQ(Windowpositions::infowindowtop, 234);
    // Hiding keeps the instance and its content.
    i = infowindow();
    w->Chart_MouseMove(55, 40);
    Windows::hideInfowindow();
    EXPECT_EQ(infowindowIfExists(), i);
    EXPECT_FALSE(i->isVisible());
    EXPECT_EQ(i->expectedl->text(), QStringLiteral("100.00"));
}

TEST_F(Inspector, DiscardedMeasurementShowsAtOnceInTheChartAndTheInspector)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->Chart_MouseMove(55, 40); // patch 12, measured
    class infowindow* i = infowindowIfExists();
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(i->actualL->text(), QStringLiteral("99.50"));

    // What the window shows on the screen, at a point of patch 12's measured-colour triangle.
    const QPoint inTriangle = control<QWidget>(w, "Chart")->mapTo(w, PatchChart::cellOrigin(12, 12) + QPoint(12, 3));
    auto shownColour = [&] {
        QCoreApplication::processEvents();
        return w->screen()->grabWindow(w->winId()).toImage().pixelColor(inTriangle);
    };
    ASSERT_EQ(shownColour(), QColor(250, 0, 0));

    App::resetmeasurements();
    EXPECT_EQ(shownColour(), QColor(PatchChart::fade(10), PatchChart::fade(200), PatchChart::fade(30)));
    EXPECT_EQ(i->actualL->text(), QString());
    EXPECT_EQ(i->deltaE->text(), QString());
    EXPECT_FALSE(i->measuredlabel->isEnabled());
    EXPECT_EQ(i->expectedl->text(), QStringLiteral("100.00"));   // still the patch shown
}

} // namespace
