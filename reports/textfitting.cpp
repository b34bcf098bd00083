#include "reports/textfitting.h"

#include <cmath>

namespace TextFitting {

double largestFittingSize(double start, int divisions, double room, const std::function<double(double)>& needed,
                          const std::function<void()>& tried)
{
    if (start <= smallestSize || divisions < 1)
        return smallestSize;
    const bool fitsAtStart = needed(start) <= room;
    if (tried)
        tried();
    if (fitsAtStart)
        return start;
    // Sizes counted in steps from zero, so that a tenth is the nearest double to it.
    const double first = std::round(smallestSize * divisions);
    double fitted = smallestSize;
    for (double step = first + 1;; ++step) {
        const double candidate = step / divisions;
        if (candidate >= start)
            break;
        const bool fits = needed(candidate) <= room;
        if (tried)
            tried();
        if (!fits)
            break;
        fitted = candidate;
    }
    return fitted;
}

} // namespace TextFitting
