// The include inside a header of tests/support/.
#include "platform/platform.h"
#include "tests/support/bridge.h"
