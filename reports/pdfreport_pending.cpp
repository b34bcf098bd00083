// Placeholders for the PDF report's operations until the report is written: no report is
// made, nothing is shown and nothing changes.
#include "reports/printwindow.h"

bool printwindow::makepdf()
{
    return false;
}

void printwindow::drawpdfpage(DynaPDFMBS_zarnet&, int32_t, int32_t) {}

void printwindow::drawtolerance(DynaPDFMBS_zarnet&, int32_t, const QString&, bool, bool, double, double, double,
                                double, bool, bool)
{
}

void printwindow::drawlabvalue(DynaPDFMBS_zarnet&, int32_t, int32_t, double, double, double) {}

void printwindow::drawpdfbox(DynaPDFMBS_zarnet&, int32_t, int32_t, int32_t, bool) {}

void printwindow::drawpoint(DynaPDFMBS_zarnet&, int32_t, int32_t, double, double, double, bool) {}

void printwindow::movepoint(DynaPDFMBS_zarnet&, int32_t, int32_t, double, double, bool) {}

void printwindow::showtextboxed(DynaPDFMBS_zarnet&, const QString&, int32_t, int32_t, int32_t, int32_t,
                                const QString&, const QString&)
{
}
