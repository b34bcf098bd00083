// The pass/fail evaluation on fixture measurements: values, colours, verdicts, flags and
// the suggestions window.
#include "../main_window_fixture.h"
#include "support/measured_chart.h"

#include <limits>

namespace {

namespace CM = ColourManager;
using MainWindowFixture::setChart;

const QColor red(255, 0, 0);
const QColor black(0, 0, 0);
const QColor green(0, 255, 0);

// The evaluation marks a label's verdict by setting the active WindowText colour, so that is the
// colour read here.
QColor colourOf(const QLabel* l)
{
    return l->palette().color(QPalette::Active, QPalette::WindowText);
}

class Evaluation : public MainWindowFixture::Test {
protected:
    // Each test starts from a passing evaluation and changes only what it checks. The overall
    // verdict, flags and suggestions window then follow from those changes.
    void SetUp() override
    {
        MainWindowFixture::Test::SetUp();
        w = openedMainWindow();
        // An ISO chart of 2 rows of 12 patches, grey balance at patches 11 to 13, and a
        // finished measurement that passes every criterion.
        setChart(12, 2);
        CM::chartisocompatible = true;
        CM::useiso126477 = true;
        CM::numgreybalancepatches = 3;
        // greypatchindex holds zero-based patch indices, so patches 10, 11 and 12 form the grey
        // balance.
        CM::greypatchindex.at(0) = 10;
        CM::greypatchindex.at(1) = 11;
        CM::greypatchindex.at(2) = 12;
        CM::profilename = QStringLiteral("ISO Coated v2 (ECI)");
        // The tests rely on the tolerances set here: primaries 5.00, paper 3.00, maximum 6.00,
        // mean grey-balance hue 1.50 and black hue 2.50. The average tolerance is 3.00, as
        // AverageIsTestedBeforeItIsRounded shows.
        TestSupport::setIsoTolerances();
        // Every deltaE of 1.0 and deltaH of 0.5 lies under its tolerance, so with no change every
        // criterion passes.
        for (int i = 0; i < 24; ++i) {
            CM::colours->deltaE[i] = 1.0;
            CM::colours->deltaH[i] = 0.5;
        }
        // Without finished set, updatetolerances empties the results instead of judging them, as
        // IncompleteMeasurementEmptiesTheResults shows.
        CM::finished = true;
    }

    // Values go through App::round2 so the stored number is the two-decimal value the window
    // displays. For example, 2.35f is stored as the rounded 2.35 that the tolerance comparison
    // must accept.
    void setDeltaE(int i, float v) { CM::colours->deltaE.at(i) = App::round2(v); }
    void setDeltaH(int i, float v) { CM::colours->deltaH.at(i) = App::round2(v); }
    // Controls are found by object name, so these strings must match the names in the main window.
    QLabel* label(const char* name) const { return control<QLabel>(w, name); }

    class mainwindow* w = nullptr;
};

TEST_F(Evaluation, PassingMeasurementShowsEveryValueAndPass)
{
    setDeltaE(0, 0.5f);  // paper
    setDeltaE(1, 4.2f);  // cyan
    setDeltaH(2, -1.25f); // magenta hue difference, shown with its sign
    w->updatetolerances();

    // Values below one are shown without a leading zero: 0.5 reads ".50".
    EXPECT_EQ(label("paperDE")->text(), QStringLiteral(".50"));
    EXPECT_EQ(label("CyanDE")->text(), QStringLiteral("4.20"));
    EXPECT_EQ(label("MagentaDH")->text(), QStringLiteral("-1.25"));
    // The maximum is taken over all 24 patches, here cyan's 4.20.
    EXPECT_EQ(label("MaximumDE")->text(), QStringLiteral("4.20"));
    // The grey-balance value is the mean of the hue differences at patches 10 to 12, all 0.5 here.
    EXPECT_EQ(label("greybalanceDH")->text(), QStringLiteral(".50"));
    for (const char* t : {"CyanTolerance", "MagentaTolerance", "YellowTolerance", "BlackTolerance"})
        EXPECT_EQ(label(t)->text(), QStringLiteral("5.00"));
    EXPECT_EQ(label("PaperTolerance")->text(), QStringLiteral("3.00"));
    EXPECT_EQ(label("MaximumTolerance")->text(), QStringLiteral("6.00"));
    EXPECT_EQ(label("greybalanceDHTol")->text(), QStringLiteral("1.50"));
    EXPECT_EQ(label("BlackDHTol")->text(), QStringLiteral("2.50"));
    EXPECT_EQ(label("demethodlabel")->text(), QStringLiteral("\u2206E 76(ab)"));
    EXPECT_EQ(label("tolmessage")->text(), QStringLiteral("Layout is ISO 12647-7 compliant"));
    EXPECT_EQ(colourOf(label("tolmessage")), black);
    for (const char* l : {"primarypasslabel", "avepasslabel", "maxpasslabel", "paperpasslabel", "primarydhlabelpass",
                          "greybalancedhlabelpass"}) {
        EXPECT_EQ(label(l)->text(), QStringLiteral("Pass")) << l;
        EXPECT_EQ(colourOf(label(l)), black);
    }
    EXPECT_EQ(label("PassFail")->text(), QStringLiteral("Pass"));
    // The individual verdict labels stay black on a pass, while the overall verdict turns green.
    EXPECT_EQ(colourOf(label("PassFail")), green);
    EXPECT_TRUE(CM::passed);
    EXPECT_FLOAT_EQ(CM::MaximumDE, 4.2f);
    EXPECT_FLOAT_EQ(CM::averagegreybalanceDH, 0.5f);
    EXPECT_EQ(suggestionsIfExists(), nullptr);
}

// The reports read the verdict, values and tolerances as the window shows them.
TEST_F(Evaluation, ResultTextIsWhatTheFieldShows)
{
    setDeltaE(1, 4.2f);
    setDeltaE(7, 6.5f); // over the maximum: a fail
    w->updatetolerances();
    // resultText returns the text of the named field as shown, so patch 7's 6.50 over the 6.00
    // maximum reads "Fail". An unknown name gives an empty string.
    EXPECT_EQ(w->resultText("PassFail"), QStringLiteral("Fail"));
    EXPECT_EQ(w->resultText("CyanDE"), QStringLiteral("4.20"));
    EXPECT_EQ(w->resultText("MaximumDE"), QStringLiteral("6.50"));
    EXPECT_EQ(w->resultText("greybalanceDHTol"), QStringLiteral("1.50"));
    EXPECT_EQ(w->resultText("nosuchfield"), QString());
}

TEST_F(Evaluation, ValueEqualToItsTolerancePasses)
{
    // 3.0 is exact in binary and 2.35 is not. Both must pass when the value equals the tolerance,
    // so the comparison cannot trip over the representation of 2.35.
    for (float v : {3.0f, 2.35f}) {
        CM::PaperTolerance = v;
        setDeltaE(0, v);
        w->updatetolerances();
        EXPECT_TRUE(CM::paperpassed) << v;
        EXPECT_EQ(colourOf(label("paperDE")), black);
        EXPECT_EQ(label("paperpasslabel")->text(), QStringLiteral("Pass"));
    }
    // One hundredth over the 2.35 tolerance fails, and the value itself turns red.
    setDeltaE(0, 2.36f);
    w->updatetolerances();
    EXPECT_FALSE(CM::paperpassed);
    EXPECT_EQ(colourOf(label("paperDE")), red);
}

TEST_F(Evaluation, AverageIsTestedBeforeItIsRounded)
{
    // 45 patches at 3.00 and one at 3.20 sum to 138.2. 138.2 / 46 is about 3.0043: it displays as
    // 3.00 but exceeds the 3.00 tolerance, so it must fail.
    setChart(23, 2); // 46 patches: 45 at 3.00 and one at 3.20 average about 3.0043
    for (int i = 0; i < 46; ++i)
        setDeltaE(i, 3.0f);
    setDeltaE(45, 3.2f);
    w->updatetolerances();
    EXPECT_EQ(label("AverageDE")->text(), QStringLiteral("3.00"));
    EXPECT_EQ(colourOf(label("AverageDE")), red);
    EXPECT_FALSE(CM::averagepassed);
    EXPECT_EQ(label("avepasslabel")->text(), QStringLiteral("Fail"));
    EXPECT_EQ(colourOf(label("avepasslabel")), red);
    // The stored average is the rounded 3.00, while the verdict was taken from the unrounded mean.
    EXPECT_FLOAT_EQ(CM::AverageDE, 3.0f);
    EXPECT_TRUE(CM::paperpassed); // 3.00 against 3.00
    EXPECT_EQ(label("PassFail")->text(), QStringLiteral("Fail"));
    EXPECT_EQ(colourOf(label("PassFail")), red);
}

// 26 * 2.50 + 20 * 3.65 = 138, and 138 / 46 = 3.00 exactly. For grey balance, 0.54 + 3 * 1.82 =
// 6.00, and 6.00 / 4 = 1.50. Summing in single precision lands just above each tolerance, yet both
// must pass.
TEST_F(Evaluation, MeansExactlyAtTheirToleranceAfterSinglePrecisionSumsPass)
{
    // 26 patches at 2.50 and 20 at 3.65: the mean is 3.00, summed in single precision
    // 3.0000002.
    setChart(23, 2);
    for (int i = 0; i < 46; ++i)
        setDeltaE(i, i < 26 ? 2.5f : 3.65f);
    // Four grey-balance patches, 0.54 and three at 1.82: the mean is 1.50, summed 1.5000001.
    CM::numgreybalancepatches = 4;
    for (int k = 0; k < 4; ++k) {
        CM::greypatchindex.at(k) = 10 + k;
        setDeltaH(10 + k, k == 0 ? 0.54f : 1.82f);
    }
    w->updatetolerances();
    // This guard keeps the test meaningful: if the sum stopped overshooting, the passes below
    // would prove nothing.
    ASSERT_GT(CM::averagegreybalanceDH, 1.5f);   // the sum really lands above the tolerance
    EXPECT_TRUE(CM::averagepassed);
    EXPECT_EQ(label("avepasslabel")->text(), QStringLiteral("Pass"));
    EXPECT_EQ(colourOf(label("AverageDE")), black);
    EXPECT_TRUE(CM::greybalancedhpassed);
    EXPECT_EQ(label("greybalancedhlabelpass")->text(), QStringLiteral("Pass"));
    EXPECT_EQ(colourOf(label("greybalanceDH")), black);
    EXPECT_EQ(label("PassFail")->text(), QStringLiteral("Pass"));

    // A tolerance that binary cannot hold exactly (2.30) is met by a mean of exactly 2.30.
    for (int i = 0; i < 46; ++i)
        setDeltaE(i, i < 23 ? 2.2f : 2.4f);
    // 23 * 2.2 + 23 * 2.4 = 105.8, and 105.8 / 46 = 2.30, equal to the new tolerance. 2.3f itself
    // is not exact in binary, yet the mean still passes.
    CM::AverageTolerance = 2.3f;
    w->updatetolerances();
    EXPECT_TRUE(CM::averagepassed);
}

TEST_F(Evaluation, SmallAndZeroValuesShowWithoutLeadingZero)
{
    // A zero value shows as ".00", and zero passes the average and maximum.
    for (int i = 0; i < 24; ++i)
        setDeltaE(i, 0.0f);
    w->updatetolerances();
    EXPECT_EQ(label("AverageDE")->text(), QStringLiteral(".00"));
    EXPECT_EQ(label("MaximumDE")->text(), QStringLiteral(".00"));
    EXPECT_TRUE(CM::averagepassed && CM::maximumpassed);
    setDeltaE(7, 0.5f);
    w->updatetolerances();
    EXPECT_EQ(label("MaximumDE")->text(), QStringLiteral(".50"));
}

TEST_F(Evaluation, ValueThatIsNotANumberFails)
{
    // A NaN deltaE at the paper patch fails paper. A NaN deltaH at patch 3 fails yellow's hue.
    // Because the average sums every deltaE, the average fails too. Each comparison must therefore
    // treat a NaN as a failure rather than letting it slip through.
    CM::colours->deltaE.at(0) = std::numeric_limits<double>::quiet_NaN();
    CM::colours->deltaH.at(3) = std::numeric_limits<double>::quiet_NaN();
    w->updatetolerances();
    EXPECT_FALSE(CM::paperpassed);
    EXPECT_FALSE(CM::yellowdhpassed);
    EXPECT_FALSE(CM::averagepassed); // the sum is not a number either
    EXPECT_EQ(colourOf(label("paperDE")), red);
    EXPECT_FALSE(CM::passed);
}

// Outside ISO 12647-7 mode and for a chart without ISO support the hue criteria do not
// apply: their tolerances, values and verdicts are emptied, including those of an earlier
// run, and a hue difference over its tolerance does not fail the proof.
TEST_F(Evaluation, HueCriteriaOnlyInIsoModeOnAnIsoChart)
{
    struct Case {
        bool iso;
        bool isoChart;
        const char* note;
        QColor noteColour;
    };
    // Each case turns off ISO mode, the ISO chart, or both. The note text and its colour differ
    // between ISO mode being off on an ISO chart and a chart without ISO support.
    const Case cases[] = {
        {false, true, "Layout is ISO 12647-7 compliant, but ISO 12647-7 checks disabled.", black},
        {true, false, "For ISO 12647-7 compliance, please use the Quorvanel ISO chart, or the FOGRA Mediawedge 2.0a", red},
        {false, false, "For ISO 12647-7 compliance, please use the Quorvanel ISO chart, or the FOGRA Mediawedge 2.0a", red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        CM::useiso126477 = true;
        CM::chartisocompatible = true;
        setDeltaH(1, 3.0f);
        // The first run establishes filled hue fields and a hue failure. The second run must then
        // show that these are emptied and no longer count.
        w->updatetolerances(); // an ISO run that fails cyan's hue
        ASSERT_EQ(label("primarydhlabelpass")->text(), QStringLiteral("Fail"));

        CM::useiso126477 = c.iso;
        CM::chartisocompatible = c.isoChart;
        w->updatetolerances();
        EXPECT_EQ(label("tolmessage")->text(), QString::fromUtf8(c.note));
        EXPECT_EQ(colourOf(label("tolmessage")), c.noteColour);
        for (const char* l : {"greybalanceDHTol", "CyanDHTol", "MagentaDHTol", "YellowDHTol", "BlackDHTol", "CyanDH",
                              "MagentaDH", "YellowDH", "BlackDH", "greybalanceDH", "primarydhlabelpass",
                              "greybalancedhlabelpass"})
            EXPECT_TRUE(label(l)->text().isEmpty()) << l;
        // The hue flags are set to passed, so the 3.0 cyan hue difference no longer fails the
        // overall verdict.
        EXPECT_TRUE(CM::primarydhpassed && CM::greybalancedhpassed && CM::cyandhpassed);
        EXPECT_TRUE(CM::passed);
        EXPECT_EQ(label("PassFail")->text(), QStringLiteral("Pass"));
    }
}

TEST_F(Evaluation, IsoChartWithoutGreyBalanceDoesNotJudgeAnEarlierMean)
{
    // A grey-balance mean above the 1.50 tolerance is left in place. With no grey-balance patches
    // it must not be judged, or this run would fail.
    CM::averagegreybalanceDH = 9.0f; // left by an earlier chart
    CM::numgreybalancepatches = 0;
    w->updatetolerances();
    EXPECT_TRUE(CM::greybalancedhpassed);
    EXPECT_TRUE(label("greybalanceDH")->text().isEmpty());
    EXPECT_TRUE(label("greybalancedhlabelpass")->text().isEmpty());
    EXPECT_EQ(label("primarydhlabelpass")->text(), QStringLiteral("Pass"));
    EXPECT_TRUE(CM::passed);
}

TEST_F(Evaluation, GreyBalanceMeanOverItsPatches)
{
    // (1 + 2 + 2) / 3 = 1.6667, shown as 1.67. It exceeds the 1.50 tolerance, so the grey balance
    // and the whole proof fail.
    setDeltaH(10, 1.0f);
    setDeltaH(11, 2.0f);
    setDeltaH(12, 2.0f); // mean 1.6667 over the tolerance of 1.5
    w->updatetolerances();
    EXPECT_NEAR(CM::averagegreybalanceDH, 5.0f / 3.0f, 1e-6);
    EXPECT_EQ(label("greybalanceDH")->text(), QStringLiteral("1.67"));
    EXPECT_EQ(colourOf(label("greybalanceDH")), red);
    EXPECT_FALSE(CM::greybalancedhpassed);
    EXPECT_EQ(label("greybalancedhlabelpass")->text(), QStringLiteral("Fail"));
    EXPECT_FALSE(CM::passed);
}

TEST_F(Evaluation, HueOnlyFailureSuggestsTheProfileAndRelinearising)
{
    // Patch 4 is black. A hue difference of 2.6 exceeds its 2.50 tolerance while its deltaE of 1.0
    // still passes.
    setDeltaH(4, 2.6f); // black's hue
    w->updatetolerances();
    EXPECT_FALSE(CM::blackdhpassed);
    EXPECT_TRUE(CM::blackdepassed);
    EXPECT_EQ(colourOf(label("BlackDH")), red);
    EXPECT_EQ(label("primarydhlabelpass")->text(), QStringLiteral("Fail"));
    EXPECT_EQ(label("primarypasslabel")->text(), QStringLiteral("Pass"));
    EXPECT_EQ(label("PassFail")->text(), QStringLiteral("Fail"));
    class suggestions* s = suggestionsIfExists();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    // A failure of hue alone adds no criterion line, only the closing lines about the profile and
    // relinearising.
    EXPECT_EQ(s->suggestiontext->text(),
              QStringLiteral("Check the reference profile of the proofing system is  ISO Coated v2 (ECI)\n"
                             "If the above suggestions have been done, then relinearise the proofing system. \n"
                             "If that doesn't fix the problem, then the proofer will need to be recalibrated\n"));
}

TEST_F(Evaluation, SuggestionLinesFollowTheFailedCriteria)
{
    const QString paper = QStringLiteral("Paper colour failed\nCheck that you are using Absolute Colormetric in your "
                                         "proofing to emulate the paper colour \n");
    const QString tail = QStringLiteral("Check the reference profile of the proofing system is  ISO Coated v2 (ECI)\n"
                                        "If the above suggestions have been done, then relinearise the proofing system. \n"
                                        "If that doesn't fix the problem, then the proofer will need to be recalibrated\n");
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString lines;
    };
    // Patch 0 at 3.5 is over the 3.00 paper tolerance. Patch 2 at 7.0 is over both the 6.00
    // maximum and the 5.00 primary tolerance, while the average (23 + 7) / 24 = 1.25 still passes.
    // All at 8.0 fail every deltaE criterion. The lines always appear in the order paper, average,
    // maximum, primary, then the closing lines.
    const std::vector<Case> cases = {
        {"paper only", [&] { setDeltaE(0, 3.5f); }, paper + tail},
        {"maximum and a primary", [&] { setDeltaE(2, 7.0f); },
         QStringLiteral("Maximum deltaE failed\nPrimary Tolerance failed\n") + tail},
        {"everything", [&] { for (int i = 0; i < 24; ++i) setDeltaE(i, 8.0f); },
         paper + QStringLiteral("Average deltaE failed\nMaximum deltaE failed\nPrimary Tolerance failed\n") + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling SetUp again restores the passing measurement, so each case starts without the
        // failures of the one before.
        SetUp();
        c.fail();
        w->updatetolerances();
        ASSERT_NE(suggestionsIfExists(), nullptr);
        EXPECT_EQ(suggestionsIfExists()->suggestiontext->text(), c.lines);
    }
}

TEST_F(Evaluation, SuggestionsOffNeitherShowsNorCloses)
{
    // With suggestions switched off, a failure opens no window. A window already open is neither
    // closed nor rewritten.
    CM::showsuggestions = false;
    setDeltaE(0, 3.5f);
    w->updatetolerances();
    EXPECT_EQ(suggestionsIfExists(), nullptr);

    class suggestions* s = suggestions(); // shown by an earlier run
    s->suggestiontext->setText(QStringLiteral("earlier"));
    w->updatetolerances();
    ASSERT_EQ(suggestionsIfExists(), s);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->suggestiontext->text(), QStringLiteral("earlier"));
}

TEST_F(Evaluation, PassClosesTheSuggestionsWindow)
{
    setDeltaE(0, 3.5f);
    w->updatetolerances();
    class suggestions* s = suggestionsIfExists();
    ASSERT_NE(s, nullptr);
    // The window's place is stored when a pass closes it, so the move must be read back from the
    // stored position.
    s->move(300, 200);
    EXPECT_TRUE(App::suggestionsopened);

    setDeltaE(0, 1.0f);
    w->updatetolerances();
    EXPECT_EQ(suggestionsIfExists(), nullptr);
    EXPECT_FALSE(App::suggestionsopened);
    EXPECT_EQ(Windowpositions::suggestleft, 300);
    EXPECT_EQ(Windowpositions::suggesttop, 200);

    // A pass closes it also when none was shown: a window is made and closed at once.
    Windowpositions::suggesttop = 5;
    // With no window open, the pass makes one, which moves top 5 down to the lower bound of 32,
    // and then closes it at once, storing that place.
    w->updatetolerances();
    EXPECT_EQ(suggestionsIfExists(), nullptr);
    EXPECT_EQ(Windowpositions::suggesttop, 32); // placed by its opening, stored by its closing
}

// Without a finished measurement, or with a chart of no patches, the results are emptied
// and the verdicts of the last filled run stay in force; colours are left as they were.
TEST_F(Evaluation, IncompleteMeasurementEmptiesTheResults)
{
    setDeltaE(0, 3.5f);
    w->updatetolerances();
    ASSERT_EQ(label("PassFail")->text(), QStringLiteral("Fail"));
    delete suggestionsIfExists();
    // The colour is kept so the loop can check that emptying the results leaves label colours
    // alone.
    const QColor paperColour = colourOf(label("paperDE"));

    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "not finished" : "no patches");
        if (variant == 0) {
            CM::finished = false;
        } else {
            CM::finished = true;
            CM::numpatchesintarget = 0;
        }
        // The changed tolerance must still appear, showing that tolerance fields are refreshed
        // even when results are not.
        CM::PrimaryTolerance = 4.0f;
        w->updatetolerances();
        for (const char* l : {"PassFail", "CyanDE", "MagentaDE", "YellowDE", "BlackDE", "paperDE", "AverageDE",
                              "MaximumDE", "primarypasslabel", "avepasslabel", "paperpasslabel", "maxpasslabel",
                              "primarydhlabelpass", "greybalancedhlabelpass", "CyanDH", "MagentaDH", "YellowDH",
                              "BlackDH", "greybalanceDH"})
            EXPECT_TRUE(label(l)->text().isEmpty()) << l;
        EXPECT_EQ(colourOf(label("paperDE")), paperColour);
        EXPECT_EQ(label("CyanTolerance")->text(), QStringLiteral("4.00")); // tolerances stay current
        // The failed verdict from the run above stays in force because no new judgement is made.
        EXPECT_FALSE(CM::passed);
        EXPECT_FALSE(CM::paperpassed);
        EXPECT_EQ(suggestionsIfExists(), nullptr);
    }
}

TEST_F(Evaluation, MethodLabelNamesTheFormulaInForce)
{
    // The label follows demethod on each update: "DE2000" names the 2000 formula, and "deab" names
    // 76(ab).
    CM::demethod = QStringLiteral("DE2000");
    w->updatetolerances();
    EXPECT_EQ(label("demethodlabel")->text(), QStringLiteral("\u2206E 2000"));
    CM::demethod = QStringLiteral("deab");
    w->updatetolerances();
    EXPECT_EQ(label("demethodlabel")->text(), QStringLiteral("\u2206E 76(ab)"));
}

} // namespace
