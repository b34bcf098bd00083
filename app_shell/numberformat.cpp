#include "app_shell/numberformat.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace NumberFormat {

namespace {

struct Mask {
    bool showSign = false;
    int minIntegerDigits = 0; // the "0"s before the separator
    bool hasSeparator = false;
    int requiredDecimals = 0; // the "0"s after the separator
    int decimals = 0;         // every digit place after the separator
};

Mask parseMask(QStringView mask)
{
    Mask m;
    qsizetype i = 0;
    if (i < mask.size() && mask[i] == u'-') {
        m.showSign = true;
        ++i;
    }
    bool afterSeparator = false;
    for (; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'.') {
            afterSeparator = true;
            m.hasSeparator = true;
        } else if (c == u'0') {
            if (afterSeparator) {
                ++m.requiredDecimals;
                ++m.decimals;
            } else {
                ++m.minIntegerDigits;
            }
        } else if (c == u'#') {
            if (afterSeparator)
                ++m.decimals;
        }
    }
    return m;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

} // namespace

QString format(double value, QStringView mask)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Mask m = parseMask(mask);

    // Fixed-point text of the magnitude, correctly rounded from the binary value.
    QString digits = QString::number(std::fabs(value), 'f', m.decimals);
    QString integerPart = digits;
    QString fraction;
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
        integerPart = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    // Optional decimal places drop their trailing zeros.
    while (fraction.size() > m.requiredDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Leading zeros of the integer part only as far as the mask requires them.
    while (integerPart.size() > m.minIntegerDigits && integerPart.startsWith(u'0'))
        integerPart.remove(0, 1);
    while (integerPart.size() < m.minIntegerDigits)
        integerPart.prepend(u'0');

    QString text = integerPart;
    if (m.hasSeparator && !fraction.isEmpty())
        text += QLocale().decimalPoint() + fraction;

    // The sign shows only for a value that is still negative after rounding.
    const bool roundsToZero = std::none_of(digits.cbegin(), digits.cend(),
                                           [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (m.showSign && value < 0 && !roundsToZero)
        text.prepend(u'-');
    return text;
}

QString plain(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    QString text = QString::number(value, 'g', 7);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    const QString point = QLocale().decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(u'.', point);
    return text;
}

} // namespace NumberFormat
