// The report's patch table: per patch the reference CMYK and Lab values, the reference and
// measured swatches, the measured Lab value, its ∆H (ISO mode) and its ∆E.
#include "reports/pdfreport.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/evaluation.h"
#include "localisation/languages.h"

#include <cmath>

namespace PdfReport {

// Draws one row per patch index from first to last inclusive, the first at y 568 and each next one
// 12 points lower, so 46 rows from 0 to 45 end at 568 - 45 × 12 = 28; i is also the index into
// both tables and must be one they hold.
void drawpatchtable(DynaPDFMBS_zarnet& doc, int32_t first, int32_t last)
{
    namespace CM = ColourManager;
    using Languages::getlang;
    const QString& font = Languages::pdffont;
    const QString center = QStringLiteral("center");
    const uint32_t band = DynapdfMBS::RGB(250, 250, 250);
    // One flag decides both the ∆H column head and each row's ∆H value, so heads and cells stay in
    // step.
    const bool iso = ProofEvaluation::hueCriteriaApply(CM::useiso126477, CM::chartisocompatible);

    // Column heads.
    selectfont(doc, font, 8);
    showtextboxed(doc, getlang(Languages::lang_label_C()), 48, 580, 20, 8, center);
    showtextboxed(doc, getlang(Languages::lang_label_M()), 68, 580, 20, 8, center);
    showtextboxed(doc, getlang(Languages::lang_label_Y()), 88, 580, 20, 8, center);
    showtextboxed(doc, getlang(Languages::lang_label_K()), 108, 580, 20, 8, center);
    showtextboxed(doc, getlang(Languages::lang_win_print_codetext_referencelab()), 170, 580, 90, 8, center);
    showtextboxed(doc, getlang(Languages::lang_win_print_codetext_measuredlab()), 370, 580, 90, 8, center);
    // The ∆H head and the ∆E method name are drawn in the Latin font; the report font comes back
    // for the rows.
    selectfont(doc, Languages::pdffontlatin, 8);
    if (iso)
        showtextboxed(doc, QStringLiteral("∆H"), 495, 580, 90, 8, QStringLiteral("left"));
    showtextboxed(doc, CM::demethodtext(), 530, 580, 90, 8, QStringLiteral("left"));
    selectfont(doc, font, 8);

    // The reference table gives the CMYK and reference Lab values, the measured one the Lab, ∆H
    // and ∆E values; a missing table is an empty one.
    const colourvalues& t = table(true);
    const colourvalues& m = table(false);
    int32_t y = 568;
    for (int32_t i = first; i <= last; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Even indexes get a light band from y - 3, 12 high, behind the row's text; the band sets
        // both fill and stroke, so black is set again before drawing text.
        if (i % 2 == 0) {
            doc.SetFillColor(band);
            doc.SetStrokeColor(band);
            doc.Rectangle(20, y - 3, 575.28, 12, DynapdfMBS::FillModeFillStroke);
        }
        doc.SetFillColor(black);
        doc.SetStrokeColor(black);
        showvaluefitted(doc, NumberFormat::plain(t.cyan.at(k)), 40, y, 20, 8);
        showvaluefitted(doc, NumberFormat::plain(t.magenta.at(k)), 60, y, 20, 8);
        showvaluefitted(doc, NumberFormat::plain(t.yellow.at(k)), 80, y, 20, 8);
        showvaluefitted(doc, NumberFormat::plain(t.black.at(k)), 100, y, 20, 8);
        drawlabvalue(doc, 150, y, t.L.at(k), t.a.at(k), t.b.at(k));
        // Reference swatch at 300, measured at 318: 16-point boxes 2 points apart.
        drawpdfbox(doc, 300, y - 3, i, true);
        drawpdfbox(doc, 318, y - 3, i, false);
        drawlabvalue(doc, 350, y, m.L.at(k), m.a.at(k), m.b.at(k));
        if (iso)
            showvaluefitted(doc, NumberFormat::format(m.deltaH.at(k), u"0.00"), 470, y, 40, 8);
        showvaluefitted(doc, NumberFormat::format(m.deltaE.at(k), u"0.00"), 510, y, 40, 8);
        y = static_cast<int32_t>(std::trunc(y - 12.0));
        // Lets the program handle its events between rows.
        App::yield();
    }
}

} // namespace PdfReport
