/*
 * Reads a typed tolerance: toleranceValue trims the text, parses it in the given locale with group
 * separators refused, and bounds it; parseTolerance narrows that result to a float for its caller.
 */
#include "app_shell/tolerancetext.h"

#include <QLocale>
#include <cmath>
#include <limits>

std::optional<double> toleranceValue(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QLocale reading = locale;
    reading.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reading.toDouble(trimmed, &ok);
    // The upper bound keeps the later narrowing to float from overflowing to infinity.
    if (!ok || !std::isfinite(value) || value <= 0.0 || value > std::numeric_limits<float>::max())
        return std::nullopt;
    // Also refuses a positive value that underflows to 0 as a float, such as 1e-50.
    if (!isValidTolerance(static_cast<float>(value)))
        return std::nullopt;
    return value;
}

bool isValidTolerance(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

bool parseTolerance(const QString& text, float* out, const QLocale& locale)
{
    const std::optional<double> value = toleranceValue(text, locale);
    if (!value)
        return false;
    if (out)
        *out = static_cast<float>(*value);
    return true;
}
