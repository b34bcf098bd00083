// The proof label: a one-page certificate of the measured proof. Every position and text size
// is fixed in label units of 1/72 inch and scaled by s = the printer's dots per inch / 72; the
// label is drawn straight on the printer's page in its device units, in the report's faces.
#include "reports/printwindow.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/app_preferences.h"
#include "app_shell/pagesetup.h"
#include "colour_engine/colourmanager.h"
#include "colour_engine/evaluation.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "reports/pdfreport.h"
#include "reports/textfitting.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A device coordinate from label units: truncated toward zero.
int32_t device(double v, double s)
{
    return static_cast<int32_t>(v * s);
}

// Sets the painter's text size to size device dots (fractions kept): the font's point size is
// chosen so that it comes out at that many dots on the painter's device.
void setTextSize(QPainter& g, double size)
{
    QFont font = g.font();
    const int dpi = g.device() ? g.device()->logicalDpiY() : 72;
    font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 72));
    g.setFont(font);
}

// The lines of a text: drawText at a baseline would ignore line ends, so they are split here.
QStringList linesOf(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// Draws text with its left end at device x and the baseline of its first line at device y;
// each further line one line spacing lower.
void drawString(QPainter& g, const QString& text, int32_t x, int32_t y)
{
    const QStringList lines = linesOf(text);
    const double spacing = QFontMetricsF(g.font(), g.device()).lineSpacing();
    for (int i = 0; i < lines.size(); ++i)
        g.drawText(QPointF(x, y + i * spacing), lines.at(i));
}

// Width in device dots of the widest line of text in the painter's current font, measured
// exactly with the painter's own device, not the screen.
double stringWidth(const QPainter& g, const QString& text)
{
    const QFontMetricsF metrics(g.font(), g.device());
    double widest = 0.0;
    for (const QString& line : linesOf(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Width in device dots of a space in the painter's current font.
double spaceWidth(const QPainter& g)
{
    return QFontMetricsF(g.font(), g.device()).horizontalAdvance(QLatin1Char(' '));
}

// The largest whole text size from 2 up to cap at which needed(), measured in the painter's
// font set to that size, is at most room; 2 when none is or the cap is below 2.
double fittedSize(QPainter& g, int32_t cap, double room, const std::function<double()>& needed)
{
    const auto atSize = [&](double size) {
        setTextSize(g, size);
        return needed();
    };
    return TextFitting::largestFittingSize(cap, 1, room, atSize, App::yield);
}

// The label's face: the report's Latin face, whose widths the label's places were laid out
// for, with the report's Chinese face for the characters it lacks; base's own family when
// neither is installed.
QFont labelFont(const QFont& base)
{
    QStringList families;
    for (const QString& family : {PdfReport::installedFamily(PdfReport::latinCandidates()),
                                  PdfReport::installedFamily(PdfReport::chineseCandidates())})
        if (!family.isEmpty())
            families << family;
    QFont font = base;
    if (!families.isEmpty())
        font.setFamilies(families);
    return font;
}

} // namespace

void printwindow::printreport_Action()
{
    Preferences::ensurePageSetupObject();
    if (!App::PS)
        return;
    if (App::pagesettings.size() < 20) {
        const bool accepted = MenuHandlers::runPageSetupDialog(*App::PS);
        if (!accepted || Platform::ClosedOrQuitting(this))
            return;
        App::pagesettings = PageSetup::SetupString(*App::PS);
    }
    PageSetup::setSetupString(*App::PS, App::pagesettings);
    // The printer's highest resolution, for the finest label it can print.
    const QList<int> resolutions = App::PS->supportedResolutions();
    if (!resolutions.isEmpty())
        App::PS->setResolution(*std::max_element(resolutions.begin(), resolutions.end()));
    printlabel();
}

void printwindow::printlabel()
{
    QPrinter& printer = *App::PS;
    QPaintDevice* page = Platform::OpenPrinterDialog(printer);
    // The label is drawn whole once the printer is chosen: a label cut off halfway would be
    // printed all the same.
    if (!page || Platform::ClosedOrQuitting(this))
        return;
    QPainter g;
    // Nothing can be printed when the printer cannot be opened; then no label counts as printed.
    if (!g.begin(page))
        return;
    ColourManager::reportprinted = true;
    const double s = page->logicalDpiY() / 72.0;
    // The signing line runs to the page's full width, past the printable area's right edge.
    drawlabel(g, s, device(printer.pageLayout().fullRect(QPageLayout::Point).width(), s));
    g.end();
}

void printwindow::textscaled(QPainter& g, const QString& text, int32_t x, int32_t y, double s)
{
    const int32_t room = (g.device() ? g.device()->width() : 0) - x;
    // A width equal to the room still fits: the text ends at the page's edge.
    const auto width = [&] { return std::trunc(stringWidth(g, text)); };
    setTextSize(g, fittedSize(g, static_cast<int32_t>(8.0 * s), room, width));
    drawString(g, text, x, device(y, s));
}

void printwindow::drawlabel(QPainter& g, double s, int32_t pageWidth)
{
    using namespace ColourManager;
    const bool iso = ProofEvaluation::hueCriteriaApply(useiso126477, chartisocompatible);
    g.setFont(labelFont(g.font()));
    // An item of the label's left part at its size, in label units; one whose place lets it
    // reach the next item to its right (at until) is drawn at the largest whole size at which
    // it ends at least a space's width (at that size) before that item.
    const auto text = [&](const QString& t, double x, double y, double size, double until) {
        const double room = device(until, s) - device(x, s);
        const auto needed = [&] { return stringWidth(g, t) + spaceWidth(g); };
        setTextSize(g, size * s);
        if (needed() > room)
            setTextSize(g, fittedSize(g, device(size, s), room, needed));
        drawString(g, t, device(x, s), device(y, s));
    };
    const auto getlang = [](const QString& t) { return Languages::getlang(t); };
    const QString dE = QStringLiteral("\u2206E(");
    const QString dH = QStringLiteral("\u2206H(");
    const QString close = QStringLiteral(")");
    // The right part starts at 98; in ISO mode the ∆H column at 71 (its header at 66) follows
    // the ∆E column at 40 (its header at 32).
    const double rightPart = 98;
    const double afterDE = iso ? 71 : rightPart;
    const double afterDEHeader = iso ? 66 : rightPart;

    const int32_t headerX = device(98, s);
    textscaled(g, jobID->text(), headerX, 9, s);
    textscaled(g, currentprinter, headerX, 18, s);
    textscaled(g, targetname, headerX, 27, s);
    textscaled(g, companyname, headerX, 36, s);

    setTextSize(g, 8 * s);
    drawString(g, datetime->text(), device(98, s), device(45, s));
    text(demethodtext(), 0, 9, 5, 32);
    text(dE + PdfReport::mainResultText("CyanTolerance") + close, 32, 9, 8, afterDEHeader);

    const QString primaries[] = {Languages::lang_label_cyan(), Languages::lang_label_magenta(),
                                 Languages::lang_label_yellow(), Languages::lang_label_black()};
    const char* primaryDE[] = {"CyanDE", "MagentaDE", "YellowDE", "BlackDE"};
    const char* primaryDH[] = {"CyanDH", "MagentaDH", "YellowDH", "BlackDH"};
    const double primaryRows[] = {18, 27, 36, 45};
    for (int i = 0; i < 4; ++i)
        text(getlang(primaries[i]), 0, primaryRows[i], 8, 40);
    for (int i = 0; i < 4; ++i)
        text(PdfReport::mainResultText(primaryDE[i]), 40, primaryRows[i], 8, afterDE);

    const QString totals[] = {Languages::lang_label_paper(), Languages::lang_label_average(),
                              Languages::lang_label_max()};
    const char* totalTolerance[] = {"PaperTolerance", "AverageTolerance", "MaximumTolerance"};
    const char* totalDE[] = {"paperDE", "AverageDE", "MaximumDE"};
    const double totalRows[] = {60, 69, 78};
    for (int i = 0; i < 3; ++i)
        text(getlang(totals[i]), 0, totalRows[i], 8, 32);
    for (int i = 0; i < 3; ++i)
        text(dE + PdfReport::mainResultText(totalTolerance[i]) + close, 32, totalRows[i], 8, 70);

    if (iso) {
        text(getlang(Languages::lang_label_grey()), 0, 87, 8, 32);
        text(dH + PdfReport::mainResultText("greybalanceDHTol") + close, 32, 87, 8, 70);
        text(PdfReport::mainResultText("greybalanceDH"), 70, 87, 8, rightPart);
        for (int i = 0; i < 4; ++i)
            text(PdfReport::mainResultText(primaryDH[i]), 71, primaryRows[i], 8, rightPart);
        text(dH + PdfReport::mainResultText("CyanDHTol") + close, 66, 9, 8, rightPart);
    }
    for (int i = 0; i < 3; ++i)
        text(PdfReport::mainResultText(totalDE[i]), 70, totalRows[i], 8, rightPart);

    setTextSize(g, 8 * s);
    drawString(g, getlang(Languages::lang_label_signed()), device(100, s), device(79, s));
    setTextSize(g, 6 * s);
    drawString(g, getlang(Languages::lang_win_print_byzarnetsystemsltd_quorvanel()) + App::ShortVersion(),
               device(105, s), device(91, s));
    setTextSize(g, 26 * s);
    drawString(g, getlang(PdfReport::mainResultText("PassFail")), device(155, s), device(69, s));
    g.drawLine(device(98, s), device(83, s), pageWidth, device(83, s));
}
