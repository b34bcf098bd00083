#include "colour_engine/worker.h"
#include "app_shell/app.h"
