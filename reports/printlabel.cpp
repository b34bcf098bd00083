// The proof label: a one-page certificate of the measured proof, drawn on the printer's page.
#include "reports/printwindow.h"

#include <QPainter>

void printwindow::printlabel() {}

void printwindow::textscaled(QPainter&, const QString&, int32_t, int32_t, double) {}

void printwindow::drawlabel(QPainter&, double, int32_t) {}
