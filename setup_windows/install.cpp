#include "setup_windows/install.h"

#include "app_shell/windows.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/prefswindow.h"
#include "setup_windows/setdefaultswindow.h"

#include <QWidget>

namespace {

// Shows a window, creating it when none exists, and brings it to the front.
void bringUp(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

void installSetupWindowsSubsystem()
{
    Windows::showSetdefaultswindow = [] { bringUp(setdefaultswindow()); };
    Windows::showAddstandardwindow = [] { bringUp(addstandardwindow()); };
    // The Preferences menu item and the main window's deferred opening both come here.
    Windows::showPrefswindow = [] { bringUp(Prefswindow()); };
}
