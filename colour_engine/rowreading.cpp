/*
 * Turns the readings of one strip row into patch slots. Coordinates are rounded through stored,
 * and differences are worked out through Maths and rounded in patch. readRow fills slots in
 * reading order and tracks the largest deltaE. If that is above backwardsAbove, it mirrors the
 * whole row and judges it again.
 */
#include "colour_engine/rowreading.h"

#include "colour_engine/maths.h"
#include "colour_engine/rounding.h"

#include <algorithm>
#include <stdexcept>

namespace RowReading {

// Whole-text match only: "DE2000" selects CIEDE2000, but "de2000 " with a trailing space does not.
Method methodNamed(const QString& demethod)
{
    return demethod.compare(QStringLiteral("de2000"), Qt::CaseInsensitive) == 0 ? Method::deltaE2000
                                                                                 : Method::deltaE76;
}

Lab stored(float L, float a, float b)
{
    return {roundTwoDecimals(L), roundTwoDecimals(a), roundTwoDecimals(b)};
}

float deltaE(const Lab& measured, const Lab& reference, Method method)
{
    const double v = method == Method::deltaE2000
                         ? Maths::calcde2000(measured.L, reference.L, measured.a, reference.a, measured.b, reference.b)
                         : Maths::calcdeab(measured.L, reference.L, measured.a, reference.a, measured.b, reference.b);
    return static_cast<float>(v);
}

double deltaH(const Lab& measured, const Lab& reference)
{
    return Maths::calcdH(measured.L, reference.L, measured.a, reference.a, measured.b, reference.b);
}

Patch patch(const Lab& measured, const Lab& reference, Method method)
{
    return {measured, roundTwoDecimals(deltaE(measured, reference, method)),
            roundTwoDecimals(static_cast<float>(deltaH(measured, reference)))};
}

RowResult readRow(const RowInput& in)
{
    const size_t n = in.reference.size();
    if (in.before.size() != n || in.readings.size() > n)
        throw std::invalid_argument("row reading: slot counts differ");

    RowResult out;
    // Starting from before keeps unread slots as they were.
    out.patches = in.before;
    for (size_t j = 0; j < in.readings.size(); ++j) {
        out.patches[j] = patch(in.readings[j], in.reference[j], in.method);
        // A NaN difference never counts as the largest.
        if (out.patches[j].deltaE > out.largest)
            out.largest = out.patches[j].deltaE;
    }

    // With 5 slots, slot 0 takes slot 4's colour and so on. An unread slot's old colour is
    // mirrored as well, and largest restarts so it covers only the mirrored row.
    if (out.largest > backwardsAbove) {
        // Every slot of the row takes the colour of its mirror slot and is judged again.
        out.reversed = true;
        out.largest = 0.0;
        std::vector<Patch> mirrored(n);
        for (size_t j = 0; j < n; ++j) {
            mirrored[j] = patch(out.patches[n - 1 - j].lab, in.reference[j], in.method);
            if (mirrored[j].deltaE > out.largest)
                out.largest = mirrored[j].deltaE;
        }
        out.patches = std::move(mirrored);
    }

    // For example, 4 readings for 5 slots are never accepted; a reversed row with largest 50.00 is
    // accepted and one with 50.01 is refused.
    out.accepted = in.readings.size() == n && !(out.reversed && out.largest > reversedLimit);
    return out;
}

} // namespace RowReading
