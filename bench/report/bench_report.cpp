// Benchmark (not a test): the time to write a two-page report of a 73-patch chart, against
// two floors.
//
// - The floor document: one A4 page written by QPdfWriter with one line of text in the
//   report's Latin face, embedded, saved through the same write helper. It lists no fonts:
//   the report's font lookup is part of what is measured.
// - The same report on a desktop with 2,000 more font files: a private fontconfig
//   configuration that adds a folder of 2,000 links to an installed TrueType file the report
//   does not use, under distinct names, in a temporary folder the benchmark removes.
//
// Each configuration runs in processes of its own (fonts count as installed from the start,
// as on a real desktop), alternated over several rounds; inside a process, after one first
// report whose time is shown on its own, floors and reports are taken in pairs F R, R F, …, so
// that each follows a floor as often as a report. The figures
// are medians over every round, with each round's medians above them; the comparison with
// the extra fonts is also given with each report taken against its own process's floor, which
// carries the load the process met.
#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/platform.h"
#include "platform/safefile.h"
#include "reports/pdfreport.h"
#include "support/measured_chart.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExtraFonts = 2000;
constexpr int Rounds = 9;
constexpr int PairsPerProcess = 10;   // even, for the order of the pairs in measure()

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One A4 page with one line in font, written by QPdfWriter and saved as the report is.
double floorDocument(const QString& file, const QFont& font)
{
    QElapsedTimer t;
    t.start();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(font);
        painter.drawText(QPointF(20, 42), QStringLiteral("Quorvanel certification ∆E 2.50"));
        if (!painter.end())
            return -1;
    }
    QString error;
    return SafeFile::writeFileAtomically(file, bytes, &error) ? t.nsecsElapsed() / 1e6 : -1;
}

double report(const QString& file)
{
    Platform::saveFileDialogHandler = [file](const QString&, const QString&, const QString&) { return file; };
    QElapsedTimer t;
    t.start();
    const bool ok = PdfReport::makepdf(QStringLiteral("Benchmark"));
    return ok ? t.nsecsElapsed() / 1e6 : -1;
}

// The measuring process: one first report, then floors and reports in pairs. Prints
// "first <ms>", "floor <ms>…" and "report <ms>…".
int measure()
{
    TestSupport::setMeasuredChart(73);
    ColourManager::jobname = QStringLiteral("Benchmark");
    App::openpdf = false;
    Languages::pdfencoding = 39;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString reportFile = dir.filePath(QStringLiteral("report.pdf"));
    const QString floorFile = dir.filePath(QStringLiteral("floor.pdf"));

    // The program's windows have laid out text before any report; so has this process.
    if (QFontDatabase::families().isEmpty())
        return 1;
    const double first = report(reportFile);
    // The face the report chose for its Latin texts, loaded outside the floor's clock.
    DynaPDFMBS_zarnet probe;
    if (first <= 0 || probe.SetFontEx(Languages::pdffontlatin, 0, 8, true, 39) != 0)
        return 1;
    const QFont font = probe.currentFont();
    if (floorDocument(floorFile, font) <= 0)
        return 1;

    // Pairs in the order F R, R F, F R, …: a floor taken after a report runs slower than one
    // taken after a floor, so each kind follows either kind equally often (the first floor
    // follows the floor above).
    std::vector<double> floors, reports;
    for (int i = 0; i < PairsPerProcess; ++i) {
        if (i % 2 == 0) {
            floors.push_back(floorDocument(floorFile, font));
            reports.push_back(report(reportFile));
        } else {
            reports.push_back(report(reportFile));
            floors.push_back(floorDocument(floorFile, font));
        }
    }
    if (*std::min_element(floors.begin(), floors.end()) <= 0 || *std::min_element(reports.begin(), reports.end()) <= 0)
        return 1;
    std::printf("first %.3f\nfloor", first);
    for (double v : floors)
        std::printf(" %.3f", v);
    std::printf("\nreport");
    for (double v : reports)
        std::printf(" %.3f", v);
    std::printf("\n");
    return 0;
}

// The installed TrueType face the report never chooses: the one the extra files copy.
QString unusedTrueTypeFile()
{
    for (const HostFont& f : DynapdfMBS::installedFonts())
        if (f.baseType == DynapdfMBS::BaseTrueType && f.faceIndex == 0 && f.path.endsWith(QLatin1String(".ttf"))
            && !PdfReport::isReportFontName(f.family) && !PdfReport::isReportFontName(f.postScriptName))
            return f.path;
    return QString();
}

// A folder of count links to source (copies where links cannot be made) and a fontconfig
// file that adds it to the system's configuration, with a cache folder of its own.
QString makeExtraFonts(const QTemporaryDir& dir, const QString& source, int count)
{
    const QString fonts = dir.filePath(QStringLiteral("fonts"));
    if (!QDir().mkpath(fonts) || !QDir().mkpath(dir.filePath(QStringLiteral("cache"))))
        return QString();
    const QByteArray from = QFile::encodeName(source);
    for (int i = 0; i < count; ++i) {
        const QString to = QDir(fonts).filePath(QStringLiteral("bench-extra-%1.ttf").arg(i, 4, 10, QLatin1Char('0')));
        if (::link(from.constData(), QFile::encodeName(to).constData()) != 0 && !QFile::copy(source, to))
            return QString();
    }
    const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
    const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                            "  <cachedir>" + QFile::encodeName(dir.filePath(QStringLiteral("cache"))) + "</cachedir>\n"
                            "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                            "  <dir>" + QFile::encodeName(fonts) + "</dir>\n</fontconfig>\n";
    QString error;
    return SafeFile::writeFileAtomically(conf, text, &error) ? conf : QString();
}

struct Samples {
    std::vector<double> first, floor, report;
};

// Runs one measuring process; false when it failed.
bool runProcess(const QString& fontconfigFile, Samples& into, double& roundFloor, double& roundReport)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!fontconfigFile.isEmpty())
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontconfigFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure")});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    std::vector<double> floors, reports;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        std::vector<double>* target = words[0] == "first"    ? &into.first
                                      : words[0] == "floor"  ? &floors
                                      : words[0] == "report" ? &reports
                                                             : nullptr;
        if (!target)
            continue;
        for (int i = 1; i < words.size(); ++i)
            target->push_back(words[i].toDouble());
    }
    if (floors.empty() || reports.empty())
        return false;
    roundFloor = median(floors);
    roundReport = median(reports);
    into.floor.insert(into.floor.end(), floors.begin(), floors.end());
    into.report.insert(into.report.end(), reports.begin(), reports.end());
    return true;
}

int compare()
{
    const QString source = unusedTrueTypeFile();
    if (source.isEmpty()) {
        std::fprintf(stderr, "no installed TrueType file the report does not use\n");
        return 1;
    }
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("quorvanel-bench-fonts-XXXXXX")));
    const QString conf = dir.isValid() ? makeExtraFonts(dir, source, ExtraFonts) : QString();
    if (conf.isEmpty()) {
        std::fprintf(stderr, "the extra font files could not be made\n");
        return 1;
    }
    // fontconfig reads the new folder once and keeps its cache in the temporary folder.
    {
        QProcess prime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
        prime.setProcessEnvironment(env);
        prime.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--list")});
        prime.waitForFinished(600000);
        const int listed = prime.readAllStandardOutput().trimmed().toInt();
        std::printf("fonts listed: %d installed, %d with the private folder (%d links to %s)\n",
                    static_cast<int>(DynapdfMBS::installedFonts().size()), listed, ExtraFonts, qPrintable(source));
    }

    Samples plain, extra;
    std::printf("round  floor ms  report ms  report/floor  | extra fonts: floor ms  report ms  report/floor\n");
    for (int round = 1; round <= Rounds; ++round) {
        double floorA = 0, reportA = 0, floorB = 0, reportB = 0;
        // The order alternates, so that neither configuration always runs first.
        const bool plainFirst = round % 2 == 1;
        const bool ok = plainFirst ? runProcess(QString(), plain, floorA, reportA) && runProcess(conf, extra, floorB, reportB)
                                   : runProcess(conf, extra, floorB, reportB) && runProcess(QString(), plain, floorA, reportA);
        if (!ok) {
            std::fprintf(stderr, "a measuring process failed\n");
            return 1;
        }
        std::printf("%5d  %8.2f  %9.2f  %12.2f  | %21.2f  %9.2f  %12.2f\n", round, floorA, reportA, reportA / floorA,
                    floorB, reportB, reportB / floorB);
    }
    const double floorMedian = median(plain.floor);
    const double reportMedian = median(plain.report);
    const double extraMedian = median(extra.report);
    std::printf("\nmedians over %d rounds of %d floor/report pairs per process (F R, R F, ...):\n", Rounds,
                PairsPerProcess);
    std::printf("floor (one A4 page, one line in the report's Latin face, embedded, same save): %.2f ms\n",
                floorMedian);
    std::printf("73-patch report (2 pages): %.2f ms\n", reportMedian);
    std::printf("report / floor: %.2f (goal <= 5)\n", reportMedian / floorMedian);
    const double extraFloorMedian = median(extra.floor);
    std::printf("73-patch report with %d extra font files: %.2f ms (its own floor %.2f ms)\n", ExtraFonts, extraMedian,
                extraFloorMedian);
    std::printf("report with / without the extra fonts: %.2f (goal <= 1.2)\n", extraMedian / reportMedian);
    // On a shared machine the two processes of a round can meet different loads; each
    // process's floor, taken between its reports, carries the load it met.
    std::printf("the same against each process's own floor: %.2f / %.2f = %.2f\n", extraMedian / extraFloorMedian,
                reportMedian / floorMedian, (extraMedian / extraFloorMedian) / (reportMedian / floorMedian));
    std::printf("first report of a process: %.2f ms, with the extra fonts %.2f ms, ratio %.2f\n", median(plain.first),
                median(extra.first), median(extra.first) / median(plain.first));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Platform::packageFolderOverride = QStringLiteral(QV_BENCH_PACKAGE_DIR);
    Platform::msgBoxHandler = [](const Platform::MessageBoxCall& c) {
        std::fprintf(stderr, "message: %s\n", qPrintable(c.text));
        return Platform::MsgOK;
    };
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--measure")))
        return measure();
    if (args.contains(QStringLiteral("--list"))) {
        std::printf("%d\n", static_cast<int>(DynapdfMBS::installedFonts().size()));
        return 0;
    }
    return compare();
}
