#include "setup_windows/install.h"

#include "app_shell/windows.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

void installSetupWindowsSubsystem()
{
    Windows::showSetdefaultswindow = [] {
        class setdefaultswindow* w = setdefaultswindow();
        w->show();
        w->raise();
        w->activateWindow();
    };
    // The Preferences menu item and the main window's deferred opening both come here.
    Windows::showPrefswindow = [] {
        if (class Prefswindow* w = Prefswindow()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    };
}
