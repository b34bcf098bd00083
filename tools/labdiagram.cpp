/*
 * Renders the Lab a/b plane at one lightness as a square sRGB picture and saves it as a TIFF.
 * render builds one Little CMS transform, fills a row of Lab samples placed by aAt and bAt, and
 * converts each row in one call. Pixels whose sRGB falls outside 0..1 become plain. writeTiff
 * encodes in memory and passes the bytes to the atomic file write.
 */
#include "tools/labdiagram.h"

#include "platform/lcms_kit.h"
#include "platform/safefile.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <vector>

namespace LabDiagram {

double aAt(int column, int pixels)
{
    // Uses pixel centres: with 360 pixels, column 0 gives (0.5/360*2-1)*100 ≈ -99.72 and column
    // 359 gives about +99.72.
    return ((column + 0.5) / pixels * 2.0 - 1.0) * 100.0;
}

double bAt(int row, int pixels)
{
    // Inverted so row 0, the top, carries the largest b.
    return (1.0 - (row + 0.5) / pixels * 2.0) * 100.0;
}

QImage render(int pixels, double lightness)
{
    if (pixels <= 0)
        return QImage();
    const CMProfileMBS lab(cmsCreateLab4Profile(cmsD50_xyY()));
    const CMProfileMBS srgb(cmsCreate_sRGBProfile());
    // Floating-point output of a matrix-shaper profile is unbounded: values outside 0..1
    // mark the colours sRGB cannot show.
    const std::unique_ptr<CMTransformMBS> toRgb = LCMSMBS::CreateTransform(
        lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!toRgb)
        return QImage();

    QImage image(pixels, pixels, QImage::Format_RGB32);
    std::vector<cmsCIELab> row(static_cast<size_t>(pixels));
    std::vector<double> rgb(static_cast<size_t>(pixels) * 3);
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x)
            row[static_cast<size_t>(x)] = cmsCIELab{lightness, aAt(x, pixels), bAt(y, pixels)};
        // Converts the whole row at once, writing three doubles per pixel into rgb.
        cmsDoTransform(toRgb->handle(), row.data(), rgb.data(), static_cast<cmsUInt32Number>(pixels));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            const double* c = &rgb[static_cast<size_t>(x) * 3];
            // Lets rounding noise at the gamut edge count as inside.
            constexpr double slack = 1e-6;
            const bool inGamut = c[0] >= -slack && c[0] <= 1 + slack && c[1] >= -slack && c[1] <= 1 + slack
                                 && c[2] >= -slack && c[2] <= 1 + slack;
            // The clamp pulls values within the slack back into 0..1 before scaling.
            auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            line[x] = inGamut ? qRgb(byte(c[0]), byte(c[1]), byte(c[2])) : plain;
        }
    }
    return image;
}

bool writeTiff(const QImage& image, const QString& path, QString* error)
{
    // Works on a copy, so the caller's image keeps its resolution.
    QImage out = image;
    // 144/0.0254 rounds to 5669 dots per metre; 360 pixels at 144 dpi span 180 points.
    const int dotsPerMeter = static_cast<int>(std::lround(144.0 / 0.0254));
    out.setDotsPerMeterX(dotsPerMeter);
    out.setDotsPerMeterY(dotsPerMeter);
    // Encoded in memory, then written in one atomic write: a failed run leaves the old picture.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(out)) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    buffer.close();
    return SafeFile::writeFileAtomically(path, bytes, error);
}

} // namespace LabDiagram
