/*
 * Writes a printer's page layout as the tagged key=value text and reads such text back into a
 * printer. SetupString takes size, margins and orientation in points, percent-encodes the size key
 * and printer name, and joins the fields with semicolons. setSetupString reads every field and
 * refuses the whole text at the first bad size or margins field. It then builds a layout from a
 * standard size matched by key, or else from the exact size in points, and checks that the margins
 * fit. Only after all of that does it change the printer.
 */
#include "app_shell/pagesetup.h"

#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <optional>

namespace PageSetup {

namespace {

// Also the key of the first field: after trimming, that field must read exactly "QVPageSetup=1".
const QString tag = QStringLiteral("QVPageSetup");

// The shortest decimal text, without an exponent, that reads back as exactly v: a setup that
// was accepted is written with the values it holds, so it is accepted again ("0.0004" does
// not become "0", nor a margin of 594.9996 the page's full 595).
QString number(double v)
{
    // The ternary turns -0.0 into 0.0, so a negative zero margin is written as "0" and not "-0".
    return QString::number(v == 0 ? 0.0 : v, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> parseNumber(const QString& s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    // NaN must be refused here: every comparison with NaN is false, so "size=nanx842" would
    // otherwise pass the range checks below.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The standard size whose key is name, if any.
std::optional<QPageSize::PageSizeId> idForKey(const QString& name)
{
    // Every id up to LastPageSize is tried except Custom; an empty or unknown name gives nullopt.
    for (int i = 0; i <= QPageSize::LastPageSize; ++i) {
        const auto id = static_cast<QPageSize::PageSizeId>(i);
        if (id != QPageSize::Custom && QPageSize::key(id) == name)
            return id;
    }
    return std::nullopt;
}

} // namespace

QString SetupString(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    QStringList fields;
    fields << tag + QStringLiteral("=1");
    fields << QStringLiteral("size=%1x%2").arg(number(size.width()), number(size.height()));
    // Percent-encoding keeps any ";" or "=" in the key or printer name from splitting fields and
    // keeps the text ASCII.
    fields << QStringLiteral("name=") + QString::fromLatin1(QUrl::toPercentEncoding(layout.pageSize().key()));
    fields << QStringLiteral("orientation=")
                  + (layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                    : QStringLiteral("portrait"));
    fields << QStringLiteral("margins=%1,%2,%3,%4")
                  .arg(number(m.left()), number(m.top()), number(m.right()), number(m.bottom()));
    fields << QStringLiteral("printer=") + QString::fromLatin1(QUrl::toPercentEncoding(printer.printerName()));
    return fields.join(QLatin1Char(';'));
}

bool setSetupString(QPrinter& printer, const QString& text)
{
    // Trimming drops a trailing newline; an empty text splits into one empty field, which fails
    // the tag test.
    const QStringList fields = text.trimmed().split(QLatin1Char(';'));
    if (fields.isEmpty() || fields.first() != tag + QStringLiteral("=1"))
        return false;

    std::optional<QSizeF> size;
    QString name;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;
    QString printerName;
    // The tag field also passes through here but matches no key; fields without "=" and unknown
    // keys are skipped, and a repeated key keeps its last value.
    for (const QString& field : fields) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = field.left(eq);
        const QString value = field.mid(eq + 1);
        if (key == QStringLiteral("size")) {
            const QStringList wh = value.split(QLatin1Char('x'));
            if (wh.size() != 2)
                return false;
            const auto w = parseNumber(wh.at(0));
            const auto h = parseNumber(wh.at(1));
            // For example "size=0x842" and "size=200000x842" both refuse the whole text.
            if (!w || !h || *w <= 0 || *h <= 0 || *w > 100000 || *h > 100000)
                return false;
            size = QSizeF(*w, *h);
        } else if (key == QStringLiteral("name")) {
            name = QUrl::fromPercentEncoding(value.toLatin1());
        } else if (key == QStringLiteral("orientation")) {
            // Any value but "landscape" reads as portrait.
            orientation = value == QStringLiteral("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
        } else if (key == QStringLiteral("margins")) {
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() != 4)
                return false;
            double v[4];
            for (int i = 0; i < 4; ++i) {
                const auto p = parseNumber(parts.at(i));
                if (!p || *p < 0)
                    return false;
                v[i] = *p;
            }
            margins = QMarginsF(v[0], v[1], v[2], v[3]);
        } else if (key == QStringLiteral("printer")) {
            printerName = QUrl::fromPercentEncoding(value.toLatin1());
        }
    }
    // Size is the only required field; without the others the layout is portrait with zero margins
    // and the printer is not switched.
    if (!size)
        return false;

    const std::optional<QPageSize::PageSizeId> id = idForKey(name);
    // A known key wins over the stored size, so "A4" comes back as the library's own A4; otherwise
    // the stored points are taken exactly, unnamed.
    const QPageSize pageSize = id ? QPageSize(*id) : QPageSize(*size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QPageLayout layout(pageSize, orientation, margins, QPageLayout::Point);
    if (!layout.isValid())
        return false;
    const QSizeF full = layout.fullRect(QPageLayout::Point).size();
    // The full rect follows the orientation: A4 portrait is about 595 points wide, so left 300
    // with right 300 refuses.
    if (margins.left() + margins.right() >= full.width() || margins.top() + margins.bottom() >= full.height())
        return false;

    // A printer that is no longer installed is not chosen; the page layout still applies.
    if (!printerName.isEmpty() && printerName != printer.printerName()
        && QPrinterInfo::availablePrinterNames().contains(printerName))
        printer.setPrinterName(printerName);
    // The margins of a stored layout may lie outside what the current printer allows;
    // the size and orientation are kept then with the printer's own margins.
    if (!printer.setPageLayout(layout)) {
        // The stored margins are dropped here, yet the call still reports success.
        printer.setPageSize(pageSize);
        printer.setPageOrientation(orientation);
    }
    return true;
}

} // namespace PageSetup
