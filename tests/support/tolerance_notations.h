// Tolerance texts in the locales of the six interface languages: a group separator is
// refused in every one of them, a decimal in the locale's own notation is read as typed.
// Every refused text is a grouped number the locale reads when group separators are allowed
// (some locales group only from 10 000 up), so each of those rows fails if they were.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace TestSupport {

struct ToleranceNotation {
    const char* locale;            // a QLocale name
    QString text;                  // as typed
    std::optional<double> value;   // nothing when the text must be refused
};

inline const std::vector<ToleranceNotation>& toleranceNotations()
{
    static const std::vector<ToleranceNotation> table = {
        {"en_US", QStringLiteral("1,000"), std::nullopt},
        {"en_US", QStringLiteral("1,000.5"), std::nullopt},
        {"en_US", QStringLiteral("1.5"), 1.5},
        {"en_US", QStringLiteral("1.000"), 1.0},
        {"it_IT", QStringLiteral("1.000"), std::nullopt},
        {"it_IT", QStringLiteral("1.000,5"), std::nullopt},
        {"it_IT", QStringLiteral("1,5"), 1.5},
        {"it_IT", QStringLiteral("1,000"), 1.0},
        {"nb_NO", QStringLiteral("1 000"), std::nullopt},
        {"nb_NO", QString::fromUtf8("1\u00a0000"), std::nullopt},   // the locale's own no-break space
        {"nb_NO", QStringLiteral("0,75"), 0.75},
        {"pt_BR", QStringLiteral("1.000"), std::nullopt},
        {"pt_BR", QStringLiteral("2,5"), 2.5},
        {"pt_PT", QStringLiteral("10 000"), std::nullopt},   // groups only from 10 000 up
        {"pt_PT", QStringLiteral("2,5"), 2.5},
        {"es_ES", QStringLiteral("10.000"), std::nullopt},
        {"es_ES", QStringLiteral("1,5"), 1.5},
        {"zh_CN", QStringLiteral("1,000"), std::nullopt},
        {"zh_CN", QStringLiteral("1.5"), 1.5},
    };
    return table;
}

} // namespace TestSupport
