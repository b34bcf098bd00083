// The preferences store: the main preferences file (four generations of file name), the
// side files "windowpositions", "pagesettings" and "language", and the default window
// positions. App::SetPreferences and App::SetDefaults are the entry points (app.h).
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace Preferences {

// Main file names, oldest generation first; a write always writes the last one.
const QStringList& mainFileNames();
inline constexpr int newestGeneration = 3;

// The version string written into the main file, and its end mark.
inline const char* const writtenVersion = "1.4";
inline const char* const endMark = "EOF";

// Largest proofer count the main file can hold (the count is one signed byte).
inline constexpr int maxStoredPrinters = 127;

// Bytes of the main file that are looked at; a valid file is far smaller.
inline constexpr qint64 maxMainFileBytes = 64 * 1024;
// A "pagesettings" file larger than this is not a page-setup text and is not read.
inline constexpr qint64 maxPageSettingsBytes = 64 * 1024;

// The format number of a version string: 10 x its first character + its last character,
// a character that is not a digit counting as 0 ("1.4" gives 14, "1.10" gives 10).
int formatNumber(const QString& version);

// The unnamed string field of the main file, kept as read and written back unchanged.
inline QByteArray unnamedField;

// True once the stored preferences were read (or first written) in this run. Until then
// App::SetPreferences(true) writes nothing, so a start that failed before or while reading
// never puts the in-memory defaults over the user's stored preferences.
inline bool readInThisRun = false;

// The main window's default top-left corner on the main display: left (W - 1057) / 2 + 285,
// top (H - 313) / 3, each at least 32; (32, 32) when the display reports no positive size.
QPoint defaultMainWindowPosition();

// Sets the main window's and the inspector's positions to their defaults and, when
// withSuggestions, the suggestions window's too (below the main window's current height).
void setDefaultPositions(bool withSuggestions);

// A default top for the suggestions window worked out before the main window had a frame
// (Windowpositions::suggesttopawaitsframe) goes just below the main window's frame once the
// main window is shown with one. The suggestions window's opening and every write of the
// window positions call it, so the place stored is the one the window opens at.
void placeSuggestionsBelowMainWindow();

// Makes the page-setup object App::PS when it does not exist yet and loads App::pagesettings
// into it. Start-up makes it right after the main window is up: the print system it needs
// takes a noticeable time to load.
void ensurePageSetupObject();

// Paths of the store's files inside the user's "Quorvanel" folder.
QString mainFilePath(int generation);
QString sideFilePath(const char* name);

// Deletes the temporary files that interrupted writes left in the user's folder (of the
// store's files) and in its chart folder (of chart definitions), and a temporary chart
// folder an interrupted first install left. Returns how many.
int removeSaveLeftovers();

} // namespace Preferences
