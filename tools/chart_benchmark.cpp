// Times the chart building and listing paths against their floors, in one run, each in
// interleaved runs (one of each task in turn) grouped in rounds:
//   - building a 72-patch chart from a profile vs its floor: creating the same Little CMS
//     transform from the profile file and saving the same chart bytes as a new file with the
//     program's durable write (SafeFile::writeFileAtomically), which no build can go under;
//   - listing a folder of 500 charts vs reading those files' bytes.
//
//   quorvanel-chart-benchmark [CMYK profile]   (default: Debian's default_cmyk.icc)
#include "app_shell/app.h"
#include "bench/figures.h"
#include "colour_engine/colourmanager.h"
#include "platform/lcms_kit.h"
#include "platform/safefile.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/striplayouts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The time body takes, in milliseconds.
double timeMs(const std::function<void()>& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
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
    constexpr int rounds = 5;
    constexpr int runs = 11;
    int serial = 0;

    // The bytes the builds save (their names differ only in the run's number).
    const auto transform = ChartBuilder::makeTransform(*profile);
    const QByteArray encoded = *ChartFile::encode(*ChartBuilder::makeDefinition(
        layout, ChartBuilder::chartName(layout, QStringLiteral("Run 1")), {}, *transform));

    // Both start from the profile file. The floor opens it, creates the transform and saves
    // the chart's bytes as a new file; the build also computes every patch and encodes the
    // chart. The parts: the transform alone, the save alone, and the 72 patches computed
    // with the transform already made.
    auto makeTransform = [&] {
        const auto p = CMProfileMBS::OpenFile(profilePath);
        const auto lab = LCMSMBS::CreateLab4Profile(ChartBuilder::labWhiteX, ChartBuilder::labWhiteY,
                                                    ChartBuilder::labWhiteLuminance);
        const auto t = LCMSMBS::CreateTransform(*p, LCMSMBS::FormatCMYK16, *lab, LCMSMBS::FormatLab16,
                                                ChartBuilder::transformIntent, ChartBuilder::transformFlags);
        if (!t)
            std::abort();
    };
    auto save = [&] {
        if (!SafeFile::writeFileAtomically(charts + QStringLiteral("/floor %1.vqk").arg(++serial), encoded))
            std::abort();
    };
    RoundFigures build({"build", "floor", "transform", "save", "patches"});
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < runs; ++i) {
            const double b = timeMs([&] {
                const auto p = CMProfileMBS::OpenFile(profilePath);
                const auto t = ChartBuilder::makeTransform(*p);
                const auto r = ChartBuilder::build(layout, QStringLiteral("Run %1").arg(++serial), {}, *t, charts);
                if (!r.ok())
                    std::abort();
            });
            const double f = timeMs([&] {
                makeTransform();
                save();
            });
            const double t = timeMs(makeTransform);
            const double s = timeMs(save);
            const double p =
                timeMs([&] { ChartBuilder::makeDefinition(layout, QStringLiteral("Patches"), {}, *transform); });
            build.add(round, {b, f, t, s, p});
        }
    }
    for (const QString& name : QDir(charts).entryList(QDir::Files))
        QFile::remove(charts + QLatin1Char('/') + name);

    // 500 charts in the folder.
    for (int i = 0; i < 500; ++i) {
        QFile f(charts + QStringLiteral("/chart %1.vqk").arg(i, 3, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(encoded);
    }
    RoundFigures list({"list", "read"});
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const double l = timeMs([&] {
                App::buildtargetlist();
                if (ColourManager::knowncharts != 500)
                    std::abort();
            });
            const double r = timeMs([&] {
                qint64 total = 0;
                for (const QString& name : QDir(charts).entryList(QDir::Files, QDir::Name)) {
                    QFile f(charts + QLatin1Char('/') + name);
                    if (f.open(QIODevice::ReadOnly))
                        total += f.readAll().size();
                }
                if (total != 500 * encoded.size())
                    std::abort();
            });
            list.add(round, {l, r});
        }
    }

    std::printf("profile: %s\n", qPrintable(profilePath));
    std::printf("build a 72-patch chart from the profile file; floor: create the same transform from the file and "
                "save the chart's %lld bytes as a new file (durable atomic write); parts: the transform, the save, "
                "the 72 patches with the transform made\n",
                static_cast<long long>(encoded.size()));
    build.print({{0, 1}});
    std::printf("target: build / floor <= 1.5\n");
    std::printf("list a folder of 500 charts; floor: read those files' bytes\n");
    list.print({{0, 1}});
    std::printf("target: list / read <= 3\n");
    return 0;
}
