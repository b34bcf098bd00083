// The evaluation of a finished measurement on plain values (no application object): means,
// maxima, grey balance, every criterion's verdict and the suggestions that apply.
#include "colour_engine/evaluation.h"
#include "colour_engine/rounding.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using namespace ProofEvaluation;

// 24 patches, paper at 0, the primaries at 1 to 4, grey balance at 10 to 12; every patch
// deltaE 1.00 and deltaH 0.50, so every criterion passes.
Input passing()
{
    // Tolerances are, in order, primary 5, paper 3, average 3, maximum 6, primary hue 2.5 and grey
    // balance hue 1.5. previousGreyBalanceDH is what evaluate returns as the grey mean when it
    // judges nothing.
    Input in;
    in.patches = 24;
    in.paperIndex = 0;
    in.primaryIndex = {1, 2, 3, 4};
    in.greyPatchIndex = {10, 11, 12};
    in.tolerances = {5.0f, 3.0f, 3.0f, 6.0f, 2.5f, 1.5f};
    in.hueCriteria = true;
    in.previousGreyBalanceDH = 0.77f;
    for (int i = 0; i < 24; ++i) {
        in.deltaE[static_cast<size_t>(i)] = 1.0;
        in.deltaH[static_cast<size_t>(i)] = 0.5;
    }
    return in;
}

// Gives a value as the tables hold it, a single rounded to two decimals, so stored(3.01) is the
// nearest a real reading can come above 3.
double stored(double v)
{
    return roundTwoDecimals(static_cast<float>(v));
}

TEST(Evaluation, RunsWithoutAnApplicationObject)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(Evaluation, ToleranceComparisons)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A single value fails only above its tolerance: equal passes, a negative difference passes,
    // and NaN fails.
    EXPECT_FALSE(fails(3.0f, 3.0));
    EXPECT_TRUE(fails(3.0f, stored(3.01)));
    EXPECT_FALSE(fails(2.5f, -1.25));
    EXPECT_TRUE(fails(3.0f, nan));
    // Means are judged at four decimals: a single-precision hair above passes, 3.0043 fails.
    EXPECT_FALSE(meanFails(3.0f, 3.0000002));
    EXPECT_FALSE(meanFails(3.0f, 3.00004));
    // Means are compared after rounding to four decimals, so 3.00004 becomes 3.0000 and passes,
    // while 3.00005 becomes 3.0001 and fails.
    EXPECT_TRUE(meanFails(3.0f, 3.00005));
    EXPECT_TRUE(meanFails(3.0f, 3.0043));
    EXPECT_TRUE(meanFails(3.0f, nan));
    // Hue criteria count only when both flags are set.
    EXPECT_TRUE(hueCriteriaApply(true, true));
    EXPECT_FALSE(hueCriteriaApply(true, false));
    EXPECT_FALSE(hueCriteriaApply(false, true));
}

TEST(Evaluation, VerdictsAndSuggestionsByCriterion)
{
    struct Case {
        const char* what;
        std::function<void(Input&)> change;
        bool paper, average, maximum, primary, primaryDH, grey;
        std::vector<Suggestion> suggestions;
    };
    using S = Suggestion;
    // Only paper, average, maximum and primary failures give suggestions. Hue and grey failures
    // change verdicts alone. Slots at or beyond patches (24) are ignored.
    const Case cases[] = {
        {"all pass", [](Input&) {}, true, true, true, true, true, true, {}},
        {"paper at its tolerance", [](Input& in) { in.deltaE[0] = 3.0; }, true, true, true, true, true, true, {}},
        {"paper above", [](Input& in) { in.deltaE[0] = stored(3.01); }, false, true, true, true, true, true, {S::paper}},
        {"maximum at its tolerance", [](Input& in) { in.deltaE[20] = 6.0; }, true, true, true, true, true, true, {}},
        {"maximum above", [](Input& in) { in.deltaE[20] = stored(6.01); }, true, true, false, true, true, true,
         {S::maximum}},
        {"magenta above its primary tolerance", [](Input& in) { in.deltaE[2] = stored(5.01); }, true, true, true,
         false, true, true, {S::primary}},
        {"a patch beyond the chart is not counted", [](Input& in) { in.deltaE[24] = 60.0; }, true, true, true, true,
         true, true, {}},
        {"black's hue above its tolerance", [](Input& in) { in.deltaH[4] = stored(2.51); }, true, true, true, true,
         false, true, {}},
        {"grey balance mean above", [](Input& in) { in.deltaH[11] = stored(3.51); }, true, true, true, true, true,
         false, {}},
        {"hue failures without the hue criteria",
         [](Input& in) {
             in.hueCriteria = false;
             in.deltaH[4] = 9.0;
             in.deltaH[11] = 9.0;
         },
         true, true, true, true, true, true, {}},
        {"everything at once, suggestions in their order",
         [](Input& in) {
             // With every deltaE at 7.0, paper (3), average (3), maximum (6) and primary (5) all
             // fail. The hue values stay at 0.5, so both hue criteria pass.
             for (size_t i = 0; i < 24; ++i)
                 in.deltaE[i] = 7.0;
         },
         false, false, false, false, true, true, {S::paper, S::average, S::maximum, S::primary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in = passing();
        c.change(in);
        const std::optional<Result> r = evaluate(in);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->paperPassed, c.paper);
        EXPECT_EQ(r->averagePassed, c.average);
        EXPECT_EQ(r->maximumPassed, c.maximum);
        EXPECT_EQ(r->primaryPassed, c.primary);
        EXPECT_EQ(r->primaryDHPassed, c.primaryDH);
        EXPECT_EQ(r->greyBalancePassed, c.grey);
        // The overall verdict is the conjunction of all six criteria.
        EXPECT_EQ(r->passed, c.paper && c.average && c.maximum && c.primary && c.primaryDH && c.grey);
        EXPECT_EQ(r->suggestions, c.suggestions);
    }
}

TEST(Evaluation, EachPrimaryIsJudgedOnItsOwnPatch)
{
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        Input in = passing();
        // primaryIndex maps each of the four primaries to its own patch, so raising one patch
        // fails only that primary's deltaE and hue entries.
        in.deltaE[in.primaryIndex[p]] = stored(5.01);
        in.deltaH[in.primaryIndex[p]] = stored(2.51);
        const Result r = evaluate(in).value();
        for (size_t q = 0; q < 4; ++q) {
            EXPECT_EQ(r.primaryDEPassed[q], q != p);
            EXPECT_EQ(r.primaryDHPassedEach[q], q != p);
        }
        EXPECT_DOUBLE_EQ(r.primaryDE[p], stored(5.01));
        EXPECT_DOUBLE_EQ(r.primaryDH[p], stored(2.51));
    }
}

TEST(Evaluation, MeansMaximaAndStoredFigures)
{
    Input in = passing();
    in.deltaE[5] = stored(4.56);
    in.deltaH[10] = 1.0;   // grey: 1.0, 0.5, 0.5
    const Result r = evaluate(in).value();
    EXPECT_FLOAT_EQ(r.maximum, 4.56f);
    // The average is (23 + 4.56) / 24 = 1.14833, which is stored as 1.15 in averageDE. The grey
    // mean is (1.0 + 0.5 + 0.5) / 3.
    EXPECT_FLOAT_EQ(r.average, static_cast<float>((23.0 + stored(4.56)) / 24.0));
    EXPECT_FLOAT_EQ(r.greyBalanceDH, static_cast<float>(2.0 / 3.0));
    EXPECT_FLOAT_EQ(r.averageDE, 1.15f);   // 1.1483 rounded
    EXPECT_FLOAT_EQ(r.maximumDE, 4.56f);
    EXPECT_DOUBLE_EQ(r.paper, 1.0);
}

TEST(Evaluation, ASinglePrecisionMeanAtItsToleranceStillPasses)
{
    // Fifteen values whose exact mean is 3.00; summed in single precision the mean is 3.0000002.
    const int hundredths[] = {286, 377, 315, 393, 335, 386, 292, 249, 221, 362, 227, 290, 259, 363, 145};
    Input in = passing();
    // The fifteen hundredths add up to 4500, an exact mean of 3.00. Here it passes only because
    // means are judged at four decimals.
    in.patches = 15;
    for (size_t i = 0; i < 15; ++i)
        in.deltaE[i] = stored(hundredths[i] / 100.0);
    in.tolerances.maximum = 6.0f;
    in.tolerances.primary = 5.0f;
    const Result r = evaluate(in).value();
    EXPECT_GT(r.average, 3.0f);
    EXPECT_TRUE(r.averagePassed);

    // The same at the grey balance's tolerance.
    in = passing();
    // Fifteen grey patches at slots 5 to 19 carry the same values, judged against a grey tolerance
    // of 3.0.
    in.greyPatchIndex.assign(15, 0);
    for (size_t i = 0; i < 15; ++i) {
        in.greyPatchIndex[i] = static_cast<int32_t>(i + 5);
        in.deltaH[i + 5] = stored(hundredths[i] / 100.0);
    }
    in.tolerances.greyBalanceDH = 3.0f;
    EXPECT_TRUE(evaluate(in).value().greyBalancePassed);
}

TEST(Evaluation, ChartWithoutGreyBalancePatches)
{
    Input in = passing();
    in.greyPatchIndex.clear();
    Result r = evaluate(in).value();
    EXPECT_FALSE(r.hasGreyBalance);
    // Without grey patches the criterion passes, and with the hue criteria applying the mean is
    // reset to 0.
    EXPECT_TRUE(r.greyBalancePassed);
    EXPECT_EQ(r.greyBalanceDH, 0.0f);   // an earlier chart's mean is not carried over

    in.hueCriteria = false;
    r = evaluate(in).value();
    EXPECT_EQ(r.greyBalanceDH, 0.77f);   // nothing judged, nothing replaced

    // With grey patches the mean is worked out whether or not the hue criteria apply.
    in = passing();
    in.hueCriteria = false;
    // The grey patches all have deltaH 0.5, so the mean is 0.5 even though the hue criteria are
    // switched off.
    EXPECT_FLOAT_EQ(evaluate(in).value().greyBalanceDH, 0.5f);
}

TEST(Evaluation, NothingToJudgeAndIndexesOutsideTheTable)
{
    Input in = passing();
    in.patches = 0;
    // A zero or negative patch count gives no result at all rather than a set of verdicts.
    EXPECT_FALSE(evaluate(in).has_value());
    in.patches = -1;
    EXPECT_FALSE(evaluate(in).has_value());

    in = passing();
    // An index equal to slotCount, a negative grey index, or a patch count beyond the table each
    // raise std::out_of_range.
    in.paperIndex = colourvalues::slotCount;
    EXPECT_THROW(evaluate(in), std::out_of_range);
    in = passing();
    in.greyPatchIndex.push_back(-1);
    EXPECT_THROW(evaluate(in), std::out_of_range);
    in = passing();
    in.patches = colourvalues::slotCount + 1;
    EXPECT_THROW(evaluate(in), std::out_of_range);
}

} // namespace
