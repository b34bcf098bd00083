#include "main_window/install.h"

#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "main_window/calibratewindow.h"
#include "main_window/infowindow.h"
#include "main_window/mainwindow.h"
#include "main_window/measurewindow.h"
#include "main_window/suggestions.h"

void installMainWindowSubsystem()
{
    Windows::mainwindow = []() -> MainWindowServices* { return mainwindow(); };
    Windows::existingMainwindow = []() -> MainWindowServices* { return mainwindowIfExists(); };

    // Every use goes through the window's getter, which creates the window when none exists.
    Windows::suggestionsVisible = [] { return suggestions()->isVisible(); };
    Windows::hideSuggestions = [] { suggestions()->hide(); };

    Windows::infowindowVisible = [] { return infowindow()->isVisible(); };
    Windows::showInfowindow = [] { infowindow()->show(); };
    Windows::hideInfowindow = [] { infowindow()->hide(); };
    Windows::closeInfowindow = [] {
        if (class infowindow* w = infowindowIfExists())
            w->close();
    };

    // Showing a dialog creates and opens it when none exists, else brings it to the front.
    Windows::showCalibratewindow = [] { bringUp(calibratewindow()); };
    Windows::showMeasurewindow = [] { bringUp(measurewindow()); };
}
