// The picture under the report's a/b diagram: the a/b plane at one lightness, coloured as
// sRGB shows it, with the origin at the centre and a and b running from -100 to +100
// across the square (a to the right, b upward). Colours sRGB cannot show are left plain.
#pragma once

#include <QImage>
#include <QString>

namespace LabDiagram {

inline constexpr int defaultPixels = 360;     // 2 pixels per point on the 180-point square
inline constexpr double defaultLightness = 65.0;
inline const QRgb plain = qRgb(255, 255, 255);

// The a and b at the centre of pixel (column, row) of a square picture of pixels pixels.
double aAt(int column, int pixels);
double bAt(int row, int pixels);

// The picture; a null image when Little CMS cannot build the transform.
QImage render(int pixels = defaultPixels, double lightness = defaultLightness);

// Writes the picture as a lossless (LZW) TIFF of 144 dpi, so it measures 180 points, through
// the atomic write: on failure (reason in *error) the file at path is left as it was.
bool writeTiff(const QImage& image, const QString& path, QString* error = nullptr);

} // namespace LabDiagram
