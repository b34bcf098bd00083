// Colour-difference formulas on Double values. Arguments are ordered coordinate by
// coordinate: L1, L2, a1, a2, b1, b2.
#pragma once

namespace Maths {

inline double pi = 3.1415926535;

double todeg(double x);
double torad(double x);

// CIE 1976 colour difference.
double calcdeab(double L1, double L2, double a1, double a2, double b1, double b2);
// CIEDE2000 with kL = kC = kH = 1.
double calcde2000(double L1, double L2, double a1, double a2, double b1, double b2);
// Hue difference, never negative (L1 and L2 unused).
double calcdH(double L1, double L2, double a1, double a2, double b1, double b2);

} // namespace Maths
