#include "printwindow.h"
#include <setup_windows/prefswindow.h>
