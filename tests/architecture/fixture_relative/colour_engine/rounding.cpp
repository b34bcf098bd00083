#include "rounding.h"
#include "../main_window/mainwindow.h"
