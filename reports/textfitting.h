// The one rule by which the proof label and the PDF report draw a text smaller when it does
// not fit its room at its own size.
#pragma once

#include <functional>
#include <limits>

namespace TextFitting {

// The smallest size a fitted text is drawn at: device dots on the label, points on the report.
inline constexpr double smallestSize = 2.0;

// The largest size at which needed(size), the room the text takes at that size, is at most
// room: start itself when the text fits there; otherwise the largest of smallestSize and the
// sizes above it in steps of 1 / divisions below start, tried upwards from the smallest until
// one does not fit; smallestSize when none fits or start is no larger. needed may change the
// size of the font it measures in; the caller sets the size it draws at. tried is called
// after each measurement.
//
// slack states how far needed may fall as the size grows: needed(b) >= needed(a) - slack for
// every b > a. With a finite slack not every size is measured: the sizes up to one at which
// the text needs at most room - slack all fit, so the climb starts above the largest such size
// a search finds, and ends where the climb through every size would end. Should two
// measurements show needed falling by more than the slack, every size is tried upwards after
// all. With no slack stated (infinity) every size is tried upwards.
double largestFittingSize(double start, int divisions, double room, const std::function<double(double)>& needed,
                          const std::function<void()>& tried = {},
                          double slack = std::numeric_limits<double>::infinity());

// Test seam: when set, largestFittingSize returns what it returns for the same start,
// divisions, room and needed, so that a test can draw with a reference rule to compare with.
inline std::function<double(double, int, double, const std::function<double(double)>&)> ruleHandler;

} // namespace TextFitting
