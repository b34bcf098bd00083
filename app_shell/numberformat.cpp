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
    const QString digits = QString::number(std::fabs(value), 'f', m.decimals);
    const qsizetype dot = digits.indexOf(u'.');
    qsizetype integerStart = 0;
    const qsizetype integerEnd = dot >= 0 ? dot : digits.size();
    const qsizetype fractionStart = dot >= 0 ? dot + 1 : digits.size();
    qsizetype fractionEnd = digits.size();
    // Leading zeros of the integer part only as far as the mask requires them.
    while (integerEnd - integerStart > m.minIntegerDigits && digits.at(integerStart) == u'0')
        ++integerStart;
    // Optional decimal places drop their trailing zeros.
    while (fractionEnd - fractionStart > m.requiredDecimals && digits.at(fractionEnd - 1) == u'0')
        --fractionEnd;

    // The sign shows only for a value that is still negative after rounding.
    const bool roundsToZero = std::none_of(digits.cbegin(), digits.cend(),
                                           [](QChar c) { return c >= u'1' && c <= u'9'; });
    QString text;
    text.reserve(digits.size() + m.minIntegerDigits + 2);
    if (m.showSign && value < 0 && !roundsToZero)
        text += u'-';
    for (qsizetype i = integerEnd - integerStart; i < m.minIntegerDigits; ++i)
        text += u'0';
    text += QStringView(digits).sliced(integerStart, integerEnd - integerStart);
    if (m.hasSeparator && fractionEnd > fractionStart) {
        text += QLocale().decimalPoint();
        text += QStringView(digits).sliced(fractionStart, fractionEnd - fractionStart);
    }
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
