/*
 * Makes the application, installs the main-window, reports and setup-window subsystems, then runs
 * startup.
 */
#include "app_shell/app_startup.h"
#include "main_window/install.h"
#include "reports/install.h"
#include "setup_windows/install.h"

int main(int argc, char** argv)
{
    QuorvanelApplication app(argc, argv);
    installMainWindowSubsystem();
    installReportsSubsystem();
    installSetupWindowsSubsystem();
    return Startup::run(app);
}
