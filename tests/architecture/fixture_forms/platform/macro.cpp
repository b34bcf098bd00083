// The header named by a macro.
#include "platform/platform.h"
#define APP_HEADER "app_shell/app.h"
#include APP_HEADER
