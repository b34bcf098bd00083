/*
 * Paints the patch chart from ColourManager's reference and measured colours and maps view points
 * back to patch indices. cellOrigin and hitTest share one grid: cells 20 pixels apart across from
 * x 50 and 30 pixels apart down. An unmeasured patch shows its reference faded towards white with
 * a grey outline. A measured one shows the reference with the measured colour as a triangle over
 * its upper-right half, outlined in the over-tolerance colour when deltaE exceeds MaximumTolerance
 * and in black otherwise.
 */
#include "main_window/patchchart.h"

#include "colour_engine/colourmanager.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace PatchChart {

namespace {

constexpr int cellWidth = 15;
constexpr int cellHeight = 25;
const QColor unmeasuredOutline(150, 150, 150);
const QColor overToleranceOutline(255, 200, 0);
const QColor withinToleranceOutline(0, 0, 0);

// Clamps each channel to 0..255, so stored values outside that range still give a valid colour;
// 270 draws as 255 and -5 as 0.
QColor rgb(int r, int g, int b)
{
    return QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

// The 17 x 27 outline one pixel outside the 15 x 25 fill.
void outline(QPainter& g, const QPoint& o, const QColor& c)
{
    g.setPen(QPen(c, 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(o.x() - 1, o.y() - 1, cellWidth + 1, cellHeight + 1);
}

} // namespace

QPoint cellOrigin(int i, int perRow)
{
    const int row = i / perRow;
    const int column = i - row * perRow;
    // Example with perRow 12: i 13 is row 1, column 1, origin (70, 31). The 1-pixel y offset keeps
    // row 0's outline, drawn one pixel above the fill, at y 0.
    return QPoint(50 + 20 * column, 30 * row + 1);
}

int fade(int channel)
{
    // Moves the channel seven eighths of the way to 255: 0 gives 255 - 31.875 = 223.125, truncated
    // to 223; 255 stays 255.
    return static_cast<int>(255.0 - (255.0 - channel) / 8.0);
}

int hitTest(int X, int Y, int perRow, int rows)
{
    if (perRow <= 0 || rows <= 0)
        return -1;
    // Real division truncated toward zero, not rounded down: X from 31 to 69 is column 0.
    const int column = static_cast<int>(std::trunc((X - 50) / 20.0));
    // Y needs no offset: rows start at y 1, so Y 0 to 29 is row 0.
    const int row = static_cast<int>(std::trunc(Y / 30.0));
    // Points in the gaps between cells still count. X 66 lies past the 15-pixel fill of column 0,
    // yet (66 - 50) / 20 = 0.8 truncates to column 0.
    if (column < 0 || column >= perRow || row < 0 || row >= rows)
        return -1;
    return row * perRow + column;
}

void paint(QPainter& g)
{
    const colourvalues* reference = ColourManager::targetcolours.get();
    const colourvalues* measured = ColourManager::colours.get();
    const int perRow = ColourManager::targetnumpatches;
    // With no chart, no measurement or no row width, nothing is drawn.
    if (!reference || !measured || perRow <= 0)
        return;
    // Capped at slotCount so no index passes the colour arrays.
    const int count = std::min<int>(ColourManager::numpatchesintarget, colourvalues::slotCount);
    const double maximumTolerance = ColourManager::MaximumTolerance;
    g.setRenderHint(QPainter::Antialiasing, false);
    for (int i = count - 1; i >= 0; --i) {
        const QPoint o = cellOrigin(i, perRow);
        const QColor referenceColour = rgb(reference->Red[i], reference->Green[i], reference->Blue[i]);
        if (!measured->active[i]) {
            g.fillRect(o.x(), o.y(), cellWidth, cellHeight,
                       rgb(fade(reference->Red[i]), fade(reference->Green[i]), fade(reference->Blue[i])));
            outline(g, o, unmeasuredOutline);
            continue;
        }
        g.fillRect(o.x(), o.y(), cellWidth, cellHeight, referenceColour);
        g.setPen(Qt::NoPen);
        g.setBrush(rgb(measured->Red[i], measured->Green[i], measured->Blue[i]));
        g.drawPolygon(QPolygon({QPoint(o.x(), o.y()), QPoint(o.x() + cellWidth, o.y()),
                                QPoint(o.x() + cellWidth, o.y() + cellHeight)}));
        // Strictly greater: a deltaE equal to the tolerance gets the within-tolerance outline.
        outline(g, o, maximumTolerance < measured->deltaE[i] ? overToleranceOutline : withinToleranceOutline);
    }
}

} // namespace PatchChart
