// The pass/fail evaluation of a finished measurement: the mean and largest deltaE, the mean
// hue difference of the grey-balance patches, every criterion's verdict and the suggestions
// that apply to a failure. Plain values in, plain values out: no window.
#pragma once

#include "colour_engine/colourvalues.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ProofEvaluation {

// The hue criteria (grey balance and the primaries' deltaH) are judged only for a chart laid
// out for ISO 12647-7 while that standard is in use.
bool hueCriteriaApply(bool useIso126477, bool chartIsoCompatible);

// A tolerance fails a value that lies above it; a value that is not a number fails as well.
bool fails(float tolerance, double value);
// Means are summed in single precision, which can leave a mean a hair above a tolerance it
// equals: a mean is judged at four decimals (two more than are shown) against the tolerance
// at four decimals.
bool meanFails(float tolerance, double mean);

struct Tolerances {
    float primary = 0.0f;
    float paper = 0.0f;
    float average = 0.0f;
    float maximum = 0.0f;
    float primaryDH = 0.0f;
    float greyBalanceDH = 0.0f;
};

struct Input {
    // The measured table's differences; the first `patches` slots are the chart's patches.
    colourvalues::Column<double> deltaE{};
    colourvalues::Column<double> deltaH{};
    int32_t patches = 0;
    int32_t paperIndex = 0;
    std::array<int32_t, 4> primaryIndex{};   // cyan, magenta, yellow, black
    std::vector<int32_t> greyPatchIndex;     // one index per grey-balance patch
    Tolerances tolerances;
    bool hueCriteria = false;
    // The grey-balance mean of the previous evaluation.
    float previousGreyBalanceDH = 0.0f;
};

// A suggestion for a failed criterion, in the order they are offered.
enum class Suggestion { paper, average, maximum, primary };

struct Result {
    float maximum = 0.0f;   // largest deltaE, single precision
    float average = 0.0f;   // mean deltaE, summed in single precision
    // The grey-balance mean to keep: a chart with grey-balance patches has its own; one
    // without has none (0) while the hue criteria apply, else the previous one stays.
    float greyBalanceDH = 0.0f;
    bool hasGreyBalance = false;
    double paper = 0.0;
    // The primaries in the order cyan, magenta, yellow, black.
    std::array<double, 4> primaryDE{};
    std::array<double, 4> primaryDH{};

    bool paperPassed = false;
    bool averagePassed = false;
    bool maximumPassed = false;
    bool primaryPassed = false;
    std::array<bool, 4> primaryDEPassed{};
    // The hue verdicts are Pass when the hue criteria do not apply.
    bool primaryDHPassed = true;
    std::array<bool, 4> primaryDHPassedEach{true, true, true, true};
    bool greyBalancePassed = true;
    bool passed = false;

    // The mean and largest deltaE as stored, rounded to two decimals.
    float averageDE = 0.0f;
    float maximumDE = 0.0f;

    std::vector<Suggestion> suggestions;
};

// Nothing to judge (no value) for a chart without patches.
std::optional<Result> evaluate(const Input& in);

} // namespace ProofEvaluation
