// Benchmark (not a test): the time to write a two-page report of a 73-patch chart divided
// by the time to write one blank A4 page with the same two fonts embedded (one word in
// each), both through the same kit and save, in one run of this program. Prints both
// times and the ratio.
#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "reports/pdfreport.h"
#include "support/measured_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The measured chart the report tests use, with 73 patches.
void fillMeasurement()
{
    TestSupport::setMeasuredChart(73);
    ColourManager::jobname = QStringLiteral("Benchmark");
}

double blankPage(const QString& file)
{
    QElapsedTimer t;
    t.start();
    DynaPDFMBS_zarnet doc;
    doc.CreateNewPDF(file);
    doc.SetPageCoords(0);
    doc.EnumHostFontsEx();
    PdfReport::choosefonts(doc);
    doc.Append();
    PdfReport::selectfont(doc, Languages::pdffont, 8);
    doc.WriteFTextEx(20, 800, 100, -1, 0, QStringLiteral("Blank"));
    PdfReport::selectfont(doc, Languages::pdffontlatin, 8);
    doc.WriteFTextEx(20, 780, 100, -1, 0, QStringLiteral("∆E"));
    doc.EndPage();
    const bool ok = doc.CloseFile();
    return ok ? t.nsecsElapsed() / 1e6 : -1;
}

double report(const QString& file)
{
    Platform::saveFileDialogHandler = [file](const QString&, const QString&, const QString&) { return file; };
    QElapsedTimer t;
    t.start();
    const bool ok = PdfReport::makepdf(QStringLiteral("Benchmark"));
    return ok ? t.nsecsElapsed() / 1e6 : -1;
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
    App::openpdf = false;
    Languages::pdfencoding = 39;
    fillMeasurement();
    QTemporaryDir dir;

    // One of each first, so that both measured runs find the fonts loaded.
    blankPage(dir.filePath(QStringLiteral("warm-blank.pdf")));
    report(dir.filePath(QStringLiteral("warm-report.pdf")));

    const double blank = blankPage(dir.filePath(QStringLiteral("blank.pdf")));
    const double full = report(dir.filePath(QStringLiteral("report.pdf")));
    if (blank <= 0 || full <= 0) {
        std::fprintf(stderr, "a document could not be written\n");
        return 1;
    }
    std::printf("blank A4 page, same fonts: %.1f ms\n73-patch report (2 pages): %.1f ms\nratio: %.2f (target <= 3)\n",
                blank, full, full / blank);
    return 0;
}
