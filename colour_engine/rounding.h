#pragma once

// Two-decimal rounding of stored measurements: the Single widened to Double, times 100,
// rounded half away from zero, divided by 100, returned as Single.
//
// Defined out of line on purpose: GCC 12 at -O2, when it inlines this into an initialiser of
// several Double fields, vectorises the divisions and drops the narrowing to Single, storing
// 12.35 instead of the Single 12.350000381. A call the optimiser cannot see into keeps it.
float roundTwoDecimals(float value);
