// Tolerances typed by the user: the one rule every window applies before a typed tolerance
// is stored.
#pragma once

#include <QLocale>
#include <QString>

// Reads a tolerance typed in the user's locale notation ("5.00", ".50", "12,5" in a locale
// with a decimal comma). True, with the value in *out, only for a finite number above 0 that
// stays finite and above 0 as a Single; for any other text *out is left unchanged. A
// tolerance of 0 would fail every proof and an infinite one would pass every proof.
bool parseTolerance(const QString& text, float* out, const QLocale& locale = QLocale());
