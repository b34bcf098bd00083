// The report's Lab diagram picture: the a/b plane's geometry and colours, the lossless
// TIFF it is written as, and the committed picture being this generator's output.
#include "tools/labdiagram.h"
#include "platform/safefile.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

namespace {

// Maps a Lab a or b value in -100..100 to a pixel index of an image `pixels` wide, with b flipped
// so that positive b lies at the top. For example, with 400 pixels, v = 50 gives f = (0.5 + 1) / 2
// × 400 = 300, so column 300 for a and row 400 − 1 − 300 = 99 for b.
int pixelFor(double v, int pixels, bool isB)
{
    const double f = (v / 100.0 + 1.0) / 2.0 * pixels;
    return isB ? pixels - 1 - static_cast<int>(f) : static_cast<int>(f);
}

TEST(LabDiagram, PlaneGeometryAndColours)
{
    const int n = LabDiagram::defaultPixels;
    // Each pixel spans 200/n Lab units, and its value is taken at its centre, so column 0 sits
    // half a pixel, 100/n, inside −100, and the last column sits the same distance inside +100.
    EXPECT_NEAR(LabDiagram::aAt(0, n), -100 + 100.0 / n, 1e-9);
    EXPECT_NEAR(LabDiagram::aAt(n - 1, n), 100 - 100.0 / n, 1e-9);
    EXPECT_NEAR(LabDiagram::bAt(0, n), 100 - 100.0 / n, 1e-9);
    EXPECT_NEAR(LabDiagram::aAt(n / 2, n) + LabDiagram::aAt(n / 2 - 1, n), 0, 1e-9);

    const QImage img = LabDiagram::render();
    ASSERT_EQ(img.size(), QSize(n, n));
    auto at = [&](double a, double b) { return QColor(img.pixel(pixelFor(a, n, false), pixelFor(b, n, true))); };
    // (0.5, 0.5) is sampled rather than (0, 0), so that the point falls inside one pixel next to
    // the neutral axis; it must be a grey with channels within 3 of one another and near 156.
    const QColor centre = at(0.5, 0.5);
    EXPECT_LE(std::abs(centre.red() - centre.green()), 3);
    EXPECT_LE(std::abs(centre.green() - centre.blue()), 3);
    EXPECT_NEAR(centre.red(), 156, 6) << "L 65 grey";
    const QColor red = at(50, 0), green = at(-40, 20), yellow = at(0, 50), blue = at(0, -40);
    EXPECT_GT(red.red(), red.green() + 50);
    EXPECT_GT(green.green(), green.red() + 50);
    EXPECT_GT(yellow.red(), yellow.blue() + 80);
    EXPECT_GT(blue.blue(), blue.red() + 30);
    // These corners lie far outside what sRGB can show, so they must hold the diagram's plain
    // colour, not a clipped colour.
    for (auto [a, b] : {std::pair{-99.0, -99.0}, {-99.0, 99.0}, {99.0, 99.0}})
        EXPECT_EQ(at(a, b).rgb(), LabDiagram::plain) << a << "," << b << " lies outside sRGB";
}

TEST(LabDiagram, CommittedPictureIsTheGeneratorsLosslessOutput)
{
    const QImage img = LabDiagram::render();
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("d.tif"));
    ASSERT_TRUE(LabDiagram::writeTiff(img, written));
    // The committed picture is found through QV_SOURCE_DIR, so this test reads the source tree's
    // file and not a built copy.
    const QString committed = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/resources/package/Labdiagram.tif");
    for (const QString& file : {written, committed}) {
        QImageReader reader(file);
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(back.isNull()) << file.toStdString();
        // dotsPerMeter × 0.0254 converts to dots per inch; both files must say 144 dpi.
        EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 144, 0.5);
        ASSERT_EQ(back.size(), img.size());
        int worst = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y), q = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
            }
        // A freshly written TIFF must round-trip exactly. The committed one may differ by 1 per
        // channel and still count as this generator's output.
        EXPECT_LE(worst, file == written ? 0 : 1) << file.toStdString();
    }
}

TEST(LabDiagram, AFailedWriteLeavesThePreviousPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.tif"));
    // The target first holds known bytes, so that a failed write can be shown to have left them
    // untouched.
    ASSERT_TRUE(SafeFile::writeFileAtomically(path, "previous"));
    TestSupport::failWritesTo([](const QString&) { return true; });
    QString error;
    const bool written = LabDiagram::writeTiff(LabDiagram::render(), path, &error);
    // The real system calls are put back straight after the write, so that the read below and
    // later tests use them.
    SafeFile::systemCalls = {};
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(SafeFile::readRegularFile(path, 1024), QByteArray("previous"));
}

} // namespace
