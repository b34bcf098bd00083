// Numbers shown as text: the format masks of the windows and reports ("-#.00", "#.00",
// "##.0", "-0.00", "0.00") and the plain number-to-text conversion.
#pragma once

#include <QString>
#include <QStringView>

namespace NumberFormat {

// Formats value with a mask: "#" an optional digit, "0" a required digit, "." the decimal
// separator (the user's locale), a leading "-" shows the sign of negative values only. The
// value is rounded to the mask's decimals; digits beyond the mask's integer part are shown.
// Without a leading "-" a negative value shows without its sign. Not-a-number and infinite
// values show as "NaN", "Inf" and "-Inf".
QString format(double value, QStringView mask);

// Plain decimal text without a mask: up to seven significant digits, no trailing zeros,
// so whole numbers show without a decimal part ("100", "0", "37.5").
QString plain(double value);

} // namespace NumberFormat
