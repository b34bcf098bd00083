#include "main_window/install.h"

void installMainWindowSubsystem()
{
}
