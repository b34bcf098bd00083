// Helpers shared by the program's dialogs: placement over the main window, the text of a
// typed key, and the time-of-reading text.
#pragma once

#include <QString>
#include <cstdint>

class QEvent;
class QKeyEvent;
class QWidget;

namespace DialogKit {

// Puts the dialog's top at the main window's top and centres it horizontally over the main
// window; the left is worked out in floating point and its fraction dropped. Leaves the
// dialog where it is when there is no main window.
void placeOverMainWindow(QWidget* dialog);

// For a modal dialog without a minimise box, called from its changeEvent: some window managers
// draw a minimise button whatever the window asks for, and a minimised modal dialog leaves the
// program blocked with nothing on screen. A minimise is undone and the dialog comes back.
void undoMinimise(QWidget* dialog, const QEvent* event);

// The typed key as the handlers see it: the key's text, or character 27 for Escape.
QString keyText(const QKeyEvent* event);

inline const QString escapeKey = QString(QChar(27));

// The date in the long date format, " : " and the time in the short time format, of now.
QString longDateAndShortTime();
// The time of reading for a date format: 0 long date and short time, 1 long date, any
// other value the empty text.
QString timeOfReading(int32_t dateformat);

} // namespace DialogKit
