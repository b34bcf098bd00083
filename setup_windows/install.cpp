#include "setup_windows/install.h"

#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

void installSetupWindowsSubsystem()
{
    // Each getter creates its window when none exists.
    Windows::showSetdefaultswindow = [] { bringUp(setdefaultswindow()); };
    Windows::showAddstandardwindow = [] { bringUp(addstandardwindow()); };
    // The Preferences menu item and the main window's deferred opening both come here.
    Windows::showPrefswindow = [] { bringUp(Prefswindow()); };
}
