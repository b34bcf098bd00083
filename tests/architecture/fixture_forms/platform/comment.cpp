// A comment between the directive and the name.
#include "platform/platform.h"
#include /* c */ "app_shell/app.h"
