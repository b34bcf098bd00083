/*
 * Tests the application's utility functions: resetting shared settings, rounding to two places,
 * making file names legal, building resource paths, waiting with delay and filetimeout, clearing
 * measurements, chart file types with their pictures, and reading tolerance texts under different
 * locales. Many tests work on static state of App, ColourManager, Windows, Images and the platform
 * clock. The tests that install a clock handler, window hooks or a default locale clear them again
 * before returning, so later tests see the usual behaviour.
 */
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/tolerancetext.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/tolerance_notations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

TEST(AppUtilities, InitialProperties)
{
    // Changed first, so the resets have to put each back.
    App::infovisible = App::openpdf = App::upgradeclosed = false;
    App::calibclosed = App::setdefaultsvisible = true;
    App::dateformat = 2;
    App::windowtoopen = QStringLiteral("setdefaultswindow");
    Windowpositions::suggesttop = 500;
    App::resetProperties();
    Windowpositions::reset();
    EXPECT_EQ(Windowpositions::suggesttop, 0);
    EXPECT_TRUE(App::infovisible);
    EXPECT_TRUE(App::openpdf);
    EXPECT_TRUE(App::upgradeclosed);
    EXPECT_FALSE(App::calibclosed || App::setdefaultsvisible || App::suggestionsclosed || App::reopeninfo);
    EXPECT_EQ(App::dateformat, 0);
    EXPECT_EQ(App::i1status, 0);
    EXPECT_TRUE(App::pagesettings.isEmpty());
    EXPECT_TRUE(App::windowtoopen.isEmpty());
}

TEST(AppUtilities, Round2Table)
{
    // The table expects results from the stored float, not the decimal typed: 2.675f is held just
    // below 2.675 and gives 2.67, 12.345f just above and gives 12.35, and 1.005f just below and
    // gives 1.0. EXPECT_EQ compares the floats exactly.
    const struct { float in, out; } cases[] = {
        {59.996f, 60.0f}, {-2.345f, -2.35f}, {2.675f, 2.67f}, {12.345f, 12.35f}, {1.005f, 1.0f}, {3.0043f, 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App::round2(c.in), c.out) << c.in;
}

TEST(AppUtilities, LegaliseFileNameTable)
{
    // Each listed punctuation sign, the extension's dot included, becomes one underscore: "(ECI)
    // 300%.icc" turns into "_ECI_ 300__icc". Letters with accents, spaces, hyphens, double quotes
    // and apostrophes pass unchanged, and an empty name stays empty.
    const struct { const char* in; const char* out; } cases[] = {
        {"ISO Coated v2 (ECI) 300%.icc", "ISO Coated v2 _ECI_ 300__icc"},
        {"Plain name - with hyphen", "Plain name - with hyphen"},
        {"", ""},
        {"\u00a3", "_"},
        {"a/b\\c:d*e?f<g>h|i@j{k}l[m]n,o.p+q=r$s%t^u&v~w`x;y", "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y"},
        {"Caf\u00e9 \"quoted\" it's", "Caf\u00e9 \"quoted\" it's"},
        {"..", "__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App::legalisefilename(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AppUtilities, GetResourcesNamesAnItemWhetherOrNotItExists)
{
    TestSupport::TempEnvironment env;
    // about.bmp is never written into the temporary resource folder, yet its path still comes
    // back, and the second argument does not change it.
    EXPECT_EQ(App::getresources(QStringLiteral("about.bmp"), QStringLiteral("anything")),
              env.resources() + QStringLiteral("/about.bmp"));
}

TEST(AppUtilities, DelayWaitsMoreThanTheSpanAndRunsTheEventLoop)
{
    // The clock moves on a tenth of a second with each tick of a timer, so the second passes
    // only while delay runs the event loop.
    double now = 0;
    // now counts microseconds, so 100000 is a tenth of a second and 1000000 is one second.
    Platform::clockHandler = [&now] { return now; };
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        now += 100000.0;
    });
    timer.start(1);
    App::delay(1);
    timer.stop();
    // Cleared so that later code reads the real clock again.
    Platform::clockHandler = nullptr;
    // Ten ticks reach exactly 1000000, which the strict check rejects, so at least eleven ticks
    // must have run inside delay.
    EXPECT_GT(now, 1000000.0);
    EXPECT_GT(ticks, 10);

    // No span: back at the first look at the clock, which moves 0.4 s each time it is read.
    TestSupport::SteppingClock clock(400000.0);
    App::delay(0);
    // Two reads allow the start time and one comparison; a wait that went round again would read
    // more.
    EXPECT_LE(clock.reads(), 2);
}

TEST(AppUtilities, FileTimeoutReturnsAtOnceForAReadableFileAndFalseAfterTheTime)
{
    TestSupport::TempEnvironment env;
    const QString path = env.root() + QStringLiteral("/ready.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    {
        // The clock moves 0.4 s each time it is read: a look more than the first would show.
        TestSupport::SteppingClock clock(400000.0);
        EXPECT_TRUE(App::filetimeout(path, 2.0));
        EXPECT_LE(clock.reads(), 2);
    }
    {
        // Steps of 0.01 s: the 0.3 s limit is first passed on a read between 0.3 and 0.4 s, which
        // the two checks below bound.
        TestSupport::SteppingClock clock(10000.0);
        EXPECT_FALSE(App::filetimeout(env.root() + QStringLiteral("/never.txt"), 0.3));
        EXPECT_GT(clock.now(), 300000.0);   // it gave up only after the time
        EXPECT_LT(clock.now(), 400000.0);   // and soon after
    }
    // A file that appears while waiting is found: made when the clock passes 0.1 s.
    const QString later = env.root() + QStringLiteral("/later.txt");
    TestSupport::SteppingClock clock(10000.0);
    // Called with each clock reading; the file is created once, on the first reading past 0.1 s.
    clock.onRead = [&](double t) {
        if (t > 100000.0 && !QFile::exists(later)) {
            QFile g(later);
            g.open(QIODevice::WriteOnly);
        }
    };
    EXPECT_TRUE(App::filetimeout(later, 2.0));
    // Found within the next tenth of a second, that is within about ten further reads at 0.01 s
    // each.
    EXPECT_LT(clock.now(), 200000.0);
}

TEST(AppUtilities, ResetMeasurementsClearsFlagsAndKeepsValues)
{
    ColourManager::initialise();
    ColourManager::colours = std::make_unique<colourvalues>();
    ColourManager::targetnumrows = 3;
    ColourManager::finished = true;
    ColourManager::currentrow = 4;
    // Indices 0 to 72 inclusive, 73 patches, are all set so that each can be checked after the
    // reset.
    for (int i = 0; i <= 72; ++i) {
        ColourManager::colours->active[i] = true;
        ColourManager::colours->L[i] = 40 + i;
    }
    ShellTest::FakeMainWindow window;
    bool suggestionsShown = true;
    int hides = 0;
    // These hooks send the reset's window calls to the fake window and to the local counters.
    Windows::mainwindow = [&]() -> MainWindowServices* { return &window; };
    Windows::suggestionsVisible = [&] { return suggestionsShown; };
    Windows::hideSuggestions = [&] { suggestionsShown = false; ++hides; };

    App::resetmeasurements();
    for (int i = 0; i <= 72; ++i) {
        EXPECT_FALSE(ColourManager::colours->active[i]);
        EXPECT_EQ(ColourManager::colours->L[i], 40 + i);
    }
    EXPECT_FALSE(ColourManager::finished);
    EXPECT_EQ(ColourManager::currentrow, 4);
    EXPECT_FALSE(window.printEnabled);
    EXPECT_EQ(window.erasingRefreshes, 1);
    EXPECT_EQ(hides, 1);

    App::resetmeasurements();   // a hidden suggestions window stays hidden
    EXPECT_EQ(hides, 1);

    // Hooks and colour state are put back so that later tests start from the defaults.
    ShellTest::clearWindowHooks();
    ColourManager::initialise();
}

TEST(AppUtilities, FileTypesAndPictures)
{
    ChartTypes::Initialize();
    EXPECT_EQ(ChartTypes::Pdf().name, QStringLiteral("pdf"));
    EXPECT_EQ(ChartTypes::Pdf().macType, QStringLiteral("TEXT"));
    EXPECT_EQ(ChartTypes::Pdf().macCreator, QStringLiteral("LMAN"));
    EXPECT_EQ(ChartTypes::pICCProfile.filter(), QStringLiteral("ICCProfile (*.icm *.icc)"));

    TestSupport::TempEnvironment env;
    // Cleared first, so that a picture loaded by an earlier test cannot change the null checks
    // below.
    Images::about = Images::eyeonecalibrated = Images::eyeonemeasure = QImage();
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Only this picture is written, as a BMP in the temporary resource folder.
    ASSERT_TRUE(img.save(env.resources() + QStringLiteral("/eyeonemeasure.bmp"), "BMP"));
    App::loadimages();   // the other two are missing: left unset, no message
    EXPECT_TRUE(Images::about.isNull());
    EXPECT_TRUE(Images::eyeonecalibrated.isNull());
    ASSERT_FALSE(Images::eyeonemeasure.isNull());
    EXPECT_EQ(Images::eyeonemeasure.size(), QSize(8, 6));
}

} // namespace

TEST(ToleranceText, ReadAsTypedOrRefused)
{
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German);
    struct Case {
        const char* text;
        const QLocale* locale;
        std::optional<double> value;
    };
    // Zero, negatives, infinity, NaN and values that overflow or underflow a float are refused.
    // Only the locale's own decimal sign is accepted, so "2.5" fails under German and "2,5" under
    // C, and group separators such as "1,000" are refused.
    const Case cases[] = {
        {"2.5", &c, 2.5},       {" 6 ", &c, 6.0},      {"2,5", &german, 2.5},  {"0.01", &c, 0.01},
        {".50", &c, 0.5},       {"abc", &c, {}},       {"", &c, {}},           {"0", &c, {}},
        {"-1", &c, {}},         {"-0", &c, {}},        {"inf", &c, {}},        {"nan", &c, {}},
        {"1e39", &c, {}},       // infinite as a Single
        {"1e-50", &c, {}},      // 0 as a Single
        {"2.5", &german, {}},   {"2,5", &c, {}},       {"1,000", &c, {}},      {"1.000", &german, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(toleranceValue(QString::fromLatin1(t.text), *t.locale), t.value);
    }
    for (const TestSupport::ToleranceNotation& n : TestSupport::toleranceNotations()) {
        SCOPED_TRACE(std::string(n.locale) + " " + n.text.toStdString());
        const QLocale locale(QString::fromLatin1(n.locale));
        // Stops the loop if the system does not know the named locale and gave back a different
        // one.
        ASSERT_EQ(locale.name(), QString::fromLatin1(n.locale));
        EXPECT_EQ(toleranceValue(n.text, locale), n.value);
        // The same under the locale in force, as the windows read it.
        QLocale::setDefault(locale);
        // -1 marks the store as untouched: a refused text must leave it alone, and an accepted one
        // must hold the value as a float.
        float stored = -1.0f;
        EXPECT_EQ(parseTolerance(n.text, &stored), n.value.has_value());
        EXPECT_EQ(stored, n.value ? static_cast<float>(*n.value) : -1.0f);
    }
    // The C locale is restored as the default so that later tests parse as before.
    QLocale::setDefault(QLocale::c());
}
