/*
 * Sets up each PDF report test and writes reports through the real report code. SetUp builds a
 * temporary environment and copies in the Lab diagram picture from the folder named by
 * QV_PACKAGE_DIR. It installs platform handlers that record message texts, opened documents and
 * suggested save names. It also resets the language settings, app properties, colour state and
 * measured chart. writeReport answers the save dialog with a path in the temporary folder and runs
 * makepdf.
 */
#include "report_fixture.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"
#include "reports/pdfreport.h"
#include "support/measured_chart.h"

#include <QFile>
#include <QFileInfo>

void ReportTest::SetUp()
{
    env = std::make_unique<TestSupport::TempEnvironment>();
    ASSERT_TRUE(out.isValid());
    const QString picture = qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Resources/Labdiagram.tif");
    // QFile::copy fails when the source is missing or the target already exists; the message names
    // the source path.
    ASSERT_TRUE(QFile::copy(picture, env->resources() + QStringLiteral("/Labdiagram.tif"))) << picture.toStdString();

    // Clearing first means no handler left by an earlier test stays installed.
    TestSupport::clearPlatformHooks();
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
    // A quit ends the test as a failure rather than leaving the process.
    Platform::quitHandler = [](int) { ADD_FAILURE() << "the program must not quit"; };
    Languages::clearTexts();
    Languages::langcode = QStringLiteral("en");
    Languages::pdffont.clear();
    Languages::pdffontlatin.clear();
    Languages::pdfencoding = 39;
    App::resetProperties();
    ColourManager::initialise();
    TestSupport::setMeasuredChart(46);
}

void ReportTest::TearDown()
{
    TestSupport::clearPlatformHooks();
    Languages::clearTexts();
    Languages::langcode = QStringLiteral("en");
    env.reset();
}

QString ReportTest::writeReport(const QString& name, const QString& job)
{
    answer = path(name);
    ColourManager::jobname = job; // as the print window's job field leaves it
    const bool ok = PdfReport::makepdf(job);
    // The name checked is the one reportFileName derives from the answered path, not the answer
    // itself.
    const QString written = PdfReport::reportFileName(answer);
    // Empty when makepdf failed or left no file under that name.
    return ok && QFileInfo::exists(written) ? written : QString();
}
