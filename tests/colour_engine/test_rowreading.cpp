// Reading a row: stored rounding, differences, and the backwards-strip rule with its two
// thresholds, on plain values (no application object).
#include "colour_engine/maths.h"
#include "colour_engine/rowreading.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace {

using RowReading::Lab;
using RowReading::Patch;

// Reference row: grey ramp from L 20 to L 80.01, so a row read backwards is 60.01 off at its ends.
const std::vector<Lab> ramp = {{20, 0, 0}, {45, 0, 0}, {50, 0, 0}, {55, 0, 0}, {80.01, 0, 0}};

std::vector<Lab> reversed(std::vector<Lab> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

std::vector<Lab> with(std::vector<Lab> v, size_t i, Lab lab)
{
    v.at(i) = lab;
    return v;
}

// Every slot is prefilled with a sentinel patch, L a b of -7 and differences 99 and 98, so a slot
// that readRow leaves alone is visible afterwards.
RowReading::RowInput input(std::vector<Lab> readings, std::vector<Lab> reference = ramp)
{
    RowReading::RowInput in;
    in.before.assign(reference.size(), Patch{{-7, -7, -7}, 99.0, 98.0});
    in.reference = std::move(reference);
    in.readings = std::move(readings);
    return in;
}

TEST(RowReading, RunsWithoutAnApplicationObject)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(RowReading, StoredReadingsAndDifferencesAreRoundedToTwoDecimals)
{
    const Lab s = RowReading::stored(12.345f, -0.125f, 99.994f);
    EXPECT_DOUBLE_EQ(s.L, static_cast<double>(12.35f));
    // -0.125f is an exact half, and it rounds away from zero to -0.13.
    EXPECT_DOUBLE_EQ(s.a, static_cast<double>(-0.13f));   // half away from zero
    EXPECT_DOUBLE_EQ(s.b, static_cast<double>(99.99f));

    const Patch p = RowReading::patch({50, 1.234, 0}, {50, 0, 0}, RowReading::Method::deltaE76);
    EXPECT_DOUBLE_EQ(p.deltaE, static_cast<double>(1.23f));
    // Only the difference is rounded. The patch keeps the Lab it was given.
    EXPECT_DOUBLE_EQ(p.lab.a, 1.234);   // the colour itself is kept as given
}

TEST(RowReading, MethodFollowsTheSettingName)
{
    using RowReading::Method;
    // Both spellings of de2000 select CIEDE2000. deab and an empty name fall back to CIE 1976.
    EXPECT_EQ(RowReading::methodNamed(QStringLiteral("de2000")), Method::deltaE2000);
    EXPECT_EQ(RowReading::methodNamed(QStringLiteral("DE2000")), Method::deltaE2000);
    EXPECT_EQ(RowReading::methodNamed(QStringLiteral("deab")), Method::deltaE76);
    EXPECT_EQ(RowReading::methodNamed(QString()), Method::deltaE76);

    // A pair where the two formulas differ clearly.
    const Lab m{50, 2.5, 0}, r{73, 25, -18};
    EXPECT_NEAR(RowReading::deltaE(m, r, Method::deltaE2000), 27.1492, 1e-4);
    EXPECT_NEAR(RowReading::deltaE(m, r, Method::deltaE76), Maths::calcdeab(50, 73, 2.5, 25, 0, -18), 1e-4);
    RowReading::RowInput in = input({m}, {r});
    in.method = Method::deltaE2000;
    // readRow applies the chosen formula and stores 27.1492 rounded to two decimals.
    EXPECT_DOUBLE_EQ(RowReading::readRow(in).patches[0].deltaE, static_cast<double>(27.15f));
}

TEST(RowReading, BackwardsStripRuleByLargestDeltaE)
{
    struct Case {
        const char* what;
        std::vector<Lab> readings;
        bool reversed;
        bool accepted;
        std::vector<double> L;   // the slots' L afterwards
        double deltaE0;
        double largest;
    };
    // A row is reversed when its largest rounded deltaE as scanned exceeds 60. After reversal it
    // is accepted only if the new largest is at most 50, and largest reports the post-reversal
    // figure. For the reversed ramp, slot 0 reads 80.01 against 20, which is 60.01, so it is
    // reversed and fits with 0. With slot 4 at 70, the reversed slot 0 is 70 against 20, which is
    // 50 and kept. At 70.01 it is 50.01 and refused.
    const Case cases[] = {
        {"as scanned", ramp, false, true, {20, 45, 50, 55, 80.01}, 0.0, 0.0},
        {"largest exactly 60 is kept as scanned", with(ramp, 0, {80, 0, 0}), false, true, {80, 45, 50, 55, 80.01},
         60.0, 60.0},
        {"60.004 is judged after rounding to 60.00", with(ramp, 0, {80.004, 0, 0}), false, true,
         {80.004, 45, 50, 55, 80.01}, 60.0, 60.0},
        {"largest 60.01 is reversed and fits", reversed(ramp), true, true, {20, 45, 50, 55, 80.01}, 0.0, 0.0},
        {"reversed largest exactly 50 is kept", with(reversed(ramp), 4, {70, 0, 0}), true, true,
         {70, 45, 50, 55, 80.01}, 50.0, 50.0},
        {"reversed largest 50.01 is refused, reversed all the same", with(reversed(ramp), 4, {70.01, 0, 0}), true,
         false, {70.01, 45, 50, 55, 80.01}, 50.01, 50.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RowReading::RowResult r = RowReading::readRow(input(c.readings));
        EXPECT_EQ(r.reversed, c.reversed);
        EXPECT_EQ(r.accepted, c.accepted);
        ASSERT_EQ(r.patches.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(r.patches[i].lab.L, c.L[i], 1e-4) << "slot " << i;
        EXPECT_NEAR(r.patches[0].deltaE, c.deltaE0, 1e-4);
        EXPECT_NEAR(r.largest, c.largest, 1e-4);
    }
}

TEST(RowReading, ReversalRejudgesEverySlotIncludingTheMiddle)
{
    for (size_t n : {4u, 5u}) {
        SCOPED_TRACE(n);
        std::vector<Lab> reference(ramp.begin(), ramp.begin() + static_cast<std::ptrdiff_t>(n));
        reference.back() = {80.01, 0, 0};
        std::vector<Lab> scan = reversed(reference);
        // For n = 5 the odd patch sits in the middle and stays in place, judged again against
        // reference[2] (50, 0, 0) for a deltaE of 5. For n = 4 it moves.
        scan[n / 2] = {50, 3, 4};   // a patch off the ramp, so not every difference is zero
        const RowReading::RowResult r = RowReading::readRow(input(scan, reference));
        ASSERT_TRUE(r.reversed);
        for (size_t i = 0; i < n; ++i) {
            const Lab& lab = r.patches[i].lab;
            const Lab& was = scan[n - 1 - i];
            EXPECT_EQ(lab.L, was.L);
            EXPECT_EQ(lab.a, was.a);
            EXPECT_EQ(lab.b, was.b);
            const Patch fresh = RowReading::patch(lab, reference[i], RowReading::Method::deltaE76);
            EXPECT_EQ(r.patches[i].deltaE, fresh.deltaE) << "slot " << i;
            EXPECT_EQ(r.patches[i].deltaH, fresh.deltaH) << "slot " << i;
        }
        if (n == 5) {
            EXPECT_NEAR(r.patches[2].deltaE, 5.0, 1e-6);   // the middle keeps its place and is judged again
        }
    }
}

TEST(RowReading, APatchTheInstrumentDidNotGiveRefusesTheRow)
{
    // Four readings for five slots: they fill slots 0..3 and slot 4 keeps what it held.
    std::vector<Lab> four(ramp.begin(), ramp.begin() + 4);
    // Fewer readings than slots fill from slot 0, leave the rest with their previous patch, and
    // refuse the row.
    RowReading::RowResult r = RowReading::readRow(input(four));
    EXPECT_FALSE(r.accepted);
    EXPECT_FALSE(r.reversed);
    EXPECT_EQ(r.patches[4].lab.L, -7.0);
    EXPECT_EQ(r.patches[4].deltaE, 99.0);
    EXPECT_EQ(r.patches[4].deltaH, 98.0);
    EXPECT_EQ(r.patches[3].deltaE, 0.0);

    // Read backwards, the short row is still reversed over every slot, and still refused.
    std::vector<Lab> backwards = reversed(ramp);
    backwards.pop_back();
    // Slot 0 reads 80.01 against 20, so the row is reversed over all five slots. The untouched
    // sentinel lands in slot 0 and the 80.01 reading in slot 4.
    r = RowReading::readRow(input(backwards));
    EXPECT_TRUE(r.reversed);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.patches[0].lab.L, -7.0);
    EXPECT_NEAR(r.patches[4].lab.L, 80.01, 1e-9);

    // No reading at all.
    r = RowReading::readRow(input({}));
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.patches[0].deltaE, 99.0);
}

TEST(RowReading, SlotCountsThatDoNotMatchAreRefused)
{
    // before must match the reference length, and readings may not outnumber it. Either mismatch
    // raises std::invalid_argument, while fewer readings are allowed.
    RowReading::RowInput in = input(ramp);
    in.before.pop_back();
    EXPECT_THROW(RowReading::readRow(in), std::invalid_argument);
    in = input(with(ramp, 0, {1, 1, 1}));
    in.readings.push_back({1, 1, 1});
    EXPECT_THROW(RowReading::readRow(in), std::invalid_argument);
}

} // namespace
