// The report's small drawing operations: text boxes, Lab triples, colour swatches and the
// points of the a/b diagram.
#include "reports/pdfreport.h"

#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"

#include <algorithm>
#include <cmath>

namespace PdfReport {

const colourvalues& table(bool reference)
{
    static const colourvalues none;
    const colourvalues* t = reference ? ColourManager::targetcolours.get() : ColourManager::colours.get();
    return t ? *t : none;
}

void selectfont(DynaPDFMBS_zarnet& doc, const QString& name, double size, bool embed)
{
    doc.SetFontEx(name, 0, size, embed, Languages::pdfencoding);
}

int32_t alignmentCode(const QString& alignment)
{
    if (alignment.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
        return 0;
    if (alignment.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return 2;
    if (alignment.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

void showtextboxed(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                   const QString& alignment, const QString&)
{
    doc.WriteFTextEx(x, static_cast<double>(y) + height, static_cast<double>(width) + 1, -1, alignmentCode(alignment),
                     text);
}

double rightAlignedStart(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t width)
{
    // The box is width + 1 wide (showtextboxed).
    return x + width + 1.0 - doc.GetTextWidth(text);
}

void showtextfitted(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                    double until)
{
    const double size = doc.currentFont().pointSizeF();
    const double room = until - x;
    const auto needed = [&] { return doc.GetTextWidth(text) + doc.GetTextWidth(QStringLiteral(" ")); };
    const double atSize = needed();
    if (atSize <= room || atSize <= 0 || size <= 0) {
        showtextboxed(doc, text, x, y, width, height, QStringLiteral("left"));
        return;
    }
    // Widths grow nearly in proportion to the size: start there, then step by tenths to the
    // largest size that keeps the gap.
    constexpr double smallest = 1.0;
    const auto fitsAt = [&](double candidate) {
        doc.ChangeFontSize(candidate);
        return needed() <= room;
    };
    double fitted = std::max(smallest, std::floor(size * std::max(room, 0.0) / atSize * 10.0) / 10.0);
    while (fitted > smallest && !fitsAt(fitted))
        fitted = std::max(smallest, std::round((fitted - 0.1) * 10.0) / 10.0);
    while (fitted + 0.1 < size && fitsAt(std::round((fitted + 0.1) * 10.0) / 10.0))
        fitted = std::round((fitted + 0.1) * 10.0) / 10.0;
    // The smaller text hangs from a lower top edge, so that it stands on the line of its row.
    doc.ChangeFontSize(size);
    const double ascent = doc.GetAscent();
    doc.ChangeFontSize(fitted);
    const double drop = ascent - doc.GetAscent();
    doc.WriteFTextEx(x, y + height - drop, width + 1.0, -1, alignmentCode(QStringLiteral("left")), text);
    doc.ChangeFontSize(size);
}

void drawlabvalue(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double L, double a, double b)
{
    doc.SetFillColor(black);
    const QString right = QStringLiteral("right");
    showtextboxed(doc, NumberFormat::format(L, u"-0.00"), x, y, 40, 8, right);
    showtextboxed(doc, NumberFormat::format(a, u"-0.00"), x + 40, y, 40, 8, right);
    showtextboxed(doc, NumberFormat::format(b, u"-0.00"), x + 80, y, 40, 8, right);
}

void drawpdfbox(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, int32_t index, bool reference)
{
    const colourvalues& t = table(reference);
    doc.SetFillColor(DynapdfMBS::RGB(t.Red.at(index), t.Green.at(index), t.Blue.at(index)));
    doc.SetStrokeColor(black);
    doc.Rectangle(x, y, 16, 12, DynapdfMBS::FillModeFillStroke);
}

Point drawpointCentre(int32_t x, int32_t y, double a, double b, double radius)
{
    const double shift = radius <= 5 ? std::trunc(radius) : 0.0;
    return {static_cast<int32_t>(std::trunc((x + 90.0) + a * 90.0 / 100.0 + shift + 0.2)),
            static_cast<int32_t>(std::trunc((y + 90.0) + b * 90.0 / 100.0 + shift + 0.2))};
}

Point movepointTarget(int32_t x, int32_t y, double a, double b)
{
    return {static_cast<int32_t>(std::trunc((x + 90.0) + a * 90.0 / 100.0)),
            static_cast<int32_t>(std::trunc((y + 90.0) + b * 90.0 / 100.0))};
}

void drawpoint(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double a, double b, double radius, bool filled)
{
    const Point c = drawpointCentre(x, y, a, b, radius);
    doc.DrawCircle(c.x, c.y, radius, filled ? DynapdfMBS::FillModeFillStroke : DynapdfMBS::FillModeStroke);
}

void movepoint(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double a, double b, bool draw)
{
    const Point p = movepointTarget(x, y, a, b);
    if (draw)
        doc.LineTo(p.x, p.y);
    else
        doc.MoveTo(p.x, p.y);
}

} // namespace PdfReport
