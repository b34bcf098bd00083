#include "setup_windows/install.h"

void installSetupWindowsSubsystem()
{
}
