// The one rule by which the proof label and the PDF report draw a text smaller when it does
// not fit its room at its own size.
#pragma once

#include <functional>

namespace TextFitting {

// The smallest size a fitted text is drawn at: device dots on the label, points on the report.
inline constexpr double smallestSize = 2.0;

// The largest size at which needed(size), the room the text takes at that size, is at most
// room: start itself when the text fits there; otherwise the largest of smallestSize and the
// sizes above it in steps of 1 / divisions below start, tried upwards from the smallest until
// one does not fit (tried is called after each); smallestSize when none fits or start is no
// larger. needed may change the size of the font it measures in; the caller sets the size it
// draws at.
double largestFittingSize(double start, int divisions, double room, const std::function<double(double)>& needed,
                          const std::function<void()>& tried = {});

} // namespace TextFitting
