// One page of the report: heading, document block, tolerance block, then the patch table,
// the footer and the diagram.
#include "reports/pdfreport.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/evaluation.h"
#include "colour_engine/rowreading.h"
#include "localisation/languages.h"

#include <algorithm>

namespace PdfReport {

namespace {

namespace CM = ColourManager;
using Languages::getlang;

// Fill colour of a failed result's value and verdict.
const uint32_t red = DynapdfMBS::RGB(255, 0, 0);

// Whether the ΔH column and its headings appear, as ProofEvaluation::hueCriteriaApply decides from
// the ISO setting and the chart's compatibility.
bool isoMode()
{
    return ProofEvaluation::hueCriteriaApply(CM::useiso126477, CM::chartisocompatible);
}

// True when the chosen method is ΔE 2000; the grey balance row then shows its value under ΔE.
bool usesDE2000()
{
    return RowReading::methodNamed(CM::demethod) == RowReading::Method::deltaE2000;
}

// Two decimal places, by the pattern 0.00.
QString fixed(double v)
{
    return NumberFormat::format(v, u"0.00");
}

// A horizontal line across the page, from x 20 to 575.28.
void rule(DynaPDFMBS_zarnet& doc, double y)
{
    doc.MoveTo(20, y);
    doc.LineTo(575.28, y);
    doc.StrokePath();
}

// One result of a tolerance row: the tolerance in black, then the value and its verdict, in
// red when the result failed, each right-aligned in its own column.
void drawresult(DynaPDFMBS_zarnet& doc, int32_t y, double value, double tolerance, bool passed, int32_t valueX,
                int32_t toleranceX, int32_t verdictX, int32_t verdictWidth)
{
    // After a failed result the fill stays red; drawtolerance and drawpdfpage set it to black
    // again before their next text, so the following tolerance is not drawn in red.
    const QString right = QStringLiteral("right");
    doc.SetFillColor(black);
    showtextboxed(doc, fixed(tolerance), toleranceX, y, 60, 12, right);
    if (!passed)
        doc.SetFillColor(red);
    showtextboxed(doc, fixed(value), valueX, y, 60, 12, right);
    showtextboxed(doc, getlang(passed ? Languages::lang_label_pass() : Languages::lang_label_fail()), verdictX, y,
                  verdictWidth, 12, right);
}

// at() throws for an index outside the column's slotCount slots rather than reading past it.
double measured(const std::array<double, colourvalues::slotCount>& column, int32_t index)
{
    return column.at(static_cast<size_t>(index));
}

} // namespace

// The page part appears only when there is more than one page: with page 2 of pages 3, it adds the
// page label, then 2 of 3.
QString footertext(int32_t page, int32_t pages)
{
    QString text = QStringLiteral("Quorvanel ") + App::ShortVersion();
    if (pages > 1)
        text += getlang(Languages::lang_label_page()) + QString::number(page) + QStringLiteral(" of ")
                + QString::number(pages);
    return text;
}

// The ΔH result is drawn only when both isoMode() and showDH hold; with no result shown, the label
// is simply boxed. Otherwise the label is fitted so that it ends where the first right-aligned
// value starts, which rightAlignedStart finds from that value's width.
void drawtolerance(DynaPDFMBS_zarnet& doc, int32_t y, const QString& label, bool showDE, bool showDH, double deValue,
                   double deTolerance, double dhValue, double dhTolerance, bool dePassed, bool dhPassed)
{
    const bool dh = isoMode() && showDH;
    doc.SetFillColor(black);
    // The label keeps clear of the first value of its row, whose width the value decides.
    if (showDE || dh)
        showtextfitted(doc, label, 20, y, 100, 12,
                       showDE ? rightAlignedStart(doc, fixed(deValue), 40, 60)
                              : rightAlignedStart(doc, fixed(dhValue), 154, 60));
    else
        showtextboxed(doc, label, 20, y, 100, 12, QStringLiteral("left"));
    // The ΔE value column starts at x 40, its tolerance at 74, and its verdict at 112.
    if (showDE)
        drawresult(doc, y, deValue, deTolerance, dePassed, 40, 74, 112, 60);
    if (dh)
        drawresult(doc, y, dhValue, dhTolerance, dhPassed, 154, 184, 224, 70);
}

void drawpdfpage(DynaPDFMBS_zarnet& doc, int32_t page, int32_t pages)
{
    // Rows of this page, both ends included: with, say, 40 rows per page and 90 patches, page 3
    // runs from 80 to min(120, 90) - 1 = 89.
    const int32_t first = (page - 1) * rowsPerPage;
    const int32_t last = std::min(page * rowsPerPage, CM::numpatchesintarget) - 1;
    const QString& font = Languages::pdffont;
    const QString& latin = Languages::pdffontlatin;
    const QString left = QStringLiteral("left");
    const QString center = QStringLiteral("center");

    // Everything up to EndPage at the end goes on this new page.
    doc.Append();
    selectfont(doc, font, 8, Languages::embed);
    doc.SetLineWidth(1.0);

    // Heading.
    doc.ChangeFontSize(24);
    doc.SetStrokeColor(black);
    for (double y : {790.0, 20.0, 592.0})
        rule(doc, y);
    doc.SetLineWidth(0.1);
    showtextboxed(doc, QStringLiteral("Quorvanel Certification"), 10, 806, 595, 24, center);
    doc.ChangeFontSize(8);

    // Document block.
    doc.SetFillColor(black);
    // For any other date format the label stays empty; the loop below then leaves the label out
    // and prints only the value.
    QString dateLabel;
    if (App::dateformat == 0)
        dateLabel = getlang(Languages::lang_win_print_label_datetime()) + QStringLiteral(" :");
    else if (App::dateformat == 1)
        dateLabel = getlang(Languages::lang_win_print_codetext_date());
    struct Line {
        int32_t y;
        QString label;
        QString value;
        int32_t width;
    };
    const Line lines[] = {
        {774, getlang(Languages::lang_win_print_codetext_jobname()), CM::jobname, 300},
        {762, getlang(Languages::lang_win_print_codetext_printedby()), CM::companyname, 300},
        {750, getlang(Languages::lang_label_proofer()) + QStringLiteral(" :"), CM::currentprinter, 100},
        {738, dateLabel, CM::timeread, 300},
        {726, getlang(Languages::lang_label_prooftarget()) + QStringLiteral(" :"), CM::targetname, 300},
    };
    // The values reach at most to the diagram, which stands beside the block.
    constexpr int32_t valueX = 80;
    // Labels run from 20 up to valueX, and values from valueX up to diagramLeft, both fitted.
    for (const Line& line : lines) {
        if (!line.label.isEmpty())
            showtextfitted(doc, line.label, 20, line.y, 100, 12, valueX);
        showtextfitted(doc, line.value, valueX, line.y, line.width, 12, diagramLeft);
    }

    // Tolerance block heading.
    const QString measuredTolerance = getlang(Languages::lang_win_print_codetext_measuredtols());
    showtextboxed(doc, measuredTolerance, 56, 702, 100, 12, center);
    selectfont(doc, latin, 8);
    showtextboxed(doc, CM::demethodtext(), 20, 702, 100, 12, left);
    // The ΔH heading and its second measured/tolerance heading appear only in ISO mode; the method
    // name and ∆H use the Latin font.
    if (isoMode()) {
        showtextboxed(doc, QStringLiteral("∆H"), 216, 714, 100, 12, left);
        selectfont(doc, font, 8);
        showtextboxed(doc, measuredTolerance, 170, 702, 100, 12, center);
    }
    selectfont(doc, font, 8);

    // Tolerance rows.
    const colourvalues& m = table(false);
    struct Primary {
        int32_t y;
        QString label;
        int32_t index;
        bool dePassed;
        bool dhPassed;
    };
    const Primary primaries[] = {
        {690, getlang(Languages::lang_label_cyan()), CM::cyanindex, CM::cyandepassed, CM::cyandhpassed},
        {678, getlang(Languages::lang_label_magenta()), CM::magentaindex, CM::magentadepassed, CM::magentadhpassed},
        {666, getlang(Languages::lang_label_yellow()), CM::yellowindex, CM::yellowdepassed, CM::yellowdhpassed},
        {654, getlang(Languages::lang_label_black()), CM::blackindex, CM::blackdepassed, CM::blackdhpassed},
    };
    // All four primaries ask for both results; drawtolerance drops the ΔH one outside ISO mode.
    for (const Primary& p : primaries)
        drawtolerance(doc, p.y, p.label, true, true, measured(m.deltaE, p.index), CM::PrimaryTolerance,
                      measured(m.deltaH, p.index), CM::maximumprimaryDHTolerance, p.dePassed, p.dhPassed);
    const QString grey = getlang(Languages::lang_label_greybalance());
    // With ΔE 2000 the grey balance value goes under ΔE; otherwise it goes under ΔH, which
    // drawtolerance shows only in ISO mode, so outside that mode the row shows its label alone.
    if (usesDE2000())
        drawtolerance(doc, 632, grey, true, false, CM::averagegreybalanceDH, CM::averagegreybalanceDHTolerance, 0, 0,
                      CM::greybalancedhpassed, false);
    else
        drawtolerance(doc, 632, grey, false, true, 0, 0, CM::averagegreybalanceDH, CM::averagegreybalanceDHTolerance,
                      false, CM::greybalancedhpassed);
    // The paper, average and maximum rows have a ΔE result only.
    drawtolerance(doc, 620, getlang(Languages::lang_win_print_codetext_papercolour()), true, false,
                  measured(m.deltaE, CM::paperindex), CM::PaperTolerance, 0, 0, CM::paperpassed, false);
    drawtolerance(doc, 608, getlang(Languages::lang_win_print_codetext_allaverage()), true, false, CM::AverageDE,
                  CM::AverageTolerance, 0, 0, CM::averagepassed, false);
    drawtolerance(doc, 596, getlang(Languages::lang_win_print_codetext_allmaksimum()), true, false, CM::MaximumDE,
                  CM::MaximumTolerance, 0, 0, CM::maximumpassed, false);

    // A failed result leaves the fill red; the table starts from black.
    doc.SetFillColor(black);
    doc.SetStrokeColor(black);

    drawpatchtable(doc, first, last);

    showtextboxed(doc, footertext(page, pages), 0, 5, 595, 8, center);

    // The diagram is drawn on every page.
    drawlabdiagram(doc);

    doc.EndPage();
}

} // namespace PdfReport
