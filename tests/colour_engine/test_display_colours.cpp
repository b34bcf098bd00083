/*
 * Checks the Lab to XYZ to 8-bit RGB conversion that convertlabtorgb writes into a colour table.
 * It uses worked values, the cube and linear branches of the inverse Lab function, clamping of
 * out-of-gamut and non-numeric input, and the independence of the measured and reference tables.
 * convert stores an Lab in slot i of the chosen table, runs the conversion, then reads back that
 * slot's Red, Green and Blue.
 */
#include "colour_engine/colourmanager.h"
#include "support/measured_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Rgb { int r, g, b; };

class DisplayColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::resetColourState();
    }
    void TearDown() override { ColourManager::initialise(); }

    static Rgb convert(double L, double a, double b, int i = 0, bool target = true)
    {
        auto& t = target ? *ColourManager::targetcolours : *ColourManager::colours;
        t.L[i] = L; t.a[i] = a; t.b[i] = b;
        ColourManager::convertlabtorgb(i, target);
        return {t.Red[i], t.Green[i], t.Blue[i]};
    }
};

TEST_F(DisplayColours, WorkedValues)
{
    // White comes out 254, 254, 255 rather than pure white, and L 0 gives exact black.
    struct Case { double L, a, b; Rgb rgb; } cases[] = {
        {100, 0, 0, {254, 254, 255}},
        {50, 0, 0, {118, 118, 118}},
        {16, 0, 0, {44, 44, 44}},
        {0, 0, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Rgb got = convert(c.L, c.a, c.b);
        EXPECT_EQ(got.r, c.rgb.r) << c.L;
        EXPECT_EQ(got.g, c.rgb.g) << c.L;
        EXPECT_EQ(got.b, c.rgb.b) << c.L;
    }
}

TEST_F(DisplayColours, XyzOfWhiteGreyAndTheLinearBranches)
{
    auto& t = *ColourManager::targetcolours;
    convert(100, 0, 0);
    // The white's X and Z compare equal to float constants widened to double, so the white is held
    // in single precision.
    EXPECT_EQ(t.X[0], static_cast<double>(0.96422f));
    EXPECT_EQ(t.Y[0], 1.0);
    EXPECT_EQ(t.Z[0], static_cast<double>(0.82521f));

    convert(50, 0, 0);
    // Above L 8 the cube branch applies: (50 + 16) / 116 = 0.568966, and its cube is 0.184187.
    EXPECT_EQ(t.Y[0], static_cast<double>(0.18418652f));

    // L exactly 8 takes the linear branch: yr = 8 / kappa.
    convert(8, 0, 0);
    EXPECT_EQ(t.Y[0], static_cast<double>(static_cast<float>(8.0 / static_cast<double>(903.2963f))));

    // A negative fz takes the linear branch and stores a negative Z; blue clamps to 0.
    const Rgb rgb = convert(10, 0, 60);
    // fz is 26/116 - 60/200, about -0.0759. So zr = (116 * fz - 16) / kappa is about -0.02746, and
    // times the white's Z it is -0.02266.
    EXPECT_EQ(t.Z[0], static_cast<double>(-0.022656139f));
    EXPECT_EQ(rgb.b, 0);
}

TEST_F(DisplayColours, OutOfGamutAndNonNumbersLandInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double inputs[][3] = {
        {55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {100, 128, 127}, {0, -128, -128},
        {nan, 0, 0}, {50, nan, 10}, {inf, 0, 0}, {-inf, 1e300, -1e300}, {1e30, 1e30, 1e30},
    };
    // NaN, infinities and huge values must still end inside 0 to 255 rather than overflow the int
    // channels.
    for (const auto& in : inputs) {
        const Rgb rgb = convert(in[0], in[1], in[2]);
        for (int v : {rgb.r, rgb.g, rgb.b}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 255);
        }
    }
}

TEST_F(DisplayColours, TablesAreIndependentAndConversionRepeats)
{
    // Converting slot 5 of the measured table leaves the reference table's slot 5 untouched.
    // Converting again gives the same colour.
    const Rgb first = convert(62, 20, -30, 5, false);
    EXPECT_EQ(ColourManager::targetcolours->Red[5], 0);
    const Rgb second = convert(62, 20, -30, 5, false);
    EXPECT_EQ(first.r, second.r);
    EXPECT_EQ(first.g, second.g);
    EXPECT_EQ(first.b, second.b);
}

} // namespace
