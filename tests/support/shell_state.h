// The application shell's shared state put back to its start: colour engine, properties,
// window positions, language, preferences reading, quit request, save failures told and
// instrument kit. Header only, so that a fuzz target can use it without the test-support
// library.
#pragma once

#include "app_shell/app.h"
#include "app_shell/app_preferences.h"
#include "app_shell/app_startup.h"
#include "app_shell/savefailures.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "support/measured_chart.h"

namespace TestSupport {

inline void resetShellState()
{
    resetColourState();
    App::resetProperties();
    Windowpositions::reset();
    Languages::langcode = QStringLiteral("en");
    Languages::clearTexts();
    Preferences::readInThisRun = false;
    Preferences::unnamedField.clear();
    Startup::resetQuitRequest();
    SaveFailures::clearRun();
    // An instrument kit with no SDK bound: no instrument attached.
    I1CModul::resetUnbound();
}

} // namespace TestSupport
