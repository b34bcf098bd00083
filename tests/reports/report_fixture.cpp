#include "report_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/platform.h"
#include "reports/pdfreport.h"

#include <QFile>
#include <QFileInfo>

void ReportTest::SetUp()
{
    env = std::make_unique<TestSupport::TempEnvironment>();
    ASSERT_TRUE(out.isValid());
    const QString picture = qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Resources/Labdiagram.tif");
    ASSERT_TRUE(QFile::copy(picture, env->resources() + QStringLiteral("/Labdiagram.tif"))) << picture.toStdString();

    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& c) {
        messages << c.text;
        return Platform::MsgOK;
    };
    Platform::openDocumentHandler = [this](const QString& p) {
        opened << p;
        return true;
    };
    Platform::saveFileDialogHandler = [this](const QString& caption, const QString& suggested, const QString&) {
        dialogs << suggested;
        EXPECT_EQ(caption, QStringLiteral("Save PDF Report"));
        return answer;
    };
    Platform::quitHandler = [](int) { ADD_FAILURE() << "the program must not quit"; };
    DynapdfMBS::hostFontsHandler = nullptr;
    DynapdfMBS::apiLoadedHandler = nullptr;
    DynapdfMBS::fileSaveHandler = nullptr;
    Languages::clearTexts();
    Languages::langcode = QStringLiteral("en");
    Languages::pdffont.clear();
    Languages::pdffontlatin.clear();
    Languages::pdfencoding = 39;
    App::resetProperties();
    ColourManager::initialise();
    setMeasurement(46);
}

void ReportTest::TearDown()
{
    Platform::msgBoxHandler = nullptr;
    Platform::openDocumentHandler = nullptr;
    Platform::saveFileDialogHandler = nullptr;
    Platform::quitHandler = nullptr;
    DynapdfMBS::hostFontsHandler = nullptr;
    DynapdfMBS::apiLoadedHandler = nullptr;
    DynapdfMBS::fileSaveHandler = nullptr;
    Languages::clearTexts();
    Languages::langcode = QStringLiteral("en");
    env.reset();
}

void ReportTest::setMeasurement(int n)
{
    namespace CM = ColourManager;
    CM::targetcolours = std::make_unique<colourvalues>();
    CM::colours = std::make_unique<colourvalues>();
    colourvalues& t = *CM::targetcolours;
    colourvalues& m = *CM::colours;
    for (int i = 0; i < colourvalues::slotCount; ++i) {
        t.cyan[i] = (i * 10) % 101;
        t.magenta[i] = (i * 25) % 101;
        t.yellow[i] = (i * 40) % 101;
        t.black[i] = i % 2 ? 0 : 20;
        t.L[i] = 90.0 - i;
        t.a[i] = -60.0 + i * 1.5;
        t.b[i] = 50.0 - i * 1.25;
        m.L[i] = t.L[i] + 0.5;
        m.a[i] = t.a[i] - 0.25;
        m.b[i] = t.b[i] + 1.0;
        m.deltaE[i] = 0.01 * i + 1.0;
        m.deltaH[i] = 0.02 * i;
        t.Red[i] = m.Red[i] = (i * 37) % 256;
        t.Green[i] = m.Green[i] = (i * 91) % 256;
        t.Blue[i] = m.Blue[i] = (i * 53) % 256;
        m.active[i] = true;
    }
    CM::numpatchesintarget = n;
    CM::paperindex = 0;
    CM::cyanindex = 1;
    CM::magentaindex = 2;
    CM::yellowindex = 3;
    CM::blackindex = 4;
    CM::redindex = 5;
    CM::greenindex = 6;
    CM::blueindex = 7;
    CM::useiso126477 = true;
    CM::chartisocompatible = true;
    CM::demethod = QStringLiteral("deab");
    CM::jobname = QStringLiteral("Job 1");
    CM::companyname = QStringLiteral("Print Shop");
    CM::currentprinter = QStringLiteral("Proofer A");
    CM::timeread = QStringLiteral("Friday 3 May 2024 : 10:15");
    CM::targetname = QStringLiteral("Quorvanel ISO - Test");
    CM::PrimaryTolerance = 5.0f;
    CM::PaperTolerance = 3.0f;
    CM::AverageTolerance = 3.0f;
    CM::MaximumTolerance = 6.0f;
    CM::maximumprimaryDHTolerance = 2.5f;
    CM::averagegreybalanceDHTolerance = 1.5f;
    CM::AverageDE = 1.25f;
    CM::MaximumDE = 1.72f;
    CM::averagegreybalanceDH = 0.75f;
    CM::passed = CM::paperpassed = CM::averagepassed = CM::maximumpassed = CM::greybalancedhpassed = true;
    CM::cyandepassed = CM::magentadepassed = CM::yellowdepassed = CM::blackdepassed = true;
    CM::cyandhpassed = CM::magentadhpassed = CM::yellowdhpassed = CM::blackdhpassed = true;
}

QString ReportTest::writeReport(const QString& name, const QString& job)
{
    answer = path(name);
    ColourManager::jobname = job; // as the print window's job field leaves it
    const bool ok = PdfReport::makepdf(job);
    const QString written = PdfReport::reportFileName(answer);
    return ok && QFileInfo::exists(written) ? written : QString();
}
