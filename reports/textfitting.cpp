#include "reports/textfitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TextFitting {

double largestFittingSize(double start, int divisions, double room, const std::function<double(double)>& needed,
                          const std::function<void()>& tried, double slack)
{
    if (ruleHandler)
        return ruleHandler(start, divisions, room, needed);
    if (start <= smallestSize || divisions < 1)
        return smallestSize;
    const double atStart = needed(start);
    if (tried)
        tried();
    if (atStart <= room)
        return start;

    // Sizes counted in steps from zero, so that a tenth is the nearest double to it. The steps
    // tried lie above first (smallestSize) and up to last, the largest below start.
    const double first = std::round(smallestSize * divisions);
    double last = std::max(first, std::ceil(start * divisions) - 1);
    while (last > first && last / divisions >= start)
        --last;
    while ((last + 1) / divisions < start)
        ++last;
    const auto sizeAt = [&](double step) { return step == first ? smallestSize : step / divisions; };

    // Every size is measured once; a measurement that falls by more than the slack below one
    // at a smaller size, or rises by more above one at a larger size, breaks the premise the
    // search rests on.
    struct Measured {
        double size, value;
    };
    std::vector<Measured> measured{{start, atStart}};
    bool broken = false;
    const auto measure = [&](double step) {
        const double size = sizeAt(step);
        for (const Measured& m : measured)
            if (m.size == size)
                return m.value;
        const double value = needed(size);
        if (tried)
            tried();
        for (const Measured& m : measured)
            if ((m.size < size && m.value > value + slack) || (m.size > size && value > m.value + slack))
                broken = true;
        measured.push_back({size, value});
        return value;
    };

    // With a slack known, a size at which the text needs at most room - slack fits, and so does
    // every smaller one. lo: such a step (first when none is known); hi: the smallest step
    // measured without that margin (last + 1 when none is). The first probe is where the width,
    // nearly proportional to the size, reaches room - slack; then steps of growing length
    // towards the edge, then halving.
    double lo = first;
    if (std::isfinite(slack) && slack >= 0) {
        double hi = last + 1;
        const auto narrow = [&](double step) {
            if (measure(step) <= room - slack)
                lo = step;
            else
                hi = step;
        };
        if (hi - lo > 1) {
            const double estimate = std::floor(divisions * start * (room - slack) / atStart);
            const double probe = std::isfinite(estimate) ? std::clamp(estimate, lo + 1, hi - 1) : lo + 1;
            narrow(probe);
            const bool up = lo == probe;
            for (double jump = 1; hi - lo > 1 && !broken; jump *= 2) {
                const double step = up ? std::min(lo + jump, hi - 1) : std::max(hi - jump, lo + 1);
                narrow(step);
                if (up ? hi == step : lo == step)
                    break;
            }
            while (hi - lo > 1 && !broken)
                narrow(std::floor((lo + hi) / 2));
        }
    }

    // The climb, from above lo: the size below the first that does not fit. Should a
    // measurement break the premise, it climbs again from the smallest size.
    for (double from = broken ? first + 1 : lo + 1;; from = first + 1) {
        bool again = false;
        for (double step = from; step <= last; ++step) {
            const bool fits = measure(step) <= room;
            if (broken && from > first + 1) {
                again = true;
                break;
            }
            if (!fits)
                return sizeAt(step - 1);
        }
        if (!again)
            return sizeAt(last);
    }
}

} // namespace TextFitting
