// The report's a/b diagram: the picture of the plane, the verdict, the black patch, the
// measured and reference hexagons with their legend, the grid circles and the axes.
#include "reports/pdfreport.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"

#include <cmath>

namespace PdfReport {

namespace {

namespace CM = ColourManager;

// The corner of the diagram's picture, passed to every drawpoint and movepoint call so that the
// points are placed relative to it.
constexpr int32_t cornerX = diagramLeft;
constexpr int32_t cornerY = diagramBottom;

// Lays one path through the table's a/b values at the corners from hexagoncorners: the first point
// starts it (started false), and each later one continues it. No StrokePath is issued here; in
// drawlabdiagram the next StrokePath, after the legend line, follows it.
void hexagon(DynaPDFMBS_zarnet& doc, const colourvalues& table)
{
    bool started = false;
    for (int32_t index : hexagoncorners()) {
        const size_t k = static_cast<size_t>(index);
        movepoint(doc, cornerX, cornerY, table.a.at(k), table.b.at(k), started);
        started = true;
    }
}

} // namespace

// Lists the corners in hue order and repeats cyan at the end so the outline closes, seven points
// in all. An index below 0 or above colourvalues::upperBound is dropped, so fewer points are drawn
// instead of reading outside the table.
std::vector<int32_t> hexagoncorners()
{
    const int32_t corners[] = {CM::cyanindex, CM::greenindex,   CM::yellowindex, CM::redindex,
                               CM::magentaindex, CM::blueindex, CM::cyanindex};
    std::vector<int32_t> out;
    for (int32_t index : corners)
        if (index >= 0 && index <= colourvalues::upperBound)
            out.push_back(index);
    return out;
}

void drawlabdiagram(DynaPDFMBS_zarnet& doc)
{
    const uint32_t blue = DynapdfMBS::RGB(0, 0, 255);
    const QString& font = Languages::pdffont;
    const QString center = QStringLiteral("center");
    const QString left = QStringLiteral("left");
    const colourvalues& t = table(true);
    const colourvalues& m = table(false);

    doc.InsertImageEx(cornerX, cornerY, 180, 180, App::getresources(QStringLiteral("Labdiagram.tif"),
                                                                    QStringLiteral("Labdiagram.tif")), 1);

    selectfont(doc, font, 36);
    // Fill and stroke both take the verdict colour, so the pass/fail text shows in green or red.
    const uint32_t verdictColour = CM::passed ? DynapdfMBS::RGB(0, 255, 0) : DynapdfMBS::RGB(255, 0, 0);
    doc.SetFillColor(verdictColour);
    doc.SetStrokeColor(verdictColour);
    showtextboxed(doc, mainResultText("PassFail"), 480, 734, 150, 40, left);

    // The black patch: reference, then measured on top.
    const size_t k = static_cast<size_t>(CM::blackindex);
    doc.SetFillColor(black);
    doc.SetStrokeColor(black);
    // Reference dot in black, radius 0.8 and filled; the measured dot, blue with a black outline,
    // is drawn after it and covers it where they overlap.
    drawpoint(doc, cornerX, cornerY, t.a.at(k), t.b.at(k), 0.8, true);
    doc.SetFillColor(blue);
    doc.SetStrokeColor(black);
    drawpoint(doc, cornerX, cornerY, m.a.at(k), m.b.at(k), 0.8, true);

    // Measured hexagon and its legend line, in blue.
    doc.SetStrokeColor(blue);
    doc.SetLineWidth(0.25);
    hexagon(doc, m);
    doc.MoveTo(474, 612);
    doc.LineTo(484, 612);
    doc.StrokePath();

    // Reference hexagon and its legend line, in black.
    doc.SetFillColor(black);
    doc.SetStrokeColor(black);
    hexagon(doc, t);
    doc.MoveTo(474, 621);
    doc.LineTo(484, 621);
    doc.StrokePath();

    selectfont(doc, font, 6);
    showtextboxed(doc, Languages::getlang(Languages::lang_win_print_codetext_measuredcolours()), 490, 610, 100, 6, left);
    showtextboxed(doc, Languages::getlang(Languages::lang_win_print_codetext_targetcolours()), 490, 619, 100, 6, left);

    selectfont(doc, font, 4);
    for (int32_t r : {20, 40, 60, 80}) {
        doc.SetLineWidth(0.1);
        doc.SetStrokeColor(DynapdfMBS::RGB(102, 102, 102));
        // An unfilled grid circle round the origin, of radius 0.9 times the ring value: for r =
        // 40, 36.
        drawpoint(doc, cornerX, cornerY, 0, 0, r * 0.9, false);
        doc.SetLineWidth(0.25);
        doc.SetStrokeColor(black);
        const QString n = QString::number(r);
        const int32_t reach = static_cast<int32_t>(std::trunc(0.9 * r));
        // The ring's labels sit on the axes at the same 0.9 scale: for r = 40, +40 at x 446 and
        // -40 at x 372 on row 689, and vertically at y 726 and 654 in column 410.
        showtextboxed(doc, QStringLiteral("+") + n, static_cast<int32_t>(std::trunc(410 + 0.9 * r)), 689, 10, 6, center);
        showtextboxed(doc, QStringLiteral("-") + n, static_cast<int32_t>(std::trunc(408 - 0.9 * r)), 689, 10, 6, center);
        showtextboxed(doc, QStringLiteral("+") + n, 410, 690 + reach, 10, 6, center);
        showtextboxed(doc, QStringLiteral("-") + n, 410, static_cast<int32_t>(std::trunc(690 - 0.9 * r)), 10, 6, center);
        App::yield();
    }

    showtextboxed(doc, QStringLiteral("0"), 408, 684, 10, 6, center);
    showtextboxed(doc, QStringLiteral("0"), 402, 690, 10, 6, center);
    showtextboxed(doc, QStringLiteral("+b"), 410, 780, 10, 6, center);
    showtextboxed(doc, QStringLiteral("+a"), 500, 689, 10, 6, center);

    // The axes cross at (410, 690), the origin of the labels above, and are drawn last so they lie
    // over the rings and hexagons.
    doc.SetStrokeColor(black);
    doc.SetLineWidth(0.25);
    doc.MoveTo(410, 595);
    doc.LineTo(410, 785);
    doc.StrokePath();
    doc.MoveTo(315, 690);
    doc.LineTo(505, 690);
    doc.StrokePath();
}

} // namespace PdfReport
