// The pass/fail evaluation of the main window: tolerance texts, the method and ISO notes,
// and, for a finished measurement, every criterion's value, colour, verdict and flag, the
// overall verdict and the suggestions after a failure.
#include "main_window/mainwindow.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/evaluation.h"
#include "colour_engine/rowreading.h"
#include "localisation/languages.h"
#include "main_window/suggestions.h"

#include <QLabel>

#include <array>

namespace {

const QString toleranceMask = QStringLiteral("#.00");
const QString valueMask = QStringLiteral("-#.00");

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

// Empties every measured value and every criterion's and the overall verdict, leaving the
// tolerance, method and ISO labels alone; used when there is no finished measurement to judge.
void mainwindow::clearResults()
{
    for (QLabel* l : {PassFail, CyanDE, MagentaDE, YellowDE, BlackDE, paperDE, AverageDE, MaximumDE, primarypasslabel,
                      avepasslabel, paperpasslabel, maxpasslabel, primarydhlabelpass, greybalancedhlabelpass, CyanDH,
                      MagentaDH, YellowDH, BlackDH, greybalanceDH})
        l->clear();
}

// Writes the tolerance, method and ISO texts on every call, then either clears the results or
// evaluates the finished measurement, storing the verdicts in ColourManager and showing them.
void mainwindow::updatetolerances()
{
    namespace CM = ColourManager;

    // Tolerances in force, method and ISO 12647-7 note: every run.
    for (QLabel* l : {CyanTolerance, MagentaTolerance, YellowTolerance, BlackTolerance})
        UiKit::setText(l, NumberFormat::format(CM::PrimaryTolerance, toleranceMask));
    UiKit::setText(PaperTolerance, NumberFormat::format(CM::PaperTolerance, toleranceMask));
    UiKit::setText(AverageTolerance, NumberFormat::format(CM::AverageTolerance, toleranceMask));
    UiKit::setText(MaximumTolerance, NumberFormat::format(CM::MaximumTolerance, toleranceMask));

    // Decided once and used twice: for the ΔH tolerances shown here and as in.hueCriteria below,
    // so the shown tolerances and the judged criteria always agree.
    const bool hueChecks = ProofEvaluation::hueCriteriaApply(CM::useiso126477, CM::chartisocompatible);
    if (hueChecks) {
        UiKit::setText(greybalanceDHTol, NumberFormat::format(CM::averagegreybalanceDHTolerance, toleranceMask));
        for (QLabel* l : {CyanDHTol, MagentaDHTol, YellowDHTol, BlackDHTol})
            UiKit::setText(l, NumberFormat::format(CM::maximumprimaryDHTolerance, toleranceMask));
    } else {
        for (QLabel* l : {greybalanceDHTol, CyanDHTol, MagentaDHTol, YellowDHTol, BlackDHTol})
            l->clear();
    }

    // Any method other than ΔE 2000 is labelled ΔE 76(ab).
    UiKit::setText(demethodlabel, RowReading::methodNamed(CM::demethod) == RowReading::Method::deltaE2000
                                      ? QStringLiteral("\u2206E 2000")
                                      : QStringLiteral("\u2206E 76(ab)"));

    if (CM::chartisocompatible) {
        UiKit::setTextColour(tolmessage, UiKit::black);
        QString note = Languages::getlang(Languages::lang_win_main_isomessage_label());
        // The disabled-ISO note is appended to the ISO note only for a compatible chart; an
        // incompatible chart shows the compliance warning in red instead.
        if (!CM::useiso126477)
            note += Languages::getlang(Languages::lang_win_main_isomessage_isodisabled());
        UiKit::setText(tolmessage, note);
    } else {
        UiKit::setTextColour(tolmessage, UiKit::red);
        UiKit::setText(tolmessage, Languages::getlang(Languages::lang_win_main_codetext_iso126477compliance()));
    }

    // Without a finished measurement of a chart that has patches there is nothing to judge.
    const int32_t patches = CM::numpatchesintarget;
    // This guard also keeps the dereference of CM::colours below from ever meeting a null pointer.
    if (!CM::finished || patches <= 0 || !CM::colours) {
        clearResults();
        return;
    }
    const colourvalues& measured = *CM::colours;

    ProofEvaluation::Input in;
    in.deltaE = measured.deltaE;
    in.deltaH = measured.deltaH;
    in.patches = patches;
    in.paperIndex = CM::paperindex;
    in.primaryIndex = {CM::cyanindex, CM::magentaindex, CM::yellowindex, CM::blackindex};
    // Takes the first numgreybalancepatches entries of greypatchindex; at() throws when that count
    // exceeds the list's size.
    for (int32_t k = 0; k < CM::numgreybalancepatches; ++k)
        in.greyPatchIndex.push_back(CM::greypatchindex.at(static_cast<size_t>(k)));
    in.tolerances = CM::tolerancesInForce();
    in.hueCriteria = hueChecks;
    // The stored grey-balance ΔH goes in, and the result's value is written back over it below, so
    // each run sees the previous run's figure.
    in.previousGreyBalanceDH = CM::averagegreybalanceDH;
    const ProofEvaluation::Result r = ProofEvaluation::evaluate(in).value();

    // The flags are stored in ColourManager before any label changes, so the results reach other
    // code even though they are only displayed further down.
    CM::averagegreybalanceDH = r.greyBalanceDH;
    CM::paperpassed = r.paperPassed;
    CM::averagepassed = r.averagePassed;
    CM::maximumpassed = r.maximumPassed;
    CM::primarypassed = r.primaryPassed;
    CM::greybalancedhpassed = r.greyBalancePassed;
    CM::primarydhpassed = r.primaryDHPassed;
    CM::passed = r.passed;

    // Cyan, magenta, yellow, black: each one's flags and labels.
    struct Primary {
        bool& dePassed;
        bool& dhPassed;
        QLabel* deltaE;
        QLabel* deltaH;
    };
    const std::array<Primary, 4> primaries{{
        {CM::cyandepassed, CM::cyandhpassed, CyanDE, CyanDH},
        {CM::magentadepassed, CM::magentadhpassed, MagentaDE, MagentaDH},
        {CM::yellowdepassed, CM::yellowdhpassed, YellowDE, YellowDH},
        {CM::blackdepassed, CM::blackdhpassed, BlackDE, BlackDH},
    }};
    for (size_t p = 0; p < primaries.size(); ++p) {
        primaries[p].dePassed = r.primaryDEPassed.at(p);
        primaries[p].dhPassed = r.primaryDHPassedEach.at(p);
    }

    // Each value turns red when its own criterion failed, e.g. a paper ΔE with paperPassed false
    // is red while the average may stay black.
    showValue(paperDE, r.paper, !r.paperPassed, valueMask);
    showValue(AverageDE, r.average, !r.averagePassed, valueMask);
    showValue(MaximumDE, r.maximum, !r.maximumPassed, valueMask);
    for (size_t p = 0; p < primaries.size(); ++p)
        showValue(primaries[p].deltaE, r.primaryDE.at(p), !r.primaryDEPassed.at(p), valueMask);

    if (hueChecks) {
        // Without grey-balance patches, the grey-balance value and verdict are cleared while the
        // primaries' ΔH values are still shown.
        if (r.hasGreyBalance)
            showValue(greybalanceDH, r.greyBalanceDH, !r.greyBalancePassed, toleranceMask);
        else
            greybalanceDH->clear();
        for (size_t p = 0; p < primaries.size(); ++p)
            showValue(primaries[p].deltaH, r.primaryDH.at(p), !r.primaryDHPassedEach.at(p), valueMask);
        if (r.hasGreyBalance)
            showVerdict(greybalancedhlabelpass, r.greyBalancePassed);
        else
            greybalancedhlabelpass->clear();
        // primarydhlabelpass shows the combined primary ΔH verdict, while each primary's own ΔH
        // result only colours its value.
        showVerdict(primarydhlabelpass, r.primaryDHPassed);
    } else {
        // The hue criteria do not apply: no value or verdict of an earlier run stays shown.
        for (QLabel* l : {greybalanceDH, CyanDH, MagentaDH, YellowDH, BlackDH, greybalancedhlabelpass, primarydhlabelpass})
            l->clear();
    }

    showVerdict(primarypasslabel, r.primaryPassed);
    showVerdict(avepasslabel, r.averagePassed);
    showVerdict(maxpasslabel, r.maximumPassed);
    showVerdict(paperpasslabel, r.paperPassed);

    // The overall verdict is green when passed, unlike the per-criterion verdicts, which are shown
    // in black.
    UiKit::setTextColour(PassFail, CM::passed ? UiKit::green : UiKit::red);
    UiKit::setText(PassFail, Languages::getlang(CM::passed ? Languages::lang_label_pass() : Languages::lang_label_fail()));

    CM::AverageDE = r.averageDE;
    CM::MaximumDE = r.maximumDE;

    // Suggestions appear only after a failure, with showsuggestions set and App::suggestionsclosed
    // false; a failure with showsuggestions off leaves the window as it was.
    if (!CM::passed && CM::showsuggestions && !App::suggestionsclosed) {
        class suggestions* s = ::suggestions();
        s->show();
        const QString eol = QStringLiteral("\n");
        QString text;
        // Lines follow the order of r.suggestions, each ending in a line end; a paper failure adds
        // two lines, e.g. paper then maximum gives lang_sug_encode_1, 2 and 4.
        for (ProofEvaluation::Suggestion suggestion : r.suggestions) {
            switch (suggestion) {
            case ProofEvaluation::Suggestion::paper:
                text += Languages::getlang(Languages::lang_sug_encode_1()) + eol
                        + Languages::getlang(Languages::lang_sug_encode_2()) + eol;
                break;
            case ProofEvaluation::Suggestion::average:
                text += Languages::getlang(Languages::lang_sug_encode_3()) + eol;
                break;
            case ProofEvaluation::Suggestion::maximum:
                text += Languages::getlang(Languages::lang_sug_encode_4()) + eol;
                break;
            case ProofEvaluation::Suggestion::primary:
                text += Languages::getlang(Languages::lang_sug_encode_5()) + eol;
                break;
            }
        }
        // The profile line and the closing line are always appended, even when r.suggestions is
        // empty.
        text += Languages::getlang(Languages::lang_sug_encode_6()) + QStringLiteral(" ") + CM::profilename + eol;
        text += Languages::getlang(Languages::lang_sug_encode_7()) + eol;
        UiKit::setText(s->suggestiontext, text);
    } else if (CM::passed && !App::suggestionsclosed) {
        ::suggestions()->close();
    }
}
