// Times the chart building and listing paths against their floor, in one run:
//   - building a 72-patch chart from a profile vs creating the Little CMS transform alone;
//   - listing a folder of 500 charts vs reading those files' bytes.
//
//   quorvanel-chart-benchmark [CMYK profile]   (default: Debian's default_cmyk.icc)
#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "platform/lcms_kit.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/striplayouts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median of runs timings of body, in milliseconds.
double medianMs(int runs, const std::function<void()>& body)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        t.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString profilePath = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                         : QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const std::unique_ptr<CMProfileMBS> profile = CMProfileMBS::OpenFile(profilePath);
    if (!profile || !profile->IsCMYK()) {
        std::fprintf(stderr, "cannot read a CMYK profile from %s\n", qPrintable(profilePath));
        return 1;
    }
    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
    const QString charts = App::chartsFolder();
    QDir().mkpath(charts);
    ColourManager::targetcolours = std::make_unique<colourvalues>();
    ColourManager::colours = std::make_unique<colourvalues>();

    const StripLayout& layout = *StripLayouts::find(QStringLiteral("Quorvanel ISO V3"));
    const int runs = 31;
    int serial = 0;

    // Both start from the profile file: the floor opens it and creates the transform; the
    // build also computes every patch, encodes the chart and saves it as a new file.
    const double transformMs = medianMs(runs, [&] {
        const auto p = CMProfileMBS::OpenFile(profilePath);
        const auto lab = LCMSMBS::CreateLab4Profile(ChartBuilder::labWhiteX, ChartBuilder::labWhiteY,
                                                    ChartBuilder::labWhiteLuminance);
        const auto t = LCMSMBS::CreateTransform(*p, LCMSMBS::FormatCMYK16, *lab, LCMSMBS::FormatLab16,
                                                ChartBuilder::transformIntent, ChartBuilder::transformFlags);
        if (!t)
            std::abort();
    });
    const double buildMs = medianMs(runs, [&] {
        const auto p = CMProfileMBS::OpenFile(profilePath);
        const auto t = ChartBuilder::makeTransform(*p);
        const auto r = ChartBuilder::build(layout, QStringLiteral("Run %1").arg(++serial), {}, *t, charts);
        if (!r.ok())
            std::abort();
    });
    // The build up to the finished bytes, without the durable atomic save.
    const double computeMs = medianMs(runs, [&] {
        const auto p = CMProfileMBS::OpenFile(profilePath);
        const auto t = ChartBuilder::makeTransform(*p);
        const QString name = ChartBuilder::chartName(layout, QStringLiteral("Run %1").arg(++serial));
        ChartBuilder::chartFileName(name);
        if (!ChartFile::encode(*ChartBuilder::makeDefinition(layout, name, {}, *t)))
            std::abort();
    });
    // The same with the profile already open, and the parts of the build.
    const auto transform = ChartBuilder::makeTransform(*profile);
    const double openTransformMs = medianMs(runs, [&] {
        const auto lab = LCMSMBS::CreateLab4Profile(ChartBuilder::labWhiteX, ChartBuilder::labWhiteY,
                                                    ChartBuilder::labWhiteLuminance);
        LCMSMBS::CreateTransform(*profile, LCMSMBS::FormatCMYK16, *lab, LCMSMBS::FormatLab16,
                                 ChartBuilder::transformIntent, ChartBuilder::transformFlags);
    });
    const double patchesMs = medianMs(runs, [&] {
        ChartBuilder::makeDefinition(layout, QStringLiteral("Patches"), {}, *transform);
    });
    const QByteArray encoded =
        *ChartFile::encode(*ChartBuilder::makeDefinition(layout, QStringLiteral("Patches"), {}, *transform));
    const double saveMs = medianMs(runs, [&] {
        ChartFile::save(charts + QStringLiteral("/save %1.vqk").arg(++serial), encoded);
    });
    for (const QString& name : QDir(charts).entryList(QDir::Files))
        QFile::remove(charts + QLatin1Char('/') + name);

    // 500 charts in the folder.
    const QByteArray& bytes = encoded;
    for (int i = 0; i < 500; ++i) {
        QFile f(charts + QStringLiteral("/chart %1.vqk").arg(i, 3, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    const double listMs = medianMs(5, [&] {
        App::buildtargetlist();
        if (ColourManager::knowncharts != 500)
            std::abort();
    });
    const double readMs = medianMs(5, [&] {
        qint64 total = 0;
        for (const QString& name : QDir(charts).entryList(QDir::Files, QDir::Name)) {
            QFile f(charts + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly))
                total += f.readAll().size();
        }
        if (total != 500 * bytes.size())
            std::abort();
    });

    std::printf("profile: %s\n", qPrintable(profilePath));
    std::printf("from the profile file: build a 72-patch chart %8.3f ms   create the transform %8.3f ms   ratio %.2f "
                "(target <= 1.5)\n",
                buildMs, transformMs, buildMs / transformMs);
    std::printf("  the same build up to the file's bytes, without the atomic save: %.3f ms   ratio %.2f\n", computeMs,
                computeMs / transformMs);
    std::printf("  profile already open: create the transform %.3f ms; compute 72 patches %.3f ms; save the file %.3f ms\n",
                openTransformMs, patchesMs, saveMs);
    std::printf("list a folder of 500 charts %8.3f ms   read those files' bytes %8.3f ms   ratio %.2f (target <= 3)\n",
                listMs, readMs, listMs / readMs);
    return 0;
}
