/*
 * Checks and appends names in the shared proofer list. check runs its tests in a fixed order and
 * returns the first that fails, so a one-character name that also repeats a listed one is
 * TooShort, not Taken. refusal turns that verdict into the user's message, and add stores a name
 * that was accepted.
 */
#include "setup_windows/proofernames.h"

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/uikit.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"

#include <algorithm>

namespace ProoferNames {

namespace {

// Clamps totalprinters into 0..listSlots so the scan and add never index past the array; a count
// of -1 gives 0 names.
int namesInUse()
{
    return std::clamp<int32_t>(ColourManager::totalprinters, 0, ColourManager::listSlots);
}

} // namespace

Verdict check(const QString& name)
{
    if (UiKit::characterCount(name) < 2)
        return Verdict::TooShort;
    if (name.toUtf8().size() > BinaryWriter::maxStringBytes)
        return Verdict::TooLong;
    const QString lower = name.toLower();
    bool taken = false;
    const int n = namesInUse();
    for (int i = 0; i < n; ++i) {
        // Both sides are lower-cased, so "P2" counts as taken when "p2" is listed.
        if (ColourManager::printers.at(i).toLower() == lower)
            taken = true;
        // Lets the event loop run once for every listed name during the scan.
        App::yield();
    }
    if (taken)
        return Verdict::Taken;
    // The full list is judged by the raw count against maxStoredPrinters, after the name itself
    // has passed.
    if (ColourManager::totalprinters >= Preferences::maxStoredPrinters)
        return Verdict::ListFull;
    return Verdict::Accepted;
}

QString refusal(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted:
        return QString();
    case Verdict::TooShort:
        return Languages::getlang(Languages::lang_msgbox_atleast2char());
    case Verdict::TooLong:
        return Languages::getlang(Languages::lang_msgbox_printernametoolong());
    case Verdict::Taken:
        // The two messages are joined by a carriage return, the line break the other refusals use.
        return Languages::getlang(Languages::lang_msgbox_uniquename()) + QLatin1Char('\r')
               + Languages::getlang(Languages::lang_msgbox_namesnotcsens());
    case Verdict::ListFull:
        // The message names the limit by filling in maxStoredPrinters as its number.
        return Languages::getlang(Languages::lang_msgbox_printerlistfull(),
                                  QString::number(Preferences::maxStoredPrinters));
    }
    // Reached only for a value outside the enumeration, which gets no message.
    return QString();
}

void add(const QString& name)
{
    const int n = namesInUse();
    if (n >= Preferences::maxStoredPrinters)
        return;
    ColourManager::printers.at(n) = name;
    // The count becomes the clamped count plus one, replacing a negative or oversized stored
    // count.
    ColourManager::totalprinters = n + 1;
    ColourManager::currentprinter = name;
}

} // namespace ProoferNames
