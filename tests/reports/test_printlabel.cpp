// The proof label: the page-setup gate, the items drawn at their places and sizes, text
// fitting, line ends, and a label printed to a PDF file; the room between the texts of the
// label and of the report's pages in every interface language, and their one Latin face.
#include "reports_fixture.h"
#include "poppler.h"

#include "app_shell/app.h"
#include "app_shell/pagesetup.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "reports/dynapdfmbs_zarnet.h"
#include "reports/pdfreport.h"
#include "reports/printwindow.h"
#include "support/measured_chart.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using namespace ReportsTest;

namespace {

struct Item {
    QString text;
    double x, y;    // label units
    double size;    // label units; 0 for a fitted header text
};

class ProofLabel : public ReportsTestBase {
protected:
    void SetUp() override
    {
        ReportsTestBase::SetUp();
        const std::pair<const char*, const char*> results[] = {
            {"CyanTolerance", "2.50"}, {"CyanDE", "1.23"},        {"MagentaDE", "0.80"},
            {"YellowDE", "-2.10"},     {"BlackDE", "0.40"},       {"PaperTolerance", "3.00"},
            {"AverageTolerance", "4.00"}, {"MaximumTolerance", "6.00"}, {"paperDE", "1.10"},
            {"AverageDE", "1.55"},     {"MaximumDE", "4.90"},     {"CyanDH", "0.51"},
            {"MagentaDH", "0.52"},     {"YellowDH", "0.53"},      {"BlackDH", "0.54"},
            {"greybalanceDH", "1.40"}, {"CyanDHTol", "2.00"},     {"greybalanceDHTol", "1.50"},
            {"PassFail", "Pass"}};
        for (const auto& [name, text] : results)
            main->setResult(name, QString::fromUtf8(text));
        ColourManager::jobname = QStringLiteral("Job 42");
        ColourManager::currentprinter = QStringLiteral("Proofer X");
        ColourManager::targetname = QStringLiteral("Chart Y");
        ColourManager::companyname = QStringLiteral("Company Z");
        ColourManager::timeread = QStringLiteral("3 March 2025");
        ColourManager::useiso126477 = true;
        ColourManager::chartisocompatible = true;
        App::dateformat = 1;
        window = printwindow();
        ASSERT_NE(window, nullptr);
    }

    // The label drawn on a recording page of dpi dots per inch, width × height dots.
    std::vector<DrawnText> draw(int dpi, int width = 2400, int height = 3300)
    {
        RecordingDevice page(dpi, width, height);
        QPainter g(&page);
        const double s = dpi / 72.0;
        window->drawlabel(g, s, static_cast<int32_t>(595.0 * s));
        g.end();
        lines = page.engine().lines;
        return page.engine().texts;
    }

    QString versionLine() const
    {
        return QStringLiteral("Quorvanel by Zarnet Systems Ltd v%1.%2.%3")
            .arg(App::MajorVersion())
            .arg(App::MinorVersion())
            .arg(App::BugVersion());
    }

    // The label's items in drawing order, in ISO mode or not.
    std::vector<Item> expectedItems(bool iso) const
    {
        const QString d = QStringLiteral("\u2206");
        std::vector<Item> items = {
            {QStringLiteral("Job 42"), 98, 9, 0},        {QStringLiteral("Proofer X"), 98, 18, 0},
            {QStringLiteral("Chart Y"), 98, 27, 0},      {QStringLiteral("Company Z"), 98, 36, 0},
            {QStringLiteral("3 March 2025"), 98, 45, 8}, {d + QStringLiteral("E76(ab)"), 0, 9, 5},
            {d + QStringLiteral("E(2.50)"), 32, 9, 8},   {QStringLiteral("Cyan"), 0, 18, 8},
            {QStringLiteral("Magenta"), 0, 27, 8},       {QStringLiteral("Yellow"), 0, 36, 8},
            {QStringLiteral("Black"), 0, 45, 8},         {QStringLiteral("1.23"), 40, 18, 8},
            {QStringLiteral("0.80"), 40, 27, 8},         {QStringLiteral("-2.10"), 40, 36, 8},
            {QStringLiteral("0.40"), 40, 45, 8},         {QStringLiteral("Paper"), 0, 60, 8},
            {QStringLiteral("Average"), 0, 69, 8},       {QStringLiteral("Max"), 0, 78, 8},
            {d + QStringLiteral("E(3.00)"), 32, 60, 8},  {d + QStringLiteral("E(4.00)"), 32, 69, 8},
            {d + QStringLiteral("E(6.00)"), 32, 78, 8},
        };
        if (iso) {
            const std::vector<Item> isoItems = {
                {QStringLiteral("Grey"), 0, 87, 8}, {d + QStringLiteral("H(1.50)"), 32, 87, 8},
                {QStringLiteral("1.40"), 70, 87, 8}, {QStringLiteral("0.51"), 71, 18, 8},
                {QStringLiteral("0.52"), 71, 27, 8}, {QStringLiteral("0.53"), 71, 36, 8},
                {QStringLiteral("0.54"), 71, 45, 8}, {d + QStringLiteral("H(2.00)"), 66, 9, 8}};
            items.insert(items.end(), isoItems.begin(), isoItems.end());
        }
        const std::vector<Item> tail = {
            {QStringLiteral("1.10"), 70, 60, 8}, {QStringLiteral("1.55"), 70, 69, 8},
            {QStringLiteral("4.90"), 70, 78, 8}, {QStringLiteral("Signed "), 100, 79, 8},
            {versionLine(), 105, 91, 6},         {QStringLiteral("Pass"), 155, 69, 26}};
        items.insert(items.end(), tail.begin(), tail.end());
        return items;
    }

    // Checks the drawn texts against the items, at scale s; fitted texts at a whole size
    // no larger than the cap.
    void expectItems(const std::vector<DrawnText>& drawn, const std::vector<Item>& items, double s)
    {
        ASSERT_EQ(drawn.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& e = items[i];
            const DrawnText& d = drawn[i];
            SCOPED_TRACE(qPrintable(e.text));
            EXPECT_EQ(d.text, e.text);
            EXPECT_EQ(d.x, std::trunc(e.x * s));
            EXPECT_EQ(d.y, std::trunc(e.y * s));
            if (e.size > 0) {
                // At its size, or at a smaller whole size where that keeps it clear of the next
                // item (ItemsKeepClearOfEachOtherInTheReportsFaces checks which).
                if (std::abs(d.size - e.size * s) > 1e-6) {
                    EXPECT_NEAR(d.size, std::round(d.size), 1e-6);
                    EXPECT_LT(d.size, e.size * s);
                }
            } else {
                EXPECT_NEAR(d.size, std::round(d.size), 1e-6);   // a whole size
                EXPECT_NEAR(d.size, std::trunc(8 * s), 1e-6);    // short texts reach the cap
            }
        }
    }

    class printwindow* window = nullptr;
    std::vector<DrawnLine> lines;
};

} // namespace

TEST_F(ProofLabel, ItemsAtTheirPlacesAndSizesAt300And72Dpi)
{
    for (int dpi : {300, 72}) {
        SCOPED_TRACE(dpi);
        const double s = dpi / 72.0;
        const std::vector<DrawnText> drawn = draw(dpi, dpi == 300 ? 2400 : 576);
        expectItems(drawn, expectedItems(true), s);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].line, QLineF(std::trunc(98 * s), std::trunc(83 * s), std::trunc(595.0 * s),
                                        std::trunc(83 * s)));
    }
    // The figures for 300 dpi as they come out.
    const std::vector<DrawnText> drawn = draw(300);
    EXPECT_EQ(drawn[0].x, 408);
    EXPECT_EQ(drawn[0].y, 37);
    EXPECT_EQ(drawn[0].size, 33);
    EXPECT_NEAR(drawn[4].size, 33.333333, 1e-5);
}

TEST_F(ProofLabel, IsoOffDropsTheHueItemsOnly)
{
    for (auto [useiso, compatible] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false}}) {
        ColourManager::useiso126477 = useiso;
        ColourManager::chartisocompatible = compatible;
        expectItems(draw(300), expectedItems(false), 300 / 72.0);
    }
}

TEST_F(ProofLabel, FormulaNameIgnoresLetterCase)
{
    const std::pair<const char*, QString> cases[] = {
        {"de2000", QStringLiteral("\u2206E 2000")}, {"DE2000", QStringLiteral("\u2206E 2000")},
        {"De2000", QStringLiteral("\u2206E 2000")}, {"deab", QStringLiteral("\u2206E76(ab)")},
        {"de2000 ", QStringLiteral("\u2206E76(ab)")}, {"", QStringLiteral("\u2206E76(ab)")}};
    for (const auto& [method, expected] : cases) {
        ColourManager::demethod = QString::fromLatin1(method);
        EXPECT_EQ(draw(72).at(5).text, expected) << method;
    }
}

TEST_F(ProofLabel, HeaderTextsTakeTheLargestWholeSizeThatFits)
{
    // A name too wide for the cap, one that fits nowhere, and the cap under 2 (12 dpi).
    const QString wide = QString(90, QLatin1Char('W'));
    const QString huge = QString(3000, QLatin1Char('W'));
    for (const auto& [dpi, job] : {std::pair{300, wide}, std::pair{300, huge}, std::pair{12, QStringLiteral("Job")}}) {
        window->jobID->setText(job);
        const int width = dpi == 300 ? 2400 : 96;
        RecordingDevice page(dpi, width, 4 * width);
        const std::vector<DrawnText> drawn = draw(dpi, width, 4 * width);
        const DrawnText& d = drawn.at(0);
        const double s = dpi / 72.0;
        const int room = width - static_cast<int>(98 * s);
        const int size = static_cast<int>(std::lround(d.size));
        EXPECT_NEAR(d.size, size, 1e-6);
        auto widthAt = [&](int n) {
            QFont f = d.font;
            f.setPointSizeF(n * 72.0 / dpi);
            return static_cast<int>(QFontMetricsF(f, &page).horizontalAdvance(job));
        };
        if (job == wide) {
            EXPECT_GT(size, 2);
            EXPECT_LT(size, static_cast<int>(8 * s));
            EXPECT_LE(widthAt(size), room);
            EXPECT_GT(widthAt(size + 1), room);
        } else {
            EXPECT_EQ(size, 2) << dpi;
        }
    }
}

namespace {

// Two texts share a line when their boxes overlap by at least half the smaller one's height.
bool onOneLine(const DrawnText& a, const DrawnText& b)
{
    const double overlap = std::min(a.box.bottom(), b.box.bottom()) - std::max(a.box.top(), b.box.top());
    return overlap >= 0.5 * std::min(a.box.height(), b.box.height());
}

// The width of a space in the text's own font at its drawn size, on device.
double spaceOf(const DrawnText& t, const QPaintDevice& device)
{
    return QFontMetricsF(t.font, &device).horizontalAdvance(QLatin1Char(' '));
}

// On every line, each text ends at least a space's width (of its font at its drawn size)
// before the next one to its right begins.
void expectASpaceBetweenTextsOnEachLine(const std::vector<DrawnText>& drawn, const QPaintDevice& device)
{
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            if (!onOneLine(drawn[i], drawn[j]))
                continue;
            const bool iFirst = drawn[i].box.left() <= drawn[j].box.left();
            const DrawnText& a = iFirst ? drawn[i] : drawn[j];
            const DrawnText& b = iFirst ? drawn[j] : drawn[i];
            EXPECT_LE(a.box.right() + spaceOf(a, device), b.box.left())
                << qPrintable(a.text) << " | " << qPrintable(b.text) << ": " << b.box.left() - a.box.right()
                << " dots apart";
        }
}

// The interface languages the package holds texts for.
constexpr const char* everyLanguage[] = {"en", "it", "no", "pt", "es", "zh_CN"};

// Puts language in force with the package's texts for it (English: the program's own texts).
bool useLanguage(const char* language)
{
    Languages::clearTexts();
    Languages::langcode = QString::fromLatin1(language);
    const QString folder = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/resources/package/Languages/");
    return Languages::langcode == QStringLiteral("en")
           || Languages::loadTextsFile(folder + Languages::langcode + QStringLiteral(".lproj/texts.json"));
}

// The built Lab diagram picture in the test's resources folder, for the report's pages.
bool installDiagramPicture(const ShellTest::ShellEnvironment& shell)
{
    return QFile::copy(qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Resources/Labdiagram.tif"),
                       shell.env.resources() + QStringLiteral("/Labdiagram.tif"));
}

// The label's result fields and the report's measured state with long values, all passed or
// all failed, and the verdict in the interface language.
void setLongValues(FakeMainWindow& main, bool passed)
{
    namespace CM = ColourManager;
    const std::pair<const char*, const char*> results[] = {
        {"CyanDE", "54.25"},   {"MagentaDE", "100.00"}, {"YellowDE", "54.25"}, {"BlackDE", "100.00"},
        {"paperDE", "54.25"},  {"AverageDE", "100.00"}, {"MaximumDE", "54.25"}, {"CyanDH", "100.00"},
        {"MagentaDH", "54.25"}, {"YellowDH", "100.00"}, {"BlackDH", "54.25"},  {"greybalanceDH", "100.00"},
        {"CyanDHTol", "2.50"}};
    for (const auto& [name, text] : results)
        main.setResult(name, QString::fromLatin1(text));
    main.setResult("PassFail", Languages::getlang(passed ? Languages::lang_label_pass() : Languages::lang_label_fail()));

    TestSupport::setMeasuredChart(47);   // two pages
    colourvalues& m = *CM::colours;
    for (int i = 0; i < 47; ++i) {
        m.deltaE[i] = i % 2 ? 54.25 : 100.0;
        m.deltaH[i] = i % 2 ? 100.0 : 54.25;
    }
    CM::AverageDE = 54.25f;
    CM::MaximumDE = 100.0f;
    CM::averagegreybalanceDH = 100.0f;
    TestSupport::setEveryVerdict(passed);
}

// Writes the report's pages into doc, in the faces the report chooses.
void drawReportPages(DynaPDFMBS_zarnet& doc)
{
    doc.SetPageCoords(0);
    doc.EnumHostFontsEx();
    EXPECT_TRUE(PdfReport::choosefonts(doc));
    Languages::embed = true;
    const int32_t count = PdfReport::pagecount(ColourManager::numpatchesintarget);
    for (int32_t page = 1; page <= count; ++page)
        PdfReport::drawpdfpage(doc, page, count);
}

// What one page of the report drew.
struct ReportPage {
    std::vector<DrawnText> texts;
    std::vector<DrawnImage> images;
};

// The report's pages drawn on recording pages.
std::vector<ReportPage> drawReport(const QString& folder)
{
    std::vector<std::unique_ptr<RecordingDevice>> pages;
    DynapdfMBS::pageDeviceHandler = [&pages](int32_t) {
        pages.push_back(std::make_unique<RecordingDevice>(72, 595, 842));
        return pages.back().get();
    };
    {
        DynaPDFMBS_zarnet doc;
        EXPECT_TRUE(doc.CreateNewPDF(folder + QStringLiteral("/report.pdf")));
        drawReportPages(doc);
    }
    DynapdfMBS::pageDeviceHandler = nullptr;
    std::vector<ReportPage> out;
    for (const auto& page : pages)
        out.push_back({page->engine().texts, page->engine().images});
    return out;
}

// The report written to the PDF file pdf.
void writeReport(const QString& pdf)
{
    DynaPDFMBS_zarnet doc;
    ASSERT_TRUE(doc.CreateNewPDF(pdf));
    drawReportPages(doc);
    ASSERT_TRUE(doc.CloseFile());
}

// The sizes the report's page draws its texts at.
constexpr double reportSizes[] = {4, 6, 8, 24, 36};

} // namespace

TEST_F(ProofLabel, TextsKeepASpaceClearOfEachOtherOnTheLabelAndTheReportInEveryLanguage)
{
    const QString latin = QStringLiteral("Liberation Sans");
    const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    if (!QFont(latin).exactMatch() || !QFont(chinese).exactMatch())
        GTEST_SKIP() << "the report's faces (fonts-liberation2, fonts-wqy-microhei) are not installed";
    ASSERT_TRUE(installDiagramPicture(*shell));
    QTemporaryDir out;
    const RecordingDevice at72(72, 595, 842);
    int labelShrunk = 0;
    int reportShrunk = 0;
    for (const char* language : everyLanguage) {
        ASSERT_TRUE(useLanguage(language));
        for (bool passed : {true, false})
            for (bool iso : {true, false}) {
                const char* method = iso ? "deab" : "de2000";   // de2000 moves the grey balance into the ∆E columns
                SCOPED_TRACE(std::string(language) + (passed ? " Pass" : " Fail") + (iso ? " ISO" : " not ISO"));
                setLongValues(*main, passed);
                ColourManager::useiso126477 = iso;
                ColourManager::demethod = QString::fromLatin1(method);

                for (int dpi : {72, 300}) {
                    SCOPED_TRACE(dpi);
                    const double s = dpi / 72.0;
                    const RecordingDevice page(dpi, 2400, 3300);
                    const std::vector<DrawnText> drawn = draw(dpi);
                    ASSERT_EQ(drawn.size(), expectedItems(iso).size());
                    for (const DrawnText& d : drawn)
                        EXPECT_EQ(d.font.families().join(QStringLiteral(", ")).toStdString(),
                                  (latin + QStringLiteral(", ") + chinese).toStdString())
                            << qPrintable(d.text);
                    expectASpaceBetweenTextsOnEachLine(drawn, page);
                    // An item of the left part drawn below its size is at the largest whole size
                    // that keeps the space before the next item's place (the right part from 98).
                    for (const DrawnText& a : drawn) {
                        const double itsSize = (a.x == 0 && a.y == std::trunc(9 * s) ? 5 : 8) * s;
                        if (a.x >= std::trunc(98 * s) || a.size >= itsSize - 1e-6)
                            continue;
                        ++labelShrunk;
                        double next = std::trunc(98 * s);
                        for (const DrawnText& b : drawn)
                            if (b.x > a.x && onOneLine(a, b))
                                next = std::min(next, b.x);
                        QFont larger = a.font;
                        larger.setPointSizeF((a.size + 1) * 72.0 / dpi);
                        const QFontMetricsF metrics(larger, &page);
                        EXPECT_GT(metrics.horizontalAdvance(a.text) + metrics.horizontalAdvance(QLatin1Char(' ')),
                                  next - a.x)
                            << qPrintable(a.text);
                    }
                    // No two items' glyphs touch anywhere on the label.
                    for (size_t i = 0; i < drawn.size(); ++i)
                        for (size_t j = i + 1; j < drawn.size(); ++j)
                            EXPECT_FALSE(drawn[i].ink.intersects(drawn[j].ink))
                                << qPrintable(drawn[i].text) << " | " << qPrintable(drawn[j].text);
                }

                const std::vector<ReportPage> pages = drawReport(out.path());
                ASSERT_EQ(pages.size(), 2u);
                for (const ReportPage& page : pages) {
                    const std::vector<DrawnText>& texts = page.texts;
                    expectASpaceBetweenTextsOnEachLine(texts, at72);
                    // A text drawn below the page's sizes is at the largest tenth of a point that
                    // keeps the space before the next text of its line, and on that text's baseline.
                    for (const DrawnText& a : texts) {
                        if (std::any_of(std::begin(reportSizes), std::end(reportSizes),
                                        [&](double size) { return std::abs(a.size - size) < 1e-6; }))
                            continue;
                        ++reportShrunk;
                        const DrawnText* next = nullptr;
                        for (const DrawnText& b : texts)
                            if (b.box.left() > a.box.left() && onOneLine(a, b)
                                && (!next || b.box.left() < next->box.left()))
                                next = &b;
                        ASSERT_NE(next, nullptr) << qPrintable(a.text);
                        EXPECT_NEAR(a.y, next->y, 0.05) << qPrintable(a.text) << " | " << qPrintable(next->text);
                        QFont larger = a.font;
                        larger.setPointSizeF(a.size + 0.1);
                        const QFontMetricsF metrics(larger, &at72);
                        EXPECT_GT(metrics.horizontalAdvance(a.text) + metrics.horizontalAdvance(QLatin1Char(' ')),
                                  next->box.left() - a.x)
                            << qPrintable(a.text);
                    }
                }
            }
    }
    EXPECT_TRUE(shell->messages.isEmpty()) << shell->messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(labelShrunk, 0) << "the ISO \u2206H header and the long values come close to their neighbours";
    EXPECT_GT(reportShrunk, 0) << "the Italian and Norwegian tolerance labels come close to their values";
}

namespace {

// Runs the test in progress again in a child run whose font configuration rejects Liberation
// Sans, with QV_LIBERATION_REJECTED set, and expects it to pass there. Qt reads the font
// configuration once, at start, so another configuration needs another run.
void expectPassesWithoutLiberation()
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
               "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
               "  <selectfont><rejectfont><pattern><patelt name=\"family\"><string>Liberation Sans</string>"
               "</patelt></pattern></rejectfont></selectfont>\n</fontconfig>\n");
    file.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    env.insert(QStringLiteral("QV_LIBERATION_REJECTED"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                             QString::fromLatin1(test->name()))});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << qPrintable(output);
}

} // namespace

// Without Liberation Sans (a font configuration that rejects it) the label draws Latin text
// in the face the report takes; checked in a child run under such a configuration.
TEST_F(ProofLabel, LabelAndReportTakeOneLatinFaceWithoutLiberation)
{
    if (qEnvironmentVariableIsSet("QV_LIBERATION_REJECTED")) {
        for (const HostFont& f : DynapdfMBS::installedFonts())
            ASSERT_NE(f.family, QStringLiteral("Liberation Sans")) << qPrintable(f.path);
        DynaPDFMBS_zarnet doc;
        doc.EnumHostFontsEx();
        ASSERT_TRUE(PdfReport::choosefonts(doc)) << "no Latin candidate but Liberation is installed";
        ASSERT_EQ(doc.SetFontEx(Languages::pdffontlatin, 0, 8, true, 39), 0);
        const QString reportFace = QFontInfo(doc.currentFont()).family();
        EXPECT_NE(reportFace, QStringLiteral("WenQuanYi Micro Hei"));
        const std::vector<DrawnText> drawn = draw(300);
        ASSERT_FALSE(drawn.empty());
        for (const DrawnText& d : drawn) {
            EXPECT_EQ(d.font.families().value(0).toStdString(), reportFace.toStdString()) << qPrintable(d.text);
            EXPECT_EQ(QFontInfo(d.font).family().toStdString(), reportFace.toStdString()) << qPrintable(d.text);
        }
        std::printf("the report's and the label's Latin face: %s\n", qPrintable(reportFace));
        return;
    }
    expectPassesWithoutLiberation();
}

namespace {

// Texts of different lines that come within a space of each other sideways keep the larger of
// their two spaces between them up and down: no text runs into the line above or below.
void expectASpaceBetweenLines(const std::vector<DrawnText>& drawn, const QPaintDevice& device)
{
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            const DrawnText& a = drawn[i];
            const DrawnText& b = drawn[j];
            if (onOneLine(a, b))
                continue;
            const double space = std::max(spaceOf(a, device), spaceOf(b, device));
            if (a.box.right() + space <= b.box.left() || b.box.right() + space <= a.box.left())
                continue;
            const bool aAbove = a.box.top() <= b.box.top();
            const DrawnText& upper = aAbove ? a : b;
            const DrawnText& lower = aAbove ? b : a;
            EXPECT_LE(upper.box.bottom() + space, lower.box.top())
                << qPrintable(upper.text) << " over " << qPrintable(lower.text) << ": "
                << lower.box.top() - upper.box.bottom() << " points apart";
        }
}

// The texts drawn before the page's picture, the a/b diagram (whose own texts follow it), keep
// their own space clear of it.
void expectClearOfThePicture(const ReportPage& page, const QPaintDevice& device)
{
    ASSERT_EQ(page.images.size(), 1u);
    const DrawnImage& picture = page.images.front();
    ASSERT_LE(picture.textsBefore, page.texts.size());
    for (size_t i = 0; i < picture.textsBefore; ++i) {
        const DrawnText& t = page.texts[i];
        const double space = spaceOf(t, device);
        EXPECT_FALSE(t.box.adjusted(-space, -space, space, space).intersects(picture.rect))
            << qPrintable(t.text) << " ends at x " << t.box.right() << ", the picture begins at x "
            << picture.rect.left();
    }
}

QString withoutWhiteSpace(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The longest names the fields take: 32 characters of company and proofer; the job field has
// no limit. A long standard's name and the longest date of the language (its long weekday and
// month names) complete the document block.
const QString longCompany = QStringLiteral("Lithografische Kunstanstalt Nord");
const QString longProofer = QStringLiteral("Epson Stylus Pro 7880 Proofing 1");
const QString job120 = QStringLiteral("Spring catalogue 2027 reprint for Lithografische Kunstanstalt, cover and "
                                      "inner pages, proof round three of five, ref A-0");
const QString job300 = job120 + QStringLiteral( " / second run on the new press with the customer's own paper, "
                                               "coated matt 115 g, compared against last year's approved proof "
                                               "and the contract proof, signed by production, ref B-747");

QString longDateIn(const QString& language)
{
    const QLocale locale(language);
    return locale.toString(QDate(2026, 9, 30), QLocale::LongFormat) + QStringLiteral(" : ")
           + locale.toString(QTime(23, 59), QLocale::ShortFormat);
}

} // namespace

// The document block with the longest names in every language, Pass and Fail: each value on its
// own row whole, a space clear of every other text and of the diagram; a value too wide for its
// room at 8 points on one line at the largest tenth of a point that keeps that space. With
// Liberation Sans, and again in a child run with DejaVu Sans.
TEST_F(ProofLabel, DocumentBlockValuesStayWholeOnTheirRowsClearOfTheDiagram)
{
    const bool liberation = !qEnvironmentVariableIsSet("QV_LIBERATION_REJECTED");
    if ((liberation && !QFont(QStringLiteral("Liberation Sans")).exactMatch())
        || !QFont(QStringLiteral("WenQuanYi Micro Hei")).exactMatch())
        GTEST_SKIP() << "the report's faces (fonts-liberation2, fonts-wqy-microhei) are not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(longCompany.size(), 32);
    ASSERT_EQ(longProofer.size(), 32);
    ASSERT_EQ(job120.size(), 120);
    ASSERT_EQ(job300.size(), 300);
    ASSERT_TRUE(installDiagramPicture(*shell));
    QTemporaryDir out;
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORT_PDF");   // a folder to look at them in
    const RecordingDevice at72(72, 595, 842);
    int fitted = 0;
    for (const char* language : everyLanguage) {
        ASSERT_TRUE(useLanguage(language));
        for (bool passed : {true, false})
            for (const QString& job : {job120, job300}) {
                SCOPED_TRACE(std::string(language) + (passed ? " Pass " : " Fail ") + std::to_string(job.size()));
                setLongValues(*main, passed);
                App::dateformat = 0;
                ColourManager::jobname = job;
                ColourManager::companyname = longCompany;
                ColourManager::currentprinter = longProofer;
                ColourManager::targetname = QStringLiteral("Offset coated v3 media wedge, 72 patches, ISO 12647-7");
                ColourManager::timeread = longDateIn(Languages::langcode);
                const QStringList values = {job, longCompany, longProofer, ColourManager::targetname,
                                            ColourManager::timeread};

                for (const ReportPage& page : drawReport(out.path())) {
                    expectASpaceBetweenTextsOnEachLine(page.texts, at72);
                    expectASpaceBetweenLines(page.texts, at72);
                    expectClearOfThePicture(page, at72);
                    QString all;
                    for (const DrawnText& t : page.texts)
                        all += t.text;
                    for (const QString& value : values)
                        EXPECT_TRUE(withoutWhiteSpace(all).contains(withoutWhiteSpace(value))) << qPrintable(value);
                    // A value drawn on one line below 8 points is at the largest tenth that keeps a
                    // space before the picture.
                    const double pictureLeft = page.images.empty() ? 0 : page.images.front().rect.left();
                    for (const DrawnText& t : page.texts) {
                        if (t.x != 80 || t.size >= 8 - 1e-6 || t.size <= 2 + 1e-6 || !values.contains(t.text))
                            continue;
                        ++fitted;
                        QFont larger = t.font;
                        larger.setPointSizeF(t.size + 0.1);
                        const QFontMetricsF metrics(larger, &at72);
                        EXPECT_GT(metrics.horizontalAdvance(t.text) + metrics.horizontalAdvance(QLatin1Char(' ')),
                                  pictureLeft - t.x)
                            << qPrintable(t.text);
                    }
                }

                const QString pdf = out.filePath(QStringLiteral("report-%1-%2-%3.pdf")
                                                     .arg(Languages::langcode, passed ? QStringLiteral("pass")
                                                                                      : QStringLiteral("fail"))
                                                     .arg(job.size()));
                writeReport(pdf);
                // In reading order; ligatures (DejaVu's "fi") read back as their letters.
                const QString read = Poppler::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
                const QString text = withoutWhiteSpace(read.normalized(QString::NormalizationForm_KC));
                ASSERT_FALSE(text.isEmpty());
                for (const QString& value : values)
                    EXPECT_TRUE(text.contains(withoutWhiteSpace(value))) << qPrintable(value);
                if (!keep.isEmpty())
                    QFile::copy(pdf, keep + QStringLiteral("/") + QFileInfo(pdf).fileName());
            }
    }
    EXPECT_TRUE(shell->messages.isEmpty()) << shell->messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(fitted, 0) << "the 120-character job name fits its room only below 8 points";
    if (liberation)
        expectPassesWithoutLiberation();
}

// A job name of thousands of characters, with a run longer than a line and no blank in it:
// lines at the smallest size inside the job's row, broken inside the run where it must be, the
// last ending in "…"; what is shown is the job name's beginning, whole up to there.
TEST_F(ProofLabel, AJobNameTooLongForItsRowEndsInAnEllipsisInsideTheRow)
{
    if (!QFont(QStringLiteral("Liberation Sans")).exactMatch())
        GTEST_SKIP() << "the report's Latin face (fonts-liberation2) is not installed";
    ASSERT_TRUE(installDiagramPicture(*shell));
    QString job = QStringLiteral("Reference ") + QString(400, QLatin1Char('x')) + QLatin1Char(' ');
    for (int round = 1; job.size() < 3000; ++round)
        job += QStringLiteral("proof round %1 of the spring catalogue, ").arg(round);
    setLongValues(*main, true);
    ColourManager::jobname = job;
    QTemporaryDir out;
    const RecordingDevice at72(72, 595, 842);
    const std::vector<ReportPage> pages = drawReport(out.path());
    ASSERT_FALSE(pages.empty());
    const ReportPage& page = pages.front();
    expectASpaceBetweenTextsOnEachLine(page.texts, at72);
    expectASpaceBetweenLines(page.texts, at72);
    expectClearOfThePicture(page, at72);

    // The job's row runs from y 774 to 786 on the page, 56 to 68 from its top.
    QStringList lines;
    for (const DrawnText& t : page.texts)
        if (t.x == 80 && t.box.top() >= 56 - 1e-6 && t.box.bottom() <= 68 + 1e-6) {
            EXPECT_NEAR(t.size, 2, 1e-6) << qPrintable(t.text);
            lines << t.text;
        }
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).startsWith(QString(10, QLatin1Char('x')))) << qPrintable(lines.at(1));
    EXPECT_TRUE(lines.at(1).endsWith(QLatin1Char('x'))) << "the run is broken inside where no blank is";
    ASSERT_TRUE(lines.last().endsWith(QStringLiteral("\u2026")));
    QString shown = withoutWhiteSpace(lines.join(QString()));
    shown.chop(1);
    EXPECT_TRUE(withoutWhiteSpace(job).startsWith(shown));
    EXPECT_GT(shown.size(), 400);
}

TEST_F(ProofLabel, LineEndsInTheVerdictStartNewLines)
{
    main->setResult("PassFail", QStringLiteral("Fail\\nsee report"));
    const std::vector<DrawnText> drawn = draw(300);
    ASSERT_GE(drawn.size(), 2u);
    const DrawnText& first = drawn[drawn.size() - 2];
    const DrawnText& second = drawn.back();
    EXPECT_EQ(first.text, QStringLiteral("Fail"));
    EXPECT_EQ(second.text, QStringLiteral("see report"));
    EXPECT_EQ(first.x, 645);
    EXPECT_EQ(second.x, 645);
    EXPECT_EQ(first.y, 287);
    EXPECT_GT(second.y, first.y + 26 * 300 / 72.0);   // at least the text size further down
}

TEST_F(ProofLabel, UnicodeNamesAreDrawnAsTyped)
{
    window->jobID->setText(QStringLiteral("校样 Ærø – №5"));
    ColourManager::companyname = QStringLiteral("Drückerei Süd 印刷");
    const std::vector<DrawnText> drawn = draw(300);
    EXPECT_EQ(drawn.at(0).text, QStringLiteral("校样 Ærø – №5"));
    EXPECT_EQ(drawn.at(3).text, QStringLiteral("Drückerei Süd 印刷"));
}

TEST_F(ProofLabel, PageSetupGate)
{
    RecordingDevice page(300, 2400, 3300);
    const QString stored = PageSetup::SetupString(*App::PS);
    ASSERT_GE(stored.size(), 20);
    const struct {
        QString pagesettings;
        bool pageSetupAnswer;
        bool printConfirmed;
        int pageSetupDialogs, printDialogs;
        bool printed;
        bool storedAfterwards;   // App::pagesettings holds the dialog's setup afterwards
    } cases[] = {
        {QString(19, QLatin1Char('x')), true, true, 1, 1, true, true},
        {QString(), true, true, 1, 1, true, true},
        {QString(19, QLatin1Char('x')), false, true, 1, 0, false, false},   // page setup cancelled
        {QString(20, QLatin1Char('x')), true, true, 0, 1, true, false},
        {stored, true, false, 0, 1, false, true},                            // print dialog cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.pagesettings));
        pageSetupDialogs = printDialogs = 0;
        page.engine().texts.clear();
        ColourManager::reportprinted = false;
        App::pagesettings = c.pagesettings;
        pageSetupAnswer = c.pageSetupAnswer;
        printTarget = c.printConfirmed ? &page : nullptr;
        window->printreport->click();
        EXPECT_EQ(pageSetupDialogs, c.pageSetupDialogs);
        EXPECT_EQ(printDialogs, c.printDialogs);
        EXPECT_EQ(ColourManager::reportprinted, c.printed);
        EXPECT_EQ(!page.engine().texts.empty(), c.printed);
        EXPECT_EQ(App::pagesettings, c.storedAfterwards ? stored : c.pagesettings);
        EXPECT_EQ(printwindowIfExists(), window);   // the window stays open
    }
}

TEST_F(ProofLabel, PrinterThatCannotStartCountsNothingAsPrinted)
{
    RecordingDevice page(300, 2400, 3300);
    page.engine().beginSucceeds = false;
    printTarget = &page;
    App::pagesettings = PageSetup::SetupString(*App::PS);
    window->printreport_Action();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_FALSE(ColourManager::reportprinted);
}

TEST_F(ProofLabel, PrintedToPdfInEnglishAndChinese)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("QV_KEEP_LABEL_PDF");   // a folder to look at them in
    for (const char* language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        if (QString::fromLatin1(language) == QStringLiteral("zh_CN")) {
            const QString texts = qEnvironmentVariable("QV_SOURCE_DIR")
                                  + QStringLiteral("/resources/package/Languages/zh_CN.lproj/texts.json");
            ASSERT_TRUE(Languages::loadTextsFile(texts));
            main->setResult("PassFail", Languages::getlang(Languages::lang_label_pass()));
        }
        const QString pdf = dir.filePath(QStringLiteral("label-%1.pdf").arg(QString::fromLatin1(language)));
        App::PS->setOutputFileName(pdf);
        App::pagesettings = PageSetup::SetupString(*App::PS);
        printTarget = App::PS.get();
        window->jobID->setText(QStringLiteral("Job 42 校样"));
        window->printreport_Action();
        EXPECT_TRUE(ColourManager::reportprinted);
        const QString text = Poppler::text(pdf);
        const QString signedText = Languages::getlang(Languages::lang_label_signed()).trimmed();
        const QString verdict = Languages::getlang(Languages::lang_label_pass());
        const QString version = Languages::getlang(Languages::lang_win_print_byzarnetsystemsltd_quorvanel())
                                + QStringLiteral("%1.%2.%3")
                                      .arg(App::MajorVersion())
                                      .arg(App::MinorVersion())
                                      .arg(App::BugVersion());
        EXPECT_TRUE(text.contains(verdict)) << qPrintable(text);
        EXPECT_TRUE(text.contains(signedText)) << qPrintable(text);
        EXPECT_TRUE(text.simplified().contains(version.simplified())) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("Job 42 校样"))) << qPrintable(text);
        if (!keep.isEmpty())
            QFile::copy(pdf, keep + QStringLiteral("/") + QFileInfo(pdf).fileName());
    }
}
