#include "setup_windows/install.h"

#include "app_shell/windows.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/setdefaultswindow.h"

void installSetupWindowsSubsystem()
{
    Windows::showSetdefaultswindow = [] {
        class setdefaultswindow* w = setdefaultswindow();
        w->show();
        w->raise();
        w->activateWindow();
    };
    Windows::showAddstandardwindow = [] {
        class addstandardwindow* w = addstandardwindow();
        w->show();
        w->raise();
        w->activateWindow();
    };
}
