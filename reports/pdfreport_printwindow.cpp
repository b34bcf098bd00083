// The print window's report operations: the report itself is written by PdfReport, which
// needs nothing of the window but the job name the user typed.
#include "reports/pdfreport.h"
#include "reports/printwindow.h"

#include <QLineEdit>

// Passes the job field's text and this window, so closing the window or quitting while the dialogs
// are up or the pages are drawn means no report is written.
bool printwindow::makepdf()
{
    // Without a job field the job name is empty, and the suggested name is just " - Quorvanel
    // report.pdf" in the Documents folder.
    return PdfReport::makepdf(jobID ? jobID->text() : QString(), this);
}

// This and each method below pass their arguments unchanged to the PdfReport function of the same
// name; the window adds nothing.
void printwindow::drawpdfpage(DynaPDFMBS_zarnet& pdf, int32_t p, int32_t pages)
{
    PdfReport::drawpdfpage(pdf, p, pages);
}

void printwindow::drawtolerance(DynaPDFMBS_zarnet& pdf, int32_t y, const QString& label, bool showDE, bool showDH,
                                double deValue, double deTolerance, double dhValue, double dhTolerance,
                                bool dePassed, bool dhPassed)
{
    PdfReport::drawtolerance(pdf, y, label, showDE, showDH, deValue, deTolerance, dhValue, dhTolerance, dePassed,
                             dhPassed);
}

void printwindow::drawlabvalue(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double L, double a, double b)
{
    PdfReport::drawlabvalue(pdf, x, y, L, a, b);
}

void printwindow::drawpdfbox(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, int32_t index, bool reference)
{
    PdfReport::drawpdfbox(pdf, x, y, index, reference);
}

void printwindow::drawpoint(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double a, double b, double radius,
                            bool filled)
{
    PdfReport::drawpoint(pdf, x, y, a, b, radius, filled);
}

void printwindow::movepoint(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double a, double b, bool draw)
{
    PdfReport::movepoint(pdf, x, y, a, b, draw);
}

// The last argument is passed through, though PdfReport::showtextboxed does not use it.
void printwindow::showtextboxed(DynaPDFMBS_zarnet& pdf, const QString& text, int32_t x, int32_t y, int32_t width,
                                int32_t height, const QString& alignment, const QString& unused)
{
    PdfReport::showtextboxed(pdf, text, x, y, width, height, alignment, unused);
}
