// The patch chart view: one cell per patch, laid out as the control strip, and the hit test
// that finds the patch under a point of the view.
#pragma once

#include <QPoint>

class QPainter;

namespace PatchChart {

// Top-left corner of the fill of patch i's cell, for a chart of perRow patches per row.
QPoint cellOrigin(int i, int perRow);

// A reference channel faded towards white for a patch not yet measured.
int fade(int channel);

// The patch index under (X, Y) on the view, or -1 when no patch is there.
int hitTest(int X, int Y, int perRow, int rows);

// Draws every patch of the chart in force from the shared measurement state.
void paint(QPainter& g);

} // namespace PatchChart
