#include "main_window/mainwindow.h"
#include "reports/printwindow.h"
