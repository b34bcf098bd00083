/*
 * Rounds a float to two decimals using double arithmetic.
 */
#include "colour_engine/rounding.h"

#include <cmath>

float roundTwoDecimals(float value)
{
    return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
}
