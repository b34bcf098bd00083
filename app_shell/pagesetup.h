// The page-setup text kept in App::pagesettings and in the side file "pagesettings": the
// page layout of the page-setup object App::PS written as one line of ASCII text.
//
// Format (fields separated by ";", each "key=value", keys in this order when written):
//   QVPageSetup=1                       format tag and version; always first
//   size=<width>x<height>               paper size in points, portrait
//   name=<page size key>                Qt's key of the size ("A4", "Letter", "Custom.612x1008")
//   orientation=portrait|landscape
//   margins=<left>,<top>,<right>,<bottom>   in points
//   printer=<percent-encoded printer name>  may be empty (the default printer)
// Numbers are decimal, without an exponent; the writer gives the shortest text that reads
// back as the same value ("28.346456692913385", "595.276", "612").
// Example: "QVPageSetup=1;size=595.276x841.89;name=A4;orientation=portrait;margins=...;printer="
// Every text written is longer than 20 characters, so the print window never takes a stored
// setup for "no page setup". A reader ignores unknown keys; a text without the tag, with a
// size that is not positive or with margins that do not fit the page changes nothing.
#pragma once

#include <QString>

class QPrinter;

namespace PageSetup {

// The page-setup text of printer.
QString SetupString(const QPrinter& printer);

// Loads a page-setup text into printer; false (printer unchanged) when the text is empty or
// not a page-setup text of this format.
bool setSetupString(QPrinter& printer, const QString& text);

} // namespace PageSetup
