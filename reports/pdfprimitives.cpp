// The report's small drawing operations: text boxes, Lab triples, colour swatches and the
// points of the a/b diagram.
#include "reports/pdfreport.h"

#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "reports/textfitting.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// The lines of text, each no wider than room in the font and size in force, as many as maxLines
// hold: broken after the last blank that lets a line fit, inside a word that fits no line alone,
// never inside a character as the reader sees it. When the text goes on past the last line, that
// line ends in "…".
QStringList linesWithin(DynaPDFMBS_zarnet& doc, const QString& text, double room, int maxLines)
{
    const QString ellipsis = QStringLiteral("\u2026");
    std::vector<int> ends;   // where a line may end
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        ends.push_back(static_cast<int>(p));
    // The furthest end after from at which text from there, followed by suffix, fits the room;
    // the first end after from when none does, so that every line takes something.
    const auto furthest = [&](int from, const QString& suffix) {
        size_t low = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), from) - ends.begin());
        size_t high = ends.size();
        size_t found = low;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (doc.GetTextWidth(text.mid(from, ends[middle] - from) + suffix) <= room) {
                found = middle;
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return ends.at(found);
    };
    const auto withoutTrailingBlanks = [](QString line) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line;
    };
    QStringList lines;
    const int length = static_cast<int>(text.size());
    int start = 0;
    while (lines.size() < maxLines) {
        while (start < length && text.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= length)
            break;
        int end = furthest(start, QString());
        if (end >= length) {
            lines << text.mid(start);
            break;
        }
        if (lines.size() + 1 == maxLines) {
            end = furthest(start, ellipsis);
            lines << withoutTrailingBlanks(text.mid(start, end - start)) + ellipsis;
            break;
        }
        const int blank = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), end));
        if (blank > start)
            end = blank;
        lines << withoutTrailingBlanks(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace

void showtextfitted(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                    double until)
{
    const double size = doc.currentFont().pointSizeF();
    const double room = until - x;
    const auto needed = [&](double candidate) {
        doc.ChangeFontSize(candidate);
        return doc.GetTextWidth(text) + doc.GetTextWidth(QStringLiteral(" "));
    };
    const double textWidth = doc.GetTextWidth(text);
    if (textWidth < 0 || size <= 0 || textWidth + doc.GetTextWidth(QStringLiteral(" ")) <= room) {
        // In its own box where it fits there, else in a box as wide as the room: on one line.
        if (textWidth <= width + 1.0)
            showtextboxed(doc, text, x, y, width, height, QStringLiteral("left"));
        else
            doc.WriteFTextEx(x, y + height, room, -1, alignmentCode(QStringLiteral("left")), text);
        return;
    }
    const double top = y + height;
    const double boxWidth = std::max(width + 1.0, room);
    const double spaceAtSize = doc.GetTextWidth(QStringLiteral(" "));
    const double ascentAtSize = doc.GetAscent();
    const double slack = DynapdfMBS::widthSlack(text) + DynapdfMBS::widthSlack(QStringLiteral(" "));
    const double fitted = TextFitting::largestFittingSize(size, 10, room, needed, {}, slack);
    if (needed(fitted) <= room) {   // measured at the fitted size, which stays in force here
        // The smaller text hangs from a lower top edge, so that it stands on the line of its row.
        doc.WriteFTextEx(x, top - (ascentAtSize - doc.GetAscent()), boxWidth, -1,
                         alignmentCode(QStringLiteral("left")), text);
    } else {
        // Too long for one line even at the smallest size: lines a space clear of each other and
        // of the room's end, as many as the box holds down to a space (at the row's size) above
        // its lower edge, where the next row's texts begin. The last stands on the row's
        // baseline where the lines fit below the box's top edge from there; else they hang from it.
        const double space = doc.GetTextWidth(QStringLiteral(" "));
        const double ascent = doc.GetAscent();
        const double lineHeight = ascent + doc.GetDescent();
        const double pitch = lineHeight + space;
        const int maxLines =
            std::max(1, static_cast<int>(std::floor((height - spaceAtSize - lineHeight) / pitch)) + 1);
        const QStringList lines = linesWithin(doc, text, room - space, maxLines);
        const double onBaseline = top - ascentAtSize + ascent + (lines.size() - 1) * pitch;
        const double firstTop = std::min(top, onBaseline);
        for (int i = 0; i < lines.size(); ++i)
            doc.WriteFTextEx(x, firstTop - i * pitch, boxWidth, -1, alignmentCode(QStringLiteral("left")),
                             lines.at(i));
    }
    doc.ChangeFontSize(size);
}

void showvaluefitted(DynaPDFMBS_zarnet& doc, const QString& text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const QString right = QStringLiteral("right");
    const double box = width + 1.0;   // as showtextboxed makes it
    const double size = doc.currentFont().pointSizeF();
    // The value begins a space (at the row's size, the largest a cell's value takes) after the
    // point its box shares with the box of the cell to its left, where that cell's value ends:
    // a reader and a text extractor then see two numbers, whatever size either is drawn at.
    const double space = doc.GetTextWidth(QStringLiteral(" "));
    // Measured last, as the drawing measures it again.
    const double textWidth = doc.GetTextWidth(text);
    const double room = width - space;
    if (textWidth < 0 || size <= 0 || textWidth <= room) {
        showtextboxed(doc, text, x, y, width, height, right);
        return;
    }
    const double ascentAtSize = doc.GetAscent();
    const auto needed = [&](double candidate) {
        doc.ChangeFontSize(candidate);
        return doc.GetTextWidth(text);
    };
    const double fitted = TextFitting::largestFittingSize(size, 10, room, needed, {}, DynapdfMBS::widthSlack(text));
    // Measured at the fitted size, which stays in force here.
    const QString shown = needed(fitted) <= room ? text : linesWithin(doc, text, room, 1).value(0);
    // The smaller text hangs from a lower top edge, so that it stands on the line of its row.
    doc.WriteFTextEx(x, y + height - (ascentAtSize - doc.GetAscent()), box, -1, alignmentCode(right), shown);
    doc.ChangeFontSize(size);
}

void drawlabvalue(DynaPDFMBS_zarnet& doc, int32_t x, int32_t y, double L, double a, double b)
{
    doc.SetFillColor(black);
    showvaluefitted(doc, NumberFormat::format(L, u"-0.00"), x, y, 40, 8);
    showvaluefitted(doc, NumberFormat::format(a, u"-0.00"), x + 40, y, 40, 8);
    showvaluefitted(doc, NumberFormat::format(b, u"-0.00"), x + 80, y, 40, 8);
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
