/*
 * Implements the ColourManager operations on the shared properties: choosing and putting tolerance
 * sets in force, colour differences between the measured table (colours) and the reference table
 * (targetcolours), and turning a patch's Lab into XYZ and display RGB. Every table access goes
 * through table(), which throws std::logic_error while the chosen table has not been created, and
 * through .at(), so a bad index throws std::out_of_range. recalculatede computes all differences
 * before it stores any, calling yieldHook once per patch in each of its two loops.
 */
#include "colour_engine/colourmanager.h"

#include "colour_engine/rowreading.h"
#include "platform/lcms_kit.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ColourManager {

namespace {

void yieldOnce()
{
    if (yieldHook)
        yieldHook();
}

colourvalues& table(bool target)
{
    // True selects the reference table (targetcolours), false the measured one (colours).
    std::unique_ptr<colourvalues>& t = target ? targetcolours : colours;
    if (!t)
        throw std::logic_error("patch table not created");
    return *t;
}

RowReading::Lab labOf(const colourvalues& t, int32_t i)
{
    return {t.L.at(i), t.a.at(i), t.b.at(i)};
}

} // namespace

void initialise()
{
    properties = Properties{};
}

ToleranceSet toleranceSet(bool chart)
{
    if (chart)
        return {chartprimarytolerance, chartpapertolerance, chartaveragetolerance, chartmaximumtolerance,
                chartmaximumprimaryDHTolerance, chartaveragegreybalanceDHTolerance};
    return {prefsprimarytolerance, prefspapertolerance, prefsaveragetolerance, prefsmaximumtolerance,
            prefsprimaryDHTolerance, prefsgreybalanceDHTolerance};
}

void putInForce(const ToleranceSet& set)
{
    PrimaryTolerance = set.primary;
    PaperTolerance = set.paper;
    AverageTolerance = set.average;
    MaximumTolerance = set.maximum;
    maximumprimaryDHTolerance = set.primaryDH;
    averagegreybalanceDHTolerance = set.greyBalanceDH;
}

ToleranceSet tolerancesInForce()
{
    return {PrimaryTolerance, PaperTolerance, AverageTolerance, MaximumTolerance, maximumprimaryDHTolerance,
            averagegreybalanceDHTolerance};
}

float calculatedeltaE(int32_t i)
{
    const colourvalues& m = table(false);
    const colourvalues& r = table(true);
    // The measured patch is passed first and the reference second; the formula follows the
    // demethod switch.
    return RowReading::deltaE(labOf(m, i), labOf(r, i), RowReading::methodNamed(demethod));
}

double calculatedeltaH(int32_t i)
{
    const colourvalues& m = table(false);
    const colourvalues& r = table(true);
    return RowReading::deltaH(labOf(m, i), labOf(r, i));
}

QString demethodtext()
{
    if (RowReading::methodNamed(demethod) == RowReading::Method::deltaE2000)
        return QStringLiteral("\u2206E 2000");
    return QStringLiteral("\u2206E76(ab)");
}

bool recalculatede()
{
    const int32_t n = numpatchesintarget;
    // With no patches there is nothing to recompute, and that counts as success.
    if (n <= 0)
        return true;
    // More patches than the 73 slots cannot be stored, so the call is refused here, before any
    // .at() could throw halfway through.
    if (n > colourvalues::slotCount)
        return false;
    // Results go to scratch vectors first, so a rejected pass leaves the stored deltaE and deltaH
    // columns untouched.
    std::vector<double> de(static_cast<size_t>(n)), dh(static_cast<size_t>(n));
    double maximum = 0.0;
    const RowReading::Method method = RowReading::methodNamed(demethod);
    const colourvalues& measured = table(false);
    const colourvalues& reference = table(true);
    for (int32_t i = 0; i < n; ++i) {
        const RowReading::Patch p = RowReading::patch(labOf(measured, i), labOf(reference, i), method);
        de[i] = p.deltaE;
        dh[i] = p.deltaH;
        // A NaN never compares greater, so it cannot raise the maximum; the scan below catches it.
        if (de[i] > maximum)
            maximum = de[i];
        yieldOnce();
    }
    // A NaN difference is as unusable as one above the limit.
    if (!(maximum <= 60.0))
        return false;
    // A NaN beside a finite maximum of 60 or less passes the test above, so every value is checked
    // as well.
    for (double v : de)
        if (std::isnan(v))
            return false;
    colourvalues& m = table(false);
    for (int32_t i = 0; i < n; ++i) {
        m.deltaE.at(i) = de[i];
        m.deltaH.at(i) = dh[i];
        yieldOnce();
    }
    return true;
}

uint16_t percentTo16(int32_t percent)
{
    // p * 65535 as a whole number, the division in Double, truncated toward zero.
    const int64_t product = static_cast<int64_t>(percent) * 65535;
    double v = static_cast<double>(product) / 100.0;
    // Zero and negative percentages map to 0.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<uint16_t>(v);
}

Labvalue decodeLab16(uint16_t vL, uint16_t va, uint16_t vb)
{
    Labvalue lab;
    // L is scaled from 0..65535 to 0..100; a and b are shifted by 32896 and divided by 257, so 0
    // gives -128, 32896 gives 0 and 65535 gives 127.
    lab.L = static_cast<float>(static_cast<double>(static_cast<int64_t>(vL) * 100) / 65535.0);
    lab.a = static_cast<float>((static_cast<double>(va) - 32896.0) / 257.0);
    lab.b = static_cast<float>((static_cast<double>(vb) - 32896.0) / 257.0);
    return lab;
}

Labvalue calculatelabfromcmyk(int32_t c, int32_t m, int32_t y, int32_t k, CMTransformMBS& transform)
{
    Labvalue lab;
    uint16_t in[4] = {percentTo16(c), percentTo16(m), percentTo16(y), percentTo16(k)};
    uint16_t out[3] = {0, 0, 0};
    // When TransformMem answers false, the all-zero default Labvalue is returned.
    if (transform.TransformMem(in, out, 1))
        lab = decodeLab16(out[0], out[1], out[2]);
    return lab;
}

void Converlabttoxyz(int32_t i, bool target)
{
    // The result is written to X, Y and Z of the same row of the same table.
    colourvalues& t = table(target);
    const float eps = 0.008856452f;
    const float kappa = 903.2963f;
    const float L = static_cast<float>(t.L.at(i));
    const float a = static_cast<float>(t.a.at(i));
    const float b = static_cast<float>(t.b.at(i));
    // The threshold kappa * eps is about 8. For L = 50, yr = (66 / 116)^3 ≈ 0.1842.
    const double threshold = static_cast<double>(kappa) * static_cast<double>(eps);

    float yr;
    if (static_cast<double>(L) > threshold)
        yr = static_cast<float>(std::pow((static_cast<double>(L) + 16.0) / 116.0, 3.0));
    else
        yr = static_cast<float>(static_cast<double>(L) / static_cast<double>(kappa));

    float fy;
    if (yr > eps)
        fy = static_cast<float>((static_cast<double>(L) + 16.0) / 116.0);
    else
        fy = static_cast<float>((static_cast<double>(kappa) * static_cast<double>(yr) + 16.0) / 116.0);

    const float fz = static_cast<float>(static_cast<double>(fy) - static_cast<double>(b) / 200.0);
    const float fx = static_cast<float>(static_cast<double>(a) / 500.0 + static_cast<double>(fy));

    // Uses the cube when it lies above eps and the linear branch otherwise, which keeps dark
    // colours from taking a cube root's inverse of a tiny value.
    auto component = [&](float f) -> float {
        const double cube = std::pow(static_cast<double>(f), 3.0);
        if (cube > static_cast<double>(eps))
            return static_cast<float>(cube);
        return static_cast<float>((116.0 * static_cast<double>(f) - 16.0) / static_cast<double>(kappa));
    };
    const float zr = component(fz);
    const float xr = component(fx);

    // The relative values are scaled by the white point 0.96422, 1, 0.82521.
    t.X.at(i) = static_cast<float>(static_cast<double>(xr) * static_cast<double>(0.96422f));
    t.Y.at(i) = static_cast<float>(static_cast<double>(yr) * static_cast<double>(1.0f));
    t.Z.at(i) = static_cast<float>(static_cast<double>(zr) * static_cast<double>(0.82521f));
}

namespace {

// Gamma-encodes a linear sum to 0..255: the power times 255 truncated toward zero, then
// clamped. A negative or NaN sum (black, out-of-gamut colours) has no real power and gives 0.
int32_t toChannel(double sum)
{
    if (!(sum > 0.0))
        return 0;
    // The exponent is 1 / 2.2. Example: a sum of 0.5 gives 0.7297 * 255 = 186.08, stored as 186; a
    // sum of 1 or more clamps to 255.
    const double v = std::pow(sum, 0.45454545454545453) * 255.0;
    if (!(v < 255.0))
        return 255;
    return static_cast<int32_t>(v);
}

} // namespace

void convertxyztorgb(int32_t i, bool target)
{
    colourvalues& t = table(target);
    const double X = t.X.at(i), Y = t.Y.at(i), Z = t.Z.at(i);
    // Each row of the matrix gives one linear channel. A negative sum from an out-of-gamut colour
    // becomes 0 in toChannel.
    const double r = (X * 2.64229 + Y * -1.22343) + Z * -0.393014;
    const double g = (X * -1.11198 + Y * 2.05902) + Z * 0.0159614;
    const double bl = (X * 0.0821698 + Y * -0.280725) + Z * 1.45599;
    t.Red.at(i) = toChannel(r);
    t.Green.at(i) = toChannel(g);
    t.Blue.at(i) = toChannel(bl);
}

void convertlabtorgb(int32_t i, bool target)
{
    // The order matters: convertxyztorgb reads the X, Y and Z that Converlabttoxyz has just
    // stored, so calling it alone would use stale values.
    Converlabttoxyz(i, target);
    convertxyztorgb(i, target);
}

} // namespace ColourManager
