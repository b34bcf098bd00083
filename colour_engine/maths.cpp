/*
 * Computes colour differences between two Lab colours: a plain Euclidean difference, a hue
 * difference worked out from a, b and chroma, and CIEDE2000. Hue angles pass through todeg and
 * torad, which use the header's pi.
 */
#include "colour_engine/maths.h"

#include <cmath>

namespace Maths {

double todeg(double x) { return x * 180.0 / pi; }
double torad(double x) { return x * pi / 180.0; }

// For example, (50, 0, 0) against (53, 4, 0) gives sqrt(9 + 16 + 0) = 5.
double calcdeab(double L1, double L2, double a1, double a2, double b1, double b2)
{
    return std::sqrt(std::pow(L1 - L2, 2.0) + std::pow(a1 - a2, 2.0) + std::pow(b1 - b2, 2.0));
}

// The hue difference is sqrt(da² + db² − dC²). For example, (a, b) = (3, 4) and (5, 0) both have
// chroma 5, so the result is sqrt(4 + 16) ≈ 4.47.
double calcdH(double, double, double a1, double a2, double b1, double b2)
{
    const double C1 = std::sqrt(std::pow(a1, 2.0) + std::pow(b1, 2.0));
    const double C2 = std::sqrt(std::pow(a2, 2.0) + std::pow(b2, 2.0));
    const double dC = C1 - C2;
    const double da = a1 - a2;
    const double db = b1 - b2;
    // Rounding can push the radicand a hair below zero for nearly equal hues; the true
    // value there is 0, and a NaN must never reach a tolerance test.
    const double radicand = std::pow(da, 2.0) + std::pow(db, 2.0) - std::pow(dC, 2.0);
    return radicand > 0.0 ? std::sqrt(radicand) : 0.0;
}

double calcde2000(double L1, double L2, double a1, double a2, double b1, double b2)
{
    // This constant is 25 to the seventh power.
    const double p25_7 = 6103515625.0;
    const double Lbar = (L1 + L2) / 2.0;
    const double C1 = std::sqrt(std::pow(a1, 2.0) + std::pow(b1, 2.0));
    const double C2 = std::sqrt(std::pow(a2, 2.0) + std::pow(b2, 2.0));
    const double Cbar = (C1 + C2) / 2.0;
    const double Cbar7 = std::pow(Cbar, 7.0);
    const double G = (1.0 - std::sqrt(Cbar7 / (Cbar7 + p25_7))) / 2.0;
    const double a1p = a1 * (1.0 + G);
    const double a2p = a2 * (1.0 + G);
    const double C1p = std::sqrt(std::pow(a1p, 2.0) + std::pow(b1, 2.0));
    const double C2p = std::sqrt(std::pow(a2p, 2.0) + std::pow(b2, 2.0));
    const double Cbarp = (C1p + C2p) / 2.0;

    double h1p = todeg(std::atan2(b1, a1p));
    if (h1p < 0.0)
        h1p += 360.0;
    double h2p = todeg(std::atan2(b2, a2p));
    if (h2p < 0.0)
        h2p += 360.0;

    double hbarp;
    // The mean hue is taken across the shorter arc: for h1p 350 and h2p 10 the gap is over 180 and
    // the sum is not below 360, so hbarp = (360 − 360) / 2 = 0.
    if (std::fabs(h1p - h2p) <= 180.0)
        hbarp = (h1p + h2p) / 2.0;
    else if (h1p + h2p < 360.0)
        hbarp = (h1p + h2p + 360.0) / 2.0;
    else
        hbarp = (h1p + h2p - 360.0) / 2.0;

    const double T = 1.0 - 0.17 * std::cos(torad(hbarp - 30.0)) + 0.24 * std::cos(torad(2.0 * hbarp))
        + 0.32 * std::cos(torad(3.0 * hbarp + 6.0)) - 0.2 * std::cos(torad(4.0 * hbarp - 63.0));

    const double d = h2p - h1p;
    double dhp;
    // The hue step is wrapped into −180 to 180: for h1p 350 and h2p 10, d = −340 becomes 20.
    if (d >= -180.0 && d <= 180.0)
        dhp = d;
    else if (d > 180.0)
        dhp = d - 360.0;
    else
        dhp = d + 360.0;

    const double dLp = L2 - L1;
    const double dCp = C2p - C1p;
    // When either primed chroma is 0, the square root makes dHp 0.
    const double dHp = 2.0 * std::sqrt(C1p * C2p) * std::sin(torad(dhp / 2.0));

    const double SL = 1.0 + 0.015 * std::pow(Lbar - 50.0, 2.0) / std::sqrt(20.0 + std::pow(Lbar - 50.0, 2.0));
    const double SC = 1.0 + 0.045 * Cbarp;
    const double SH = 1.0 + 0.015 * Cbarp * T;

    // dtheta is largest, 30, at a mean hue of 275 and falls off within a few tens of degrees
    // either side.
    const double dtheta = 30.0 * std::exp(-std::pow((hbarp - 275.0) / 25.0, 2.0));
    const double Cbarp7 = std::pow(Cbarp, 7.0);
    const double RC = 2.0 * std::sqrt(Cbarp7 / (Cbarp7 + p25_7));
    const double RT = -RC * std::sin(torad(2.0 * dtheta));

    const double tL = dLp / SL;
    const double tC = dCp / SC;
    const double tH = dHp / SH;
    return std::sqrt(std::pow(tL, 2.0) + std::pow(tC, 2.0) + std::pow(tH, 2.0) + RT * tC * tH);
}

} // namespace Maths
