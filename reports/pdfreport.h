// The PDF certification report: the document writer, the page with its heading, document
// and tolerance blocks, the patch table, the a/b diagram with the verdict, and the small
// drawing operations they share. Positions are points on an A4 page, origin bottom left.
#pragma once

#include "colour_engine/colourvalues.h"
#include "reports/dynapdfmbs_zarnet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QWidget;

namespace PdfReport {

// Patch rows one page lists.
inline constexpr int32_t rowsPerPage = 46;

// The lower-left corner of the a/b diagram's picture, a square of 180 points.
inline constexpr int32_t diagramLeft = 320;
inline constexpr int32_t diagramBottom = 600;

// Black, as DynapdfMBS::RGB(0, 0, 0) packs it.
inline constexpr uint32_t black = 0;

// The measured (false) or reference (true) patch table; an empty table when there is none.
const colourvalues& table(bool reference);

// Writes one report: save dialog, document set-up, font choice, every page, the atomic
// save and, with App::openpdf, opening the written file. jobText is the print window's
// job field. A chosen name completed with ".pdf" replaces an existing file of the completed
// name only after the user has confirmed it. True when a report was written.
// With a window, the window that asked for the report: when it is closed or the program
// quits while the dialogs are up or the pages are drawn, no report is written.
bool makepdf(const QString& jobText, const QWidget* window = nullptr);

// The text of the main window's result label named field (the verdict "PassFail", a value
// such as "CyanDE", a tolerance such as "greybalanceDHTol"); empty when no main window exists.
// The PDF report and the printed label both show these texts; neither creates the window.
QString mainResultText(const char* field);

// The number of pages for a chart of that many patches (at least one).
int32_t pagecount(int32_t patches);
// The save dialog's suggested item: the user's Documents folder and the job name (a "/"
// in it cannot make a sub-folder) followed by " - Quorvanel report.pdf".
QString suggestedFileName(const QString& jobText);
// The report's file: the chosen name, with ".pdf" added when it does not end in it.
QString reportFileName(const QString& chosen);

// Font candidates, in the order they are tried.
const QStringList& latinCandidates();
const QStringList& chineseCandidates();
// The family of the first of candidates that the report's font choice would take: an
// installed, embeddable face whose PostScript or family name is the candidate (a family the
// font configuration would only stand in for does not count); empty when there is none.
QString installedFamily(const QStringList& candidates);
// A name choosefonts may look for: a candidate of either list, or the Latin font kept from
// an earlier report.
bool isReportFontName(const QString& name);
// Chooses Languages::pdffontlatin and Languages::pdffont from doc.fontsavailable; false
// when no report font was found (pdffont empty) or the Latin font is not installed.
bool choosefonts(const DynaPDFMBS_zarnet& doc);

// One page, numbered from 1.
void drawpdfpage(DynaPDFMBS_zarnet& doc, int32_t page, int32_t pages);
// One row of the tolerance block.
void drawtolerance(DynaPDFMBS_zarnet& doc, int32_t y, const QString& label, bool showDE, bool showDH, double deValue,
                   double deTolerance, double dhValue, double dhTolerance, bool dePassed, bool dhPassed);
// The patch table of the patch indexes first to last.
void drawpatchtable(DynaPDFMBS_zarnet& doc, int32_t first, int32_t last);
// The a/b diagram, the hexagons, the grid and the overall verdict.
void drawlabdiagram(DynaPDFMBS_zarnet& doc);
// The patch indexes of the hexagon's corners in drawing order, cyan, green, yellow, red,
// magenta, blue and cyan again; a patch the chart lacks (absent index) is left out.
std::vector<int32_t> hexagoncorners();
// The page's footer text.
QString footertext(int32_t page, int32_t pages);

// Drawing primitives.
void showtextboxed(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                   const QString& alignment, const QString& unused = QString());
// Writes text left-aligned into the box as showtextboxed does, on one line: a text wider than
// its box that still ends a space's width before until (the page x where the next text or
// graphic of its line begins) in a box reaching until; a text that would end closer at the size
// in force at the largest size, in tenths of a point down to TextFitting::smallestSize, that
// keeps that gap, on the baseline it has at the size in force. A text too long for one line
// even then takes further lines at that size, hanging from the box's top edge and ending a
// space (at the size in force) above its lower edge; the last line that fits ends in "…" when
// the text goes on. The size in force stays.
void showtextfitted(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                    double until);
// Writes a value right-aligned into the box of showtextboxed at x, width wide, on one line,
// ending on the box's right edge and beginning at least a space (at the size in force) after
// x + 1, where the box of a cell as wide to its left ends: as showtextboxed does where it fits
// so at the size in force; else at the largest size, in tenths of a point down to
// TextFitting::smallestSize, at which it fits so, on the baseline it has at the size in force.
// A value too long for that even at the smallest size is cut there to end in "…". The patch
// table's cells are such boxes, side by side. The size in force stays.
void showvaluefitted(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height);
// The page x where text begins when written right-aligned into a box of showtextboxed at x,
// width wide, in the font and size in force.
double rightAlignedStart(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t width);
void drawlabvalue(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double L, double a, double b);
void drawpdfbox(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, int32_t index, bool reference);
void drawpoint(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double a, double b, double radius, bool filled);
void movepoint(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double a, double b, bool draw);

// The page positions drawpoint and movepoint compute.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
Point drawpointCentre(int32_t x, int32_t y, double a, double b, double radius);
Point movepointTarget(int32_t x, int32_t y, double a, double b);
// The alignment code of an alignment text: 0 left, 1 centre, 2 right.
int32_t alignmentCode(const QString& alignment);

// Selects a report font at style 0 with the report's code page.
void selectfont(DynaPDFMBS_zarnet& doc, const QString& name, double size, bool embed = true);

} // namespace PdfReport
