/*
 * Tests calculatelabfromcmyk, which turns CMYK percentages into Lab through a given transform. The
 * percentages are first truncated to 16 bits by percentTo16, the transform is run on one pixel,
 * and its 16-bit version 4 Lab answer is decoded to floats. A failed transform gives zeros.
 * FakeTransform records the pixel it receives and returns a set pixel or fails. checkProfile runs
 * real profiles and compares the result with Little CMS's own double-precision transform of the
 * same 16-bit input.
 */
#include "colour_engine/colourmanager.h"
#include "platform/lcms_kit.h"
#include "support/test_support.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Records the input pixel and answers a fixed output pixel, or fails.
class FakeTransform : public CMTransformMBS {
public:
    uint16_t in[4] = {0, 0, 0, 0};
    uint16_t out[3] = {0, 0, 0};
    bool succeed = true;
    int calls = 0;
    // Each call converts exactly one pixel: four 16-bit channels in and three 16-bit channels out.
    bool TransformMem(const void* input, void* output, unsigned int count) override
    {
        ++calls;
        EXPECT_EQ(count, 1u);
        std::memcpy(in, input, sizeof in);
        if (!succeed)
            return false;
        std::memcpy(output, out, sizeof out);
        return true;
    }
};

TEST(LabFromCmyk, PercentagesAreTruncatedTo16Bits)
{
    // percent * 65535 / 100 is truncated, not rounded: 50 gives 32767.5, stored as 32767, and 1
    // gives 655.35, stored as 655.
    struct Case { int percent; uint16_t v; } cases[] = {{0, 0}, {100, 65535}, {50, 32767}, {25, 16383}, {75, 49151}, {1, 655}};
    for (const auto& c : cases)
        EXPECT_EQ(ColourManager::percentTo16(c.percent), c.v) << c.percent;

    FakeTransform t;
    // The channels reach the transform in C, M, Y, K order.
    ColourManager::calculatelabfromcmyk(100, 0, 50, 25, t);
    EXPECT_EQ(t.in[0], 65535);
    EXPECT_EQ(t.in[1], 0);
    EXPECT_EQ(t.in[2], 32767);
    EXPECT_EQ(t.in[3], 16383);
}

TEST(LabFromCmyk, DecodesTheVersion4Encoding)
{
    FakeTransform t;
    // L is v * 100 / 65535 and a and b are v / 257 - 128. So 65535 gives L 100, and 32896 = 128 *
    // 257 gives 0.
    t.out[0] = 65535; t.out[1] = 32896; t.out[2] = 32896;
    Labvalue lab = ColourManager::calculatelabfromcmyk(0, 0, 0, 0, t);
    EXPECT_EQ(lab.L, 100.0f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);

    t.out[0] = 0; t.out[1] = 0; t.out[2] = 65535;
    // 0 gives the lowest a of -128, and 65535 / 257 = 255 gives the highest b of 127.
    lab = ColourManager::calculatelabfromcmyk(0, 0, 0, 0, t);
    EXPECT_EQ(lab.L, 0.0f);
    EXPECT_EQ(lab.a, -128.0f);
    EXPECT_EQ(lab.b, 127.0f);
}

TEST(LabFromCmyk, FailedConversionGivesZeros)
{
    FakeTransform t;
    t.succeed = false;
    t.out[0] = 12345;
    // On failure the output buffer is not used, so the 12345 never surfaces and all three values
    // are 0.
    const Labvalue lab = ColourManager::calculatelabfromcmyk(10, 20, 30, 40, t);
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(lab.L, 0.0f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);

    CMTransformMBS none;   // a transform without a Little CMS handle fails
    const Labvalue lab2 = ColourManager::calculatelabfromcmyk(10, 20, 30, 40, none);
    EXPECT_EQ(lab2.L, 0.0f);
}

// Through a real profile: the values equal Little CMS's own float transform of the same
// 16-bit input to within the 16-bit encoding step.
void checkProfile(const CMProfileMBS& cmyk)
{
    ASSERT_TRUE(cmyk.IsCMYK());
    auto lab4 = LCMSMBS::CreateLab4Profile(0.345741, 0.358666, 0.99);
    ASSERT_NE(lab4, nullptr);
    // Both transforms share the profile, intent and no-optimise flag and differ only in the Lab
    // output format. Any gap between them is the 16-bit encoding alone.
    auto transform = LCMSMBS::CreateTransform(cmyk, LCMSMBS::FormatCMYK16, *lab4, LCMSMBS::FormatLab16,
                                              LCMSMBS::IntentAbsoluteColorimetric, LCMSMBS::FlagNoOptimize);
    ASSERT_NE(transform, nullptr);
    auto reference = LCMSMBS::CreateTransform(cmyk, LCMSMBS::FormatCMYK16, *lab4, TYPE_Lab_DBL,
                                              LCMSMBS::IntentAbsoluteColorimetric, LCMSMBS::FlagNoOptimize);
    ASSERT_NE(reference, nullptr);

    const int patches[][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {50, 50, 50, 0}, {50, 0, 0, 0}};
    for (const auto& p : patches) {
        const Labvalue lab = ColourManager::calculatelabfromcmyk(p[0], p[1], p[2], p[3], *transform);
        uint16_t in[4];
        for (int i = 0; i < 4; ++i)
            in[i] = ColourManager::percentTo16(p[i]);
        double expected[3];
        ASSERT_TRUE(reference->TransformMem(in, expected, 1));
        // A tolerance of 0.01 covers the 16-bit steps: 100 / 65535 for L, about 0.0015, and 1/257
        // for a and b, about 0.0039.
        EXPECT_NEAR(lab.L, expected[0], 0.01);
        EXPECT_NEAR(lab.a, expected[1], 0.01);
        EXPECT_NEAR(lab.b, expected[2], 0.01);
    }
    // Paper is light, the solid cyan is blue-green, the 50 % tint lies between paper and solid.
    const Labvalue paper = ColourManager::calculatelabfromcmyk(0, 0, 0, 0, *transform);
    const Labvalue cyan = ColourManager::calculatelabfromcmyk(100, 0, 0, 0, *transform);
    const Labvalue tint = ColourManager::calculatelabfromcmyk(50, 0, 0, 0, *transform);
    EXPECT_GT(paper.L, 85.0f);
    EXPECT_LT(cyan.a, -20.0f);
    EXPECT_LT(cyan.b, -20.0f);
    EXPECT_LT(tint.L, paper.L);
    EXPECT_GT(tint.L, cyan.L);
}

TEST(LabFromCmyk, ThroughASyntheticProfile)
{
    auto profile = CMProfileMBS::OpenMemory(TestSupport::syntheticCmykProfile());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Name(), QStringLiteral("Quorvanel test CMYK"));
    checkProfile(*profile);
}

TEST(LabFromCmyk, ThroughDebiansDefaultCmykProfile)
{
    const QString path = TestSupport::systemCmykProfilePath();
    if (path.isEmpty())
        GTEST_SKIP() << "libgs-common not installed";
    auto profile = CMProfileMBS::OpenFile(path);
    ASSERT_NE(profile, nullptr);
    checkProfile(*profile);
}

TEST(LcmsKit, RefusesWhatIsNotAProfile)
{
    // Random bytes, an empty buffer and a missing file all give a null profile rather than an
    // exception.
    EXPECT_EQ(CMProfileMBS::OpenMemory(QByteArray(500, 'x')), nullptr);
    EXPECT_EQ(CMProfileMBS::OpenMemory(QByteArray()), nullptr);
    EXPECT_EQ(CMProfileMBS::OpenFile(QStringLiteral("/nonexistent/profile.icc")), nullptr);
}

} // namespace
