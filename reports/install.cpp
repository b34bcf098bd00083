#include "reports/install.h"

#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "reports/printwindow.h"

void installReportsSubsystem()
{
    // The main window's Reports && Labels button and File > Print open the print window
    // without waiting for it.
    Windows::showPrintwindow = [] { bringUp(printwindow()); };
}
