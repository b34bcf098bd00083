// Tolerances typed by the user: the one rule every window applies before a typed tolerance
// is stored, and the same rule for the tolerances read back from files.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Reads a tolerance typed in the user's locale notation ("5.00", ".50", "12,5" in a locale
// with a decimal comma). The value as typed, only for a finite number above 0 that stays
// finite and above 0 as a Single; std::nullopt for any other text. A tolerance of 0 would
// fail every proof and an infinite one would pass every proof.
// A text holding the locale's group separator ("1.000" in Italian, "1,000" in English,
// "1 000" in Norwegian) is refused: a user who typed a decimal in another notation would
// otherwise get a tolerance a thousand times wider than meant.
std::optional<double> toleranceValue(const QString& text, const QLocale& locale = QLocale());

// True for a tolerance held as a Single that a typed text could have given: finite and above
// 0. A tolerance read from a chart definition or the preferences that is not is damage.
bool isValidTolerance(float value);

// The same rule, with the value narrowed to the Single the program keeps in *out; for a
// refused text *out is left unchanged.
bool parseTolerance(const QString& text, float* out, const QLocale& locale = QLocale());
