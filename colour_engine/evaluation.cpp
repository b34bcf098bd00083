/*
 * Turns the measured deltaE and deltaH columns and one tolerance set into a Result. It computes
 * the statistics first, then gives each criterion's verdict through fails or meanFails, then the
 * overall verdict, the figures rounded to two decimals and the suggestions in a fixed order. Patch
 * indexes go through .at(), so an index past the 73 slots throws std::out_of_range.
 */
#include "colour_engine/evaluation.h"

#include "colour_engine/rounding.h"

#include <cmath>

namespace ProofEvaluation {

namespace {

double atFourDecimals(double v)
{
    // Example: a single-precision mean of 3.00004 becomes 3.0 and so passes a tolerance of 3.
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

bool hueCriteriaApply(bool useIso126477, bool chartIsoCompatible)
{
    return useIso126477 && chartIsoCompatible;
}

bool fails(float tolerance, double value)
{
    // Written as a negated <=, so NaN, for which every comparison is false, fails.
    return !(value <= static_cast<double>(tolerance));
}

bool meanFails(float tolerance, double mean)
{
    return !(atFourDecimals(mean) <= atFourDecimals(static_cast<double>(tolerance)));
}

std::optional<Result> evaluate(const Input& in)
{
    // Also keeps the average below from dividing by zero.
    if (in.patches <= 0)
        return std::nullopt;
    const Tolerances& tol = in.tolerances;
    Result r;

    // Maximum and average over every patch of the chart, summed in single precision.
    float sum = 0.0f;
    for (int32_t i = 0; i < in.patches; ++i) {
        const double d = in.deltaE.at(static_cast<size_t>(i));
        // A NaN deltaE is skipped here but still makes the sum, and so the average, NaN, which
        // meanFails then fails.
        if (r.maximum < d)
            r.maximum = static_cast<float>(d);
        sum = static_cast<float>(static_cast<double>(sum) + d);
    }
    r.average = static_cast<float>(static_cast<double>(sum) / static_cast<double>(in.patches));

    r.hasGreyBalance = !in.greyPatchIndex.empty();
    if (r.hasGreyBalance) {
        float greySum = 0.0f;
        for (int32_t index : in.greyPatchIndex)
            greySum = static_cast<float>(static_cast<double>(greySum) + in.deltaH.at(static_cast<size_t>(index)));
        r.greyBalanceDH = static_cast<float>(static_cast<double>(greySum)
                                             / static_cast<double>(in.greyPatchIndex.size()));
    } else {
        // The mean of an earlier chart is not carried over into a judged one.
        r.greyBalanceDH = in.hueCriteria ? 0.0f : in.previousGreyBalanceDH;
    }

    r.paper = in.deltaE.at(static_cast<size_t>(in.paperIndex));
    r.paperPassed = !fails(tol.paper, r.paper);
    r.averagePassed = !meanFails(tol.average, r.average);
    r.maximumPassed = !fails(tol.maximum, r.maximum);

    r.primaryPassed = true;
    for (size_t p = 0; p < 4; ++p) {
        r.primaryDE[p] = in.deltaE.at(static_cast<size_t>(in.primaryIndex[p]));
        r.primaryDEPassed[p] = !fails(tol.primary, r.primaryDE[p]);
        r.primaryPassed = r.primaryPassed && r.primaryDEPassed[p];
    }

    if (in.hueCriteria) {
        // A chart with no grey-balance patches passes this criterion.
        r.greyBalancePassed = !r.hasGreyBalance || !meanFails(tol.greyBalanceDH, r.greyBalanceDH);
        for (size_t p = 0; p < 4; ++p) {
            r.primaryDH[p] = in.deltaH.at(static_cast<size_t>(in.primaryIndex[p]));
            r.primaryDHPassedEach[p] = !fails(tol.primaryDH, r.primaryDH[p]);
            // primaryDHPassed starts true, so it stays true only while all four primaries pass.
            r.primaryDHPassed = r.primaryDHPassed && r.primaryDHPassedEach[p];
        }
    }

    r.passed = r.primaryPassed && r.averagePassed && r.maximumPassed && r.paperPassed && r.greyBalancePassed
               && r.primaryDHPassed;
    r.averageDE = roundTwoDecimals(r.average);
    r.maximumDE = roundTwoDecimals(r.maximum);

    // Only the paper, average, maximum and primary failures add a suggestion; hue failures add
    // none.
    if (!r.paperPassed)
        r.suggestions.push_back(Suggestion::paper);
    if (!r.averagePassed)
        r.suggestions.push_back(Suggestion::average);
    if (!r.maximumPassed)
        r.suggestions.push_back(Suggestion::maximum);
    if (!r.primaryPassed)
        r.suggestions.push_back(Suggestion::primary);
    return r;
}

} // namespace ProofEvaluation
