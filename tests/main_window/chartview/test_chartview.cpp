// The patch chart view: cells drawn from the shared state, and the hit test.
#include "main_window/patchchart.h"
#include "../main_window_fixture.h"

#include <QImage>

namespace {

namespace CM = ColourManager;
using MainWindowFixture::setChart;

// fade maps a channel into the pale range 223 to 255 while leaving 254 and 255 unchanged. Inputs 0
// and 4 both give 223 and 8 gives 224, so these cases pin the rounding at the dark end.
TEST(PatchChartGeometry, FadeTowardsWhite)
{
    const std::pair<int, int> cases[] = {{0, 223}, {4, 223}, {8, 224}, {128, 239}, {254, 254}, {255, 255}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PatchChart::fade(in), out) << in;
}

// Columns are 20 pixels apart and rows 30. A point in the gap right of a cell still hits that
// cell: x 69 is patch 0 and x 70 is patch 1. y 30 begins the second row, so (50,30) is patch 12. x
// 30, x 290 and y 60 fall outside the 12 by 2 grid, and a zero row length or row count always
// gives -1.
TEST(PatchChartGeometry, HitTest)
{
    struct Case {
        int x, y, perRow, rows, patch;
    };
    const Case cases[] = {
        {31, 0, 12, 2, 0},   {69, 29, 12, 2, 0},  {70, 29, 12, 2, 1},   {50, 30, 12, 2, 12},
        {289, 59, 12, 2, 23}, {30, 45, 12, 2, -1}, {10, 45, 12, 2, -1},  {290, 10, 12, 2, -1},
        {60, 60, 12, 2, -1}, {60, 10, 0, 2, -1},  {60, 10, 12, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatchChart::hitTest(c.x, c.y, c.perRow, c.rows), c.patch) << c.x << "," << c.y;
    // cellOrigin is (50 + 20 * column, 1 + 30 * row). Patch 13 is row 1, column 1, giving (70,31).
    // Patch 11 is row 0, column 11, giving (270,1).
    EXPECT_EQ(PatchChart::cellOrigin(13, 12), QPoint(70, 31));
    EXPECT_EQ(PatchChart::cellOrigin(11, 12), QPoint(270, 1));
}

class ChartView : public MainWindowFixture::Test {
protected:
    // setwidth lays out the window for the chart set by setChart. The widget named Chart is then
    // grabbed into an image whose pixels the tests read.
    QImage render()
    {
        class mainwindow* w = openedMainWindow();
        w->setwidth();
        return control<QWidget>(w, "Chart")->grab().toImage();
    }
};

TEST_F(ChartView, CellsShowReferenceMeasuredAndToleranceState)
{
    setChart(12, 2);
    // A measured cell whose deltaE is strictly above this value gets an orange outline; at or
    // below it, the outline is black.
    CM::MaximumTolerance = 6.0f;
    auto setReference = [](int i, QColor c) {
        CM::targetcolours->Red[i] = c.red();
        CM::targetcolours->Green[i] = c.green();
        CM::targetcolours->Blue[i] = c.blue();
    };
    auto setMeasured = [](int i, QColor c, double deltaE) {
        CM::colours->active[i] = true;
        CM::colours->Red[i] = c.red();
        CM::colours->Green[i] = c.green();
        CM::colours->Blue[i] = c.blue();
        CM::colours->deltaE[i] = deltaE;
    };
    setReference(0, QColor(0, 0, 0));       // unmeasured black
    setReference(1, QColor(255, 255, 255)); // unmeasured white
    setReference(2, QColor(128, 8, 254));   // unmeasured colour
    setReference(13, QColor(200, 0, 0));
    setMeasured(13, QColor(0, 0, 200), 6.01); // over the maximum tolerance
    setReference(14, QColor(0, 200, 0));
    setMeasured(14, QColor(0, 0, 200), 6.0); // at the tolerance

    const QImage img = render();
    auto at = [&](QPoint origin, int dx, int dy) { return img.pixelColor(origin.x() + dx, origin.y() + dy); };
    const QColor grey(150, 150, 150), orange(255, 200, 0), black(0, 0, 0), background(238, 238, 238);

    const QPoint p0(50, 1), p1(70, 1), p2(90, 1), p13(70, 31), p14(90, 31);
    // An unmeasured cell shows its reference colour through fade, so black becomes 223 in each
    // channel.
    EXPECT_EQ(at(p0, 7, 12), QColor(223, 223, 223));
    EXPECT_EQ(at(p0, 0, 0), QColor(223, 223, 223));   // fill starts at the cell origin
    EXPECT_EQ(at(p0, 14, 24), QColor(223, 223, 223)); // and is 15 x 25
    // The grey outline lies one pixel outside the 15 by 25 fill on every side.
    EXPECT_EQ(at(p0, -1, 12), grey);
    EXPECT_EQ(at(p0, 15, 12), grey);
    EXPECT_EQ(at(p0, 7, -1), grey);
    EXPECT_EQ(at(p0, 7, 25), grey);
    EXPECT_EQ(at(p0, 16, 12), background); // the gap to the next cell
    EXPECT_EQ(at(p0, 7, 26), background);
    EXPECT_EQ(at(p1, 7, 12), QColor(255, 255, 255));
    // Each channel is faded on its own: 128, 8 and 254 become 239, 224 and 254 by the fade table.
    EXPECT_EQ(at(p2, 7, 12), QColor(239, 224, 254));

    EXPECT_EQ(at(p13, 2, 22), QColor(200, 0, 0));  // reference below the diagonal
    EXPECT_EQ(at(p13, 12, 3), QColor(0, 0, 200));  // measured in the upper-right triangle
    // 6.01 is above the 6.0 maximum, so the outline is orange.
    EXPECT_EQ(at(p13, -1, 12), orange);
    EXPECT_EQ(at(p13, 7, 25), orange);
    EXPECT_EQ(at(p14, 2, 22), QColor(0, 200, 0));
    EXPECT_EQ(at(p14, 12, 3), QColor(0, 0, 200));
    // Exactly 6.0 does not exceed the maximum, so the outline stays black.
    EXPECT_EQ(at(p14, 15, 12), black);
    EXPECT_EQ(at(p14, 7, -1), black);

    EXPECT_EQ(img.pixelColor(30, 12), background); // nothing left of the first column
    EXPECT_EQ(img.pixelColor(300, 12), background); // nothing right of the last
}

// Every third pixel is sampled, which is enough to catch any cell or outline drawn where none
// should be.
TEST_F(ChartView, NothingIsDrawnWithoutPatchesOrRowLength)
{
    // No patches; and patches without a row length (no division by zero).
    for (const auto& [perRow, rows, patches] : {std::tuple{12, 2, 0}, std::tuple{0, 0, 5}}) {
        setChart(perRow, rows, patches);
        const QImage img = render();
        for (int x = 0; x < img.width(); x += 3)
            for (int y = 0; y < img.height(); y += 3)
                ASSERT_EQ(img.pixelColor(x, y), QColor(238, 238, 238)) << perRow << ": " << x << "," << y;
    }
}

} // namespace
