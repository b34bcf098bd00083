/*
 * Exercises the shared ColourManager state and its per-patch arithmetic. It covers the values
 * initialise() restores, the CIE 1976 and CIEDE2000 distance between a measured patch and its
 * reference, the all-or-nothing recalculation of the stored difference tables, and two-decimal
 * rounding of a held single. Each fixture test starts from TestSupport::resetColourState() and
 * ends with initialise(), so what one test writes cannot reach the next. The tests dereference
 * colours and targetcolours, so they rely on the reset leaving both tables present. setPatch puts
 * the measured Lab in colours and the reference Lab in the same slot of targetcolours.
 */
#include "colour_engine/colourmanager.h"
#include "colour_engine/rounding.h"
#include "support/measured_chart.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ColourManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::resetColourState();
    }
    void TearDown() override { ColourManager::initialise(); }

    static void setPatch(int i, double Lm, double am, double bm, double Lr, double ar, double br)
    {
        auto& m = *ColourManager::colours;
        auto& r = *ColourManager::targetcolours;
        m.L[i] = Lm; m.a[i] = am; m.b[i] = bm;
        r.L[i] = Lr; r.a[i] = ar; r.b[i] = br;
    }
};

TEST_F(ColourManagerTest, InitialValuesBeforeAnyChart)
{
    using namespace ColourManager;
    // A property of every group changed first, so the reset has to put each back.
    numpatchesintarget = 46;
    greypatchindex.clear();
    currenttarget = QStringLiteral("c.vqk");
    printers.at(3) = QStringLiteral("P4");
    prefsprimarytolerance = 9.0f;
    MaximumDE = 0.5f;
    passed = true;
    demethod = QStringLiteral("de2000");
    ColourManager::initialise();
    EXPECT_EQ(numpatchesintarget, 0);
    EXPECT_EQ(targetnumpatches, 0);
    EXPECT_EQ(targetnumrows, 0);
    // Tolerances in force stay zero until a chart supplies them, except the two hue tolerances,
    // which start at 2.5. The preference copies below start at 5, 3, 3, 6, 2.5 and 1.5.
    const float inForce[] = {PrimaryTolerance, PaperTolerance, AverageTolerance, MaximumTolerance,
                             maximumprimaryDHTolerance, averagegreybalanceDHTolerance};
    const float expectedInForce[] = {0, 0, 0, 0, 2.5f, 2.5f};
    const float prefs[] = {prefsprimarytolerance, prefspapertolerance, prefsaveragetolerance,
                           prefsmaximumtolerance, prefsprimaryDHTolerance, prefsgreybalanceDHTolerance};
    const float expectedPrefs[] = {5.0f, 3.0f, 3.0f, 6.0f, 2.5f, 1.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(inForce[i], expectedInForce[i]) << i;
        EXPECT_EQ(prefs[i], expectedPrefs[i]) << i;
    }
    EXPECT_EQ(MaximumDE, 6.0f);
    EXPECT_FALSE(passed || paperpassed || averagepassed || maximumpassed || primarypassed);
    EXPECT_FALSE(primarydhpassed || greybalancedhpassed || cyandepassed || blackdhpassed);
    EXPECT_EQ(demethod, QStringLiteral("deab"));
    EXPECT_TRUE(useiso126477);
    EXPECT_TRUE(showsuggestions);
    EXPECT_FALSE(usecharttolerances);
    EXPECT_EQ(currenttarget, QStringLiteral("0"));
    // The per-chart lists are refilled to a fixed size rather than emptied, so printers.at(3)
    // stays a valid slot but holds an empty string.
    EXPECT_EQ(printers.size(), 513u);
    EXPECT_TRUE(printers.at(3).isEmpty());
    EXPECT_EQ(chartnames.size(), 513u);
    EXPECT_EQ(greypatchindex.size(), 65u);
    EXPECT_EQ(targetcolours, nullptr);
    EXPECT_EQ(colours, nullptr);
}

TEST_F(ColourManagerTest, DeltaEIsCie1976AsSingleUnlessSwitched)
{
    setPatch(0, 50.12, 3.3, -4.1, 51.0, 2.0, -3.0);
    // The differences are -0.88, 1.3 and -1.1, so the distance is sqrt(3.6744), about 1.917. The
    // exact equality shows the formula is worked in double and only the result is narrowed to
    // float.
    const double exact = std::sqrt(0.88 * 0.88 + 1.3 * 1.3 + 1.1 * 1.1);
    EXPECT_EQ(ColourManager::calculatedeltaE(0), static_cast<float>(exact));

    // The upper-case name still selects CIEDE2000, so the method name is matched without regard to
    // case.
    ColourManager::demethod = QStringLiteral("DE2000");
    const float de2000 = ColourManager::calculatedeltaE(0);
    EXPECT_NE(de2000, static_cast<float>(exact));
    EXPECT_EQ(ColourManager::demethodtext(), QString::fromUtf8("\u2206E 2000"));
    ColourManager::demethod = QStringLiteral("deab");
    EXPECT_EQ(ColourManager::demethodtext(), QString::fromUtf8("\u2206E76(ab)"));
    // Any other name, such as cie94, is labelled as the 1976 formula.
    ColourManager::demethod = QStringLiteral("cie94");
    EXPECT_EQ(ColourManager::demethodtext(), QString::fromUtf8("\u2206E76(ab)"));
}

TEST_F(ColourManagerTest, RecalculateAcceptsExactlySixtyAndStoresRoundedValues)
{
    ColourManager::numpatchesintarget = 2;
    setPatch(0, 0, 0, 0, 60, 0, 0);          // deltaE exactly 60.0
    setPatch(1, 50, 3.333, 4.444, 50, 0, 5);
    // 60.0 is accepted, so the limit is inclusive. Patch 1 differs by 0, 3.333 and -0.556, a
    // deltaE of about 3.379, stored as 3.38.
    ASSERT_TRUE(ColourManager::recalculatede());
    EXPECT_EQ(ColourManager::colours->deltaE[0], 60.0);
    const float de1 = roundTwoDecimals(ColourManager::calculatedeltaE(1));
    EXPECT_EQ(ColourManager::colours->deltaE[1], static_cast<double>(de1));
    EXPECT_EQ(ColourManager::colours->deltaH[1],
              static_cast<double>(roundTwoDecimals(static_cast<float>(ColourManager::calculatedeltaH(1)))));
}

TEST_F(ColourManagerTest, RecalculateRefusesAboveSixtyAndLeavesTablesBitIdentical)
{
    ColourManager::numpatchesintarget = 2;
    // Patch 1 is within the limit, yet its slot keeps 3.75 instead of its real distance of
    // sqrt(2). So nothing is written when any patch is refused.
    setPatch(0, 0, 0, 0, 60.01, 0, 0);
    setPatch(1, 50, 1, 1, 50, 2, 2);
    ColourManager::colours->deltaE[0] = 1.25;
    ColourManager::colours->deltaH[0] = 0.5;
    ColourManager::colours->deltaE[1] = 3.75;
    const colourvalues before = *ColourManager::colours;
    const colourvalues targetBefore = *ColourManager::targetcolours;
    EXPECT_FALSE(ColourManager::recalculatede());
    // A byte comparison catches a stored value that moved by even one bit.
    EXPECT_EQ(std::memcmp(before.deltaE.data(), ColourManager::colours->deltaE.data(), sizeof(before.deltaE)), 0);
    EXPECT_EQ(std::memcmp(before.deltaH.data(), ColourManager::colours->deltaH.data(), sizeof(before.deltaH)), 0);
    EXPECT_EQ(std::memcmp(before.L.data(), ColourManager::colours->L.data(), sizeof(before.L)), 0);
    EXPECT_EQ(std::memcmp(targetBefore.L.data(), ColourManager::targetcolours->L.data(), sizeof(before.L)), 0);
}

TEST_F(ColourManagerTest, RecalculateWithoutPatchesStoresNothing)
{
    // With no patches there is nothing to judge: the call still succeeds and slot 0 keeps its 7.0.
    ColourManager::numpatchesintarget = 0;
    ColourManager::colours->deltaE[0] = 7.0;
    EXPECT_TRUE(ColourManager::recalculatede());
    EXPECT_EQ(ColourManager::colours->deltaE[0], 7.0);
}

TEST_F(ColourManagerTest, RecalculateAgainstUnchangedReferenceIsStable)
{
    ColourManager::numpatchesintarget = 3;
    // The float literals give the measured values a single-precision reading would hold. Values
    // seeded with the same functions and rounding must come back bit for bit.
    setPatch(0, 50.12f, 3.33f, -4.41f, 51.7, 2.2, -3.9);
    setPatch(1, 90.5f, -0.5f, 1.25f, 95, 0, -2);
    setPatch(2, 20.02f, 10.1f, 10.2f, 20, 10, 10);
    for (int i = 0; i < 3; ++i) {
        ColourManager::colours->deltaE[i] = roundTwoDecimals(ColourManager::calculatedeltaE(i));
        ColourManager::colours->deltaH[i] = roundTwoDecimals(static_cast<float>(ColourManager::calculatedeltaH(i)));
    }
    const colourvalues before = *ColourManager::colours;
    ASSERT_TRUE(ColourManager::recalculatede());
    EXPECT_EQ(before.deltaE, ColourManager::colours->deltaE);
    EXPECT_EQ(before.deltaH, ColourManager::colours->deltaH);
}

TEST_F(ColourManagerTest, PatchIndexOutsideTheTableRaises)
{
    // Slot indices are checked, so 73, beyond the table, and -1 raise std::out_of_range instead of
    // reading outside it.
    EXPECT_THROW(ColourManager::calculatedeltaE(73), std::out_of_range);
    EXPECT_THROW(ColourManager::convertlabtorgb(-1, true), std::out_of_range);
}

TEST(Rounding, TwoDecimalsOfTheHeldSingle)
{
    // Rounding goes by the value the float actually holds, not its decimal spelling. 2.675f and
    // 1.005f are held a hair below and round down to 2.67 and 1.0. 12.345f and -2.345f are held a
    // hair beyond and round away from zero.
    struct Case { float in; float out; } cases[] = {
        {59.996f, 60.0f}, {-2.345f, -2.35f}, {2.675f, 2.67f}, {12.345f, 12.35f}, {1.005f, 1.0f},
        {50.123f, 50.12f}, {0.0f, 0.0f}, {-0.004f, -0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTwoDecimals(c.in), c.out) << c.in;
}

} // namespace
