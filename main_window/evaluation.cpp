// The pass/fail evaluation of the main window: tolerance texts, the method and ISO notes,
// and, for a finished measurement, every criterion's value, colour, verdict and flag, the
// overall verdict and the suggestions after a failure.
#include "main_window/mainwindow.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/suggestions.h"

#include <QLabel>

#include <array>
#include <cmath>

namespace {

const QString toleranceMask = QStringLiteral("#.00");
const QString valueMask = QStringLiteral("-#.00");

// A tolerance fails a value that lies above it. A value that is not a number is not within
// any tolerance, so it fails as well.
bool fails(float tolerance, double value)
{
    return !(value <= static_cast<double>(tolerance));
}

// The means are summed in single precision, which can leave a mean a hair above a tolerance
// it equals (3.0000002 for 46 values whose mean is 3.00). A mean is judged at four decimals,
// two more than are shown, against the tolerance at four decimals: 3.0000002 passes 3.00,
// 3.0043 (shown "3.00") still fails it.
double atFourDecimals(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

bool meanFails(float tolerance, double mean)
{
    return !(atFourDecimals(mean) <= atFourDecimals(static_cast<double>(tolerance)));
}

// Shows a measured value in red when it failed, else in black.
void showValue(QLabel* label, double value, bool failed, const QString& mask)
{
    UiKit::setTextColour(label, failed ? UiKit::red : UiKit::black);
    UiKit::setText(label, NumberFormat::format(value, mask));
}

// Shows a criterion's verdict: Pass in black, Fail in red.
void showVerdict(QLabel* label, bool passed)
{
    UiKit::setTextColour(label, passed ? UiKit::black : UiKit::red);
    UiKit::setText(label, Languages::getlang(passed ? Languages::lang_label_pass() : Languages::lang_label_fail()));
}

} // namespace

void mainwindow::clearResults()
{
    for (QLabel* l : {PassFail, CyanDE, MagentaDE, YellowDE, BlackDE, paperDE, AverageDE, MaximumDE, primarypasslabel,
                      avepasslabel, paperpasslabel, maxpasslabel, primarydhlabelpass, greybalancedhlabelpass, CyanDH,
                      MagentaDH, YellowDH, BlackDH, greybalanceDH})
        l->clear();
}

void mainwindow::updatetolerances()
{
    namespace CM = ColourManager;

    // Tolerances in force, method and ISO 12647-7 note: every run.
    for (QLabel* l : {CyanTolerance, MagentaTolerance, YellowTolerance, BlackTolerance})
        UiKit::setText(l, NumberFormat::format(CM::PrimaryTolerance, toleranceMask));
    UiKit::setText(PaperTolerance, NumberFormat::format(CM::PaperTolerance, toleranceMask));
    UiKit::setText(AverageTolerance, NumberFormat::format(CM::AverageTolerance, toleranceMask));
    UiKit::setText(MaximumTolerance, NumberFormat::format(CM::MaximumTolerance, toleranceMask));

    const bool hueChecks = CM::useiso126477 && CM::chartisocompatible;
    if (hueChecks) {
        UiKit::setText(greybalanceDHTol, NumberFormat::format(CM::averagegreybalanceDHTolerance, toleranceMask));
        for (QLabel* l : {CyanDHTol, MagentaDHTol, YellowDHTol, BlackDHTol})
            UiKit::setText(l, NumberFormat::format(CM::maximumprimaryDHTolerance, toleranceMask));
    } else {
        for (QLabel* l : {greybalanceDHTol, CyanDHTol, MagentaDHTol, YellowDHTol, BlackDHTol})
            l->clear();
    }

    UiKit::setText(demethodlabel, CM::demethod.compare(QStringLiteral("de2000"), Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("\u2206E 2000")
                                      : QStringLiteral("\u2206E 76(ab)"));

    if (CM::chartisocompatible) {
        UiKit::setTextColour(tolmessage, UiKit::black);
        QString note = Languages::getlang(Languages::lang_win_main_isomessage_label());
        if (!CM::useiso126477)
            note += Languages::getlang(Languages::lang_win_main_isomessage_isodisabled());
        UiKit::setText(tolmessage, note);
    } else {
        UiKit::setTextColour(tolmessage, UiKit::red);
        UiKit::setText(tolmessage, Languages::getlang(Languages::lang_win_main_codetext_iso126477compliance()));
    }

    // Without a finished measurement of a chart that has patches there is nothing to judge.
    const int32_t patches = CM::numpatchesintarget;
    if (!CM::finished || patches <= 0 || !CM::colours) {
        clearResults();
        return;
    }
    const colourvalues& measured = *CM::colours;

    CM::cyandepassed = CM::magentadepassed = CM::yellowdepassed = CM::blackdepassed = true;
    CM::cyandhpassed = CM::magentadhpassed = CM::yellowdhpassed = CM::blackdhpassed = true;

    // Maximum and average over every patch of the chart, summed in single precision.
    float maximum = 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < patches; ++i) {
        const double d = measured.deltaE.at(i);
        if (maximum < d)
            maximum = static_cast<float>(d);
        sum = static_cast<float>(static_cast<double>(sum) + d);
        App::yield();
    }
    const float average = static_cast<float>(static_cast<double>(sum) / static_cast<double>(patches));

    const int32_t greyPatches = CM::numgreybalancepatches;
    if (greyPatches > 0) {
        float greySum = 0.0f;
        for (int32_t k = 0; k < greyPatches; ++k) {
            greySum = static_cast<float>(static_cast<double>(greySum)
                                         + measured.deltaH.at(CM::greypatchindex.at(k)));
            App::yield();
        }
        CM::averagegreybalanceDH = static_cast<float>(static_cast<double>(greySum) / static_cast<double>(greyPatches));
    }

    const double paper = measured.deltaE.at(CM::paperindex);
    CM::paperpassed = !fails(CM::PaperTolerance, paper);
    showValue(paperDE, paper, !CM::paperpassed, valueMask);

    CM::averagepassed = !meanFails(CM::AverageTolerance, average);
    showValue(AverageDE, average, !CM::averagepassed, valueMask);

    CM::maximumpassed = !fails(CM::MaximumTolerance, maximum);
    showValue(MaximumDE, maximum, !CM::maximumpassed, valueMask);

    struct Primary {
        int32_t index;
        QLabel* deltaE;
        bool& dePassed;
        QLabel* deltaH;
        bool& dhPassed;
    };
    const std::array<Primary, 4> primaries{{
        {CM::cyanindex, CyanDE, CM::cyandepassed, CyanDH, CM::cyandhpassed},
        {CM::magentaindex, MagentaDE, CM::magentadepassed, MagentaDH, CM::magentadhpassed},
        {CM::yellowindex, YellowDE, CM::yellowdepassed, YellowDH, CM::yellowdhpassed},
        {CM::blackindex, BlackDE, CM::blackdepassed, BlackDH, CM::blackdhpassed},
    }};

    CM::primarypassed = true;
    for (const Primary& p : primaries) {
        const double v = measured.deltaE.at(p.index);
        const bool failed = fails(CM::PrimaryTolerance, v);
        if (failed) {
            CM::primarypassed = false;
            p.dePassed = false;
        }
        showValue(p.deltaE, v, failed, valueMask);
    }

    if (hueChecks) {
        if (greyPatches > 0) {
            CM::greybalancedhpassed = !meanFails(CM::averagegreybalanceDHTolerance, CM::averagegreybalanceDH);
            showValue(greybalanceDH, CM::averagegreybalanceDH, !CM::greybalancedhpassed, toleranceMask);
        } else {
            // A chart without grey-balance patches has no grey balance to judge; the mean
            // of an earlier chart is not carried over.
            CM::greybalancedhpassed = true;
            CM::averagegreybalanceDH = 0.0f;
            greybalanceDH->clear();
        }
        CM::primarydhpassed = true;
        for (const Primary& p : primaries) {
            const double v = measured.deltaH.at(p.index);
            const bool failed = fails(CM::maximumprimaryDHTolerance, v);
            if (failed) {
                CM::primarydhpassed = false;
                p.dhPassed = false;
            }
            showValue(p.deltaH, v, failed, valueMask);
        }
        if (greyPatches > 0)
            showVerdict(greybalancedhlabelpass, CM::greybalancedhpassed);
        else
            greybalancedhlabelpass->clear();
        showVerdict(primarydhlabelpass, CM::primarydhpassed);
    } else {
        // The hue criteria do not apply: no value or verdict of an earlier run stays shown.
        CM::greybalancedhpassed = true;
        CM::primarydhpassed = true;
        for (QLabel* l : {greybalanceDH, CyanDH, MagentaDH, YellowDH, BlackDH, greybalancedhlabelpass, primarydhlabelpass})
            l->clear();
    }

    showVerdict(primarypasslabel, CM::primarypassed);
    showVerdict(avepasslabel, CM::averagepassed);
    showVerdict(maxpasslabel, CM::maximumpassed);
    showVerdict(paperpasslabel, CM::paperpassed);

    CM::passed = CM::primarypassed && CM::averagepassed && CM::maximumpassed && CM::paperpassed
                 && CM::greybalancedhpassed && CM::primarydhpassed;
    UiKit::setTextColour(PassFail, CM::passed ? UiKit::green : UiKit::red);
    UiKit::setText(PassFail, Languages::getlang(CM::passed ? Languages::lang_label_pass() : Languages::lang_label_fail()));

    CM::AverageDE = App::round2(average);
    CM::MaximumDE = App::round2(maximum);

    if (!CM::passed && CM::showsuggestions && !App::suggestionsclosed) {
        class suggestions* s = ::suggestions();
        s->show();
        const QString eol = QStringLiteral("\n");
        QString text;
        if (!CM::paperpassed)
            text += Languages::getlang(Languages::lang_sug_encode_1()) + eol
                    + Languages::getlang(Languages::lang_sug_encode_2()) + eol;
        if (!CM::averagepassed)
            text += Languages::getlang(Languages::lang_sug_encode_3()) + eol;
        if (!CM::maximumpassed)
            text += Languages::getlang(Languages::lang_sug_encode_4()) + eol;
        if (!CM::primarypassed)
            text += Languages::getlang(Languages::lang_sug_encode_5()) + eol;
        text += Languages::getlang(Languages::lang_sug_encode_6()) + QStringLiteral(" ") + CM::profilename + eol;
        text += Languages::getlang(Languages::lang_sug_encode_7()) + eol;
        UiKit::setText(s->suggestiontext, text);
    } else if (CM::passed && !App::suggestionsclosed) {
        ::suggestions()->close();
    }
}
