// Reading one row of the control strip: the instrument's Lab values rounded to two decimals,
// their colour differences against the chart's reference values, and the rule for a strip
// scanned the wrong way round. Plain values in, plain values out: no window, no instrument.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace RowReading {

// A row whose largest deltaE is above this was most likely scanned backwards: it is read again
// in reverse order.
inline constexpr double backwardsAbove = 60.0;
// A row read in reverse whose largest deltaE is still above this is refused.
inline constexpr double reversedLimit = 50.0;

enum class Method { deltaE76, deltaE2000 };

// "de2000" (in any case) selects CIEDE2000; every other name the CIE 1976 difference.
Method methodNamed(const QString& demethod);

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// One patch slot of the row as the patch table holds it.
struct Patch {
    Lab lab;
    double deltaE = 0.0;
    double deltaH = 0.0;
};

// An instrument reading as it is stored: each coordinate rounded to two decimals.
Lab stored(float L, float a, float b);

// Unrounded differences of a measured colour against its reference.
float deltaE(const Lab& measured, const Lab& reference, Method method);
double deltaH(const Lab& measured, const Lab& reference);

// A measured colour with both differences rounded to two decimals, as the table stores them.
Patch patch(const Lab& measured, const Lab& reference, Method method);

struct RowInput {
    // The reference colour of every patch of the row, in slot order.
    std::vector<Lab> reference;
    // The row's slots as they were before this scan (same length as reference).
    std::vector<Patch> before;
    // The stored readings the instrument gave, in order. Each fills the next slot from the
    // first; when the instrument failed to give a patch there are fewer readings than slots,
    // and the slots beyond them keep what they held.
    std::vector<Lab> readings;
    Method method = Method::deltaE76;
};

struct RowResult {
    // The row's slots afterwards.
    std::vector<Patch> patches;
    // The row was read in reverse order.
    bool reversed = false;
    // Largest deltaE of the slots judged: the readings, or after a reversal the whole row.
    double largest = 0.0;
    // Every patch was read and, after a reversal, the row fits its reference.
    bool accepted = false;
};

RowResult readRow(const RowInput& in);

} // namespace RowReading
