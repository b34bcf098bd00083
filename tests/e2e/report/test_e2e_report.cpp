// A measurement of a factory chart with the simulated instrument, then the PDF report
// saved from the print window, once with the English texts and once with the Chinese
// ones. With QV_E2E_SCREENSHOTS set, the two reports are copied into that folder.
#include "program_run.h"
#include "poppler.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/calibratewindow.h"
#include "main_window/mainwindow.h"
#include "main_window/measurewindow.h"
#include "platform/platform.h"
#include "reports/printwindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using E2E::ProgramRun;
namespace CM = ColourManager;

// Solids and overprints off by a few units: several criteria fail.
const char* const script = R"(serial QV1234567
calibrate 0 0.5
press-after 1
scan chart "%1" row 1 offset 2.5 2.5 -2.5 noise 0.2 seed 3
scan chart "%1" row 2 offset 2.5 2.5 -2.5 noise 0.2 seed 4
)";

// The chart's name is used three times: it is confirmed on the first run, it names the chart file
// the script scans, and it must appear in the English report's text.
const QString chart = QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI)");

// Makes the save dialog return target and saves a PDF from the print window. It returns target
// unchanged, so callers add ".pdf" themselves when the save is expected to add it.
QString saveReport(ProgramRun& p, const QString& target)
{
    Platform::saveFileDialogHandler = [target](const QString&, const QString&, const QString&) { return target; };
    class printwindow* w = printwindow();
    w->show();
    p.waitFor([w] { return w->isVisible(); });
    // The job ID mixes a non-ASCII Latin letter with Chinese characters, and both PDFs are
    // searched for it.
    w->jobID->setText(QStringLiteral("Müller 作业"));
    ProgramRun::click(w->savepdf);
    return target;
}

void drive(ProgramRun& p)
{
    p.confirmFirstRun(chart);
    p.plugIn(QString::fromLatin1(script).arg(ProgramRun::chartFile(chart)));
    // Plugging in the simulated instrument should open the calibrate window, allowed up to 8 s.
    ASSERT_TRUE(p.waitFor([] { return ProgramRun::window("calibratewindow") != nullptr; }, 8000));
    class calibratewindow* cal = calibratewindowIfExists();
    ASSERT_NE(cal, nullptr);
    // The first click calibrates, as the assert after it checks; the second click starts the
    // two-row measurement.
    ProgramRun::click(cal->calibratebutton);
    ASSERT_TRUE(CM::i1iscalibrated);
    ProgramRun::click(cal->calibratebutton);
    ASSERT_TRUE(p.waitFor([] { return CM::finished && !measurewindowIfExists(); }, 60000));
    // The script's offsets push solids and overprints out of tolerance, so the proof must not
    // pass; the English text is later checked for "Fail".
    ASSERT_FALSE(CM::passed);

    QStringList opened;
    // Records each document the program asks to open, without opening it. Only the English report
    // is expected at that point.
    Platform::openDocumentHandler = [&opened](const QString& f) {
        opened << f;
        return true;
    };
    const QString folder = p.userFolder();
    const QString english = saveReport(p, folder + QStringLiteral("/report-en.pdf"));
    ASSERT_TRUE(QFile::exists(english)) << p.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(opened, QStringList{english});

    // The Chinese texts, as a Chinese interface has them.
    Languages::langcode = QStringLiteral("zh_CN");
    ASSERT_TRUE(Languages::loadTextsFile(App::getresources(QStringLiteral("Languages")) +
                                         QStringLiteral("/zh_CN.lproj/texts.json")));
    // No ".pdf" in the name here; the checks below expect the file at this name plus ".pdf".
    const QString chinese = saveReport(p, folder + QStringLiteral("/report-zh_CN"));
    ASSERT_TRUE(QFile::exists(chinese + QStringLiteral(".pdf"))) << p.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(QLatin1Char('|')).toStdString();

    const QString shots = qEnvironmentVariable("QV_E2E_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (const QString& f : {english, chinese + QStringLiteral(".pdf")}) {
            // QFile::copy does not overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(shots + QLatin1Char('/') + QFileInfo(f).fileName());
            QFile::copy(f, shots + QLatin1Char('/') + QFileInfo(f).fileName());
        }
    }

    // Without Poppler the PDFs' text and fonts go unchecked.
    if (Poppler::available()) {
        const QString en = Poppler::text(english);
        EXPECT_TRUE(en.contains(QStringLiteral("Müller 作业")));
        EXPECT_TRUE(en.contains(QStringLiteral("Fail")));
        EXPECT_TRUE(en.contains(chart));
        const QString zh = Poppler::text(chinese + QStringLiteral(".pdf"));
        EXPECT_TRUE(zh.contains(QStringLiteral("Müller 作业")));
        EXPECT_TRUE(zh.contains(Languages::getlang(Languages::lang_label_fail())));
        for (const QString& f : {english, chinese + QStringLiteral(".pdf")})
            for (const auto& font : Poppler::fonts(f))
                EXPECT_TRUE(font.embedded) << font.name.toStdString();
    }
    // Restores the English texts and closes the windows so the program's run can end.
    Languages::clearTexts();
    Languages::langcode = QStringLiteral("en");
    if (printwindowIfExists())
        printwindowIfExists()->close();
    mainwindowIfExists()->close();
}

// Disabled so that it runs only through the test below, in a program of its own.
TEST(ReportRoad, DISABLED_MeasuredProofReport)
{
    ProgramRun p;
    const int code = p.run([](ProgramRun& run) { drive(run); });
    EXPECT_FALSE(p.timedOut);
    EXPECT_EQ(code, 0);
}

TEST(ReportEndToEnd, MeasuredProofReportInEnglishAndChinese)
{
    E2E::runHiddenTestInOwnProgram(QStringLiteral("ReportRoad.DISABLED_MeasuredProofReport"));
}

} // namespace
