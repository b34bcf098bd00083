/*
 * Checks the colour-difference functions of Maths. CIEDE2000 is tested against the 34 published
 * pairs in both argument orders, CIE 1976 deltaE and deltaH against worked values, and deltaH
 * against an independent difference of squares. It also checks the zero guard for a slightly
 * negative radicand and the ten-decimal pi behind the degree conversions. Every difference
 * function takes its arguments by component (L1, L2, a1, a2, b1, b2), not colour by colour. A
 * maintainer reordering the fields of a pair must keep that.
 */
#include "colour_engine/maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct De2000Pair {
    double L1, a1, b1, L2, a2, b2, expected;
};

// The 34 test pairs of Sharma, Wu and Dalal (2005).
const De2000Pair kSharma[] = {
    {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
    {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
    {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
    {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
    {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
    {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
    {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
    {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
    {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
    {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
    {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
    {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
    {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
    {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
    {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
    {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
    {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
    {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
    {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
    {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
};

TEST(Maths, CIEDE2000MatchesPublishedPairsBothWays)
{
    int n = 0;
    for (const auto& p : kSharma) {
        SCOPED_TRACE(++n);
        // CIEDE2000 is symmetric, so swapping the two colours must give the same published value
        // to four decimals.
        EXPECT_NEAR(Maths::calcde2000(p.L1, p.L2, p.a1, p.a2, p.b1, p.b2), p.expected, 1e-4);
        EXPECT_NEAR(Maths::calcde2000(p.L2, p.L1, p.a2, p.a1, p.b2, p.b1), p.expected, 1e-4);
    }
    EXPECT_EQ(n, 34);
}

TEST(Maths, DeltaEabAndDeltaHOfWorkedValues)
{
    struct Case {
        double L1, a1, b1, L2, a2, b2, de, dh;
    } cases[] = {
        {50, 0, 0, 50, 3, 4, 5.0, 0.0},
        {40, 10, 10, 60, 10, 10, 20.0, 0.0},
        {50, 3, 4, 50, 0, 5, std::sqrt(10.0), std::sqrt(10.0)},
        {50, 3, 4, 50, 6, 8, 5.0, 0.0},
        {50, 12, -7, 50, 12, -7, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // Equal chroma gives dH equal to deltaE: the (3,4) and (0,5) pair has chroma 5 each and
        // deltaE sqrt(10). The same hue angle with different chroma, (3,4) against (6,8), gives dH
        // 0.
        EXPECT_NEAR(Maths::calcdeab(c.L1, c.L2, c.a1, c.a2, c.b1, c.b2), c.de, 1e-12);
        EXPECT_NEAR(Maths::calcdH(c.L1, c.L2, c.a1, c.a2, c.b1, c.b2), c.dh, 1e-6);
    }
    // Identical colours must give exactly 0, with no rounding residue.
    EXPECT_EQ(Maths::calcde2000(50, 50, 12, 12, -7, -7), 0.0);
}

// Delta H checked independently: dH^2 = dE^2 - dL^2 - dC^2 over a grid of colour pairs.
TEST(Maths, DeltaHAgreesWithTheDifferenceOfSquares)
{
    for (double a1 = -60; a1 <= 60; a1 += 17)
        for (double b1 = -60; b1 <= 60; b1 += 19)
            for (double a2 = -50; a2 <= 50; a2 += 23)
                for (double b2 = -50; b2 <= 50; b2 += 29) {
                    const double L1 = 50, L2 = 57;
                    const double de = Maths::calcdeab(L1, L2, a1, a2, b1, b2);
                    const double dC = std::hypot(a1, b1) - std::hypot(a2, b2);
                    const double expected2 = de * de - (L1 - L2) * (L1 - L2) - dC * dC;
                    const double dh = Maths::calcdH(L1, L2, a1, a2, b1, b2);
                    // The difference of squares can dip just below zero through rounding, so it is
                    // floored at 0 before comparing with dh squared.
                    EXPECT_NEAR(dh * dh, std::max(expected2, 0.0), 1e-7);
                }
}

// Two colours of the same hue angle and different chroma: the radicand comes out a hair
// below zero in floating point; the result must be 0, not NaN.
TEST(Maths, DeltaHOfNearlyEqualHuesIsZeroNotNaN)
{
    const double a1 = 0.1, b1 = 0.3, a2 = 0.1 * 3.0000000001, b2 = 0.3 * 3.0000000001;
    const double da = a1 - a2, db = b1 - b2;
    const double dC = std::sqrt(a1 * a1 + b1 * b1) - std::sqrt(a2 * a2 + b2 * b2);
    ASSERT_LT(std::pow(da, 2.0) + std::pow(db, 2.0) - std::pow(dC, 2.0), 0.0) << "fixture no longer negative";
    const double dh = Maths::calcdH(50, 50, a1, a2, b1, b2);
    EXPECT_FALSE(std::isnan(dh));
    EXPECT_EQ(dh, 0.0);
}

TEST(Maths, DegreesAndRadiansUseTheTenDecimalPi)
{
    // pi is the ten-decimal constant, not std's full value, and todeg and torad use it, so 180
    // degrees maps to exactly that value.
    EXPECT_EQ(Maths::pi, 3.1415926535);
    EXPECT_DOUBLE_EQ(Maths::todeg(3.1415926535), 180.0);
    EXPECT_DOUBLE_EQ(Maths::torad(180.0), 3.1415926535);
}

} // namespace
