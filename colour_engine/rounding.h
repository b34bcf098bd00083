#pragma once

#include <cmath>

// Two-decimal rounding of stored measurements: the Single widened to Double, times 100,
// rounded half away from zero, divided by 100, returned as Single.
inline float roundTwoDecimals(float value)
{
    return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
}
