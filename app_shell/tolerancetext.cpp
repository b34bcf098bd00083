#include "app_shell/tolerancetext.h"

#include <QLocale>
#include <cmath>
#include <limits>

bool parseTolerance(const QString& text, float* out, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value) || value <= 0.0 || value > std::numeric_limits<float>::max())
        return false;
    const float narrowed = static_cast<float>(value);
    if (narrowed <= 0.0f)
        return false;
    if (out)
        *out = narrowed;
    return true;
}
